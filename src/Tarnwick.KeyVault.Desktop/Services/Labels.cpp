#include "Labels.h"

#include <QLocale>

#include <array>
#include <utility>

namespace Tarnwick::KeyVault::Desktop {

QString Labels::Cell(const Vault::ValueCell &cell)
{
    switch (cell.State) {
    case Vault::ValueState::Missing: return QStringLiteral("-");
    case Vault::ValueState::Disabled: return QStringLiteral("off");
    case Vault::ValueState::Unreadable: return QStringLiteral("?");
    case Vault::ValueState::Present: break;
    }
    // A present cell always carries a group; a negative one would be a fault upstream, shown as
    // the first letter rather than as a crash.
    const int group = cell.Group < 0 ? 0 : cell.Group;
    if (group < 26)
        return QString(QChar(u'A' + group));
    return QStringLiteral("#") + QString::number(group + 1);
}

bool Labels::IsMarker(const std::optional<QString> &text)
{
    return text && (*text == u"-" || *text == u"off" || *text == u"?");
}

QString Labels::Operation(const QString &operation)
{
    static const std::array<std::pair<const char16_t *, const char16_t *>, 6> words{{
        {u"SecretSet", u"value set"},
        {u"SecretUpdate", u"properties changed"},
        {u"SecretDelete", u"deleted"},
        {u"SecretRecover", u"recovered"},
        {u"SecretPurge", u"purged"},
        {u"SecretRestore", u"restored"},
    }};
    for (const auto &[name, word] : words) {
        if (operation.compare(QString::fromUtf16(name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(word);
    }
    return operation;
}

QString Labels::When(const std::optional<QDateTime> &moment)
{
    if (!moment || !moment->isValid())
        return {};
    return QLocale().toString(moment->toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString Labels::Date(const std::optional<QDateTime> &moment)
{
    if (!moment || !moment->isValid())
        return {};
    return QLocale().toString(moment->toLocalTime(), QStringLiteral("yyyy-MM-dd"));
}

} // namespace Tarnwick::KeyVault::Desktop
