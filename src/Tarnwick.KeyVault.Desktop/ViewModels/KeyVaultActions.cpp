#include "KeyVaultActions.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"

#include "Tarnwick.Desktop/Settings/SettingsStore.h"

#include <QFile>
#include <QFileInfo>

namespace Tarnwick::KeyVault::Desktop {

std::optional<QString> KeyVaultActions::RulesText(const KeyVaultServices &services)
{
    const std::optional<QString> path = services.Settings().Current().RulesFile;
    if (!path || path->trimmed().isEmpty())
        return std::nullopt;
    QFile file(*path);
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Enough to cut at the limit without reading a huge file whole.
    const QByteArray bytes = file.read(static_cast<qint64>(RulesTextLimit) * 8 + 4096);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QString text = QString::fromUtf8(bytes).trimmed();
    if (text.size() > RulesTextLimit)
        text = text.left(RulesTextLimit) + QStringLiteral("\n(cut here)");
    return QStringLiteral("From ") + QFileInfo(*path).fileName() + QStringLiteral(":\n") + text;
}

} // namespace Tarnwick::KeyVault::Desktop
