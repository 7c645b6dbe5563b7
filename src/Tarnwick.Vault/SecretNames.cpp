#include "SecretNames.h"

#include <QSet>

namespace Tarnwick::Vault::SecretNames {

Folded Folded::Of(const QString &name)
{
    Folded folded{name, QByteArray(), true};
    folded.lowered.resize(name.size());
    char *out = folded.lowered.data();
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80) {
            folded.ascii = false;
            folded.lowered.clear();
            return folded;
        }
        *out++ = static_cast<char>(unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit);
    }
    return folded;
}

int Compare(const Folded &a, const Folded &b)
{
    if (a.ascii && b.ascii)
        return a.lowered.compare(b.lowered);
    return a.name.compare(b.name, Qt::CaseInsensitive);
}

std::vector<QString> Distinct(const std::vector<QString> &names)
{
    std::vector<QString> distinct;
    QSet<QString> seen;
    for (const auto &name : names) {
        const QString key = name.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        distinct.push_back(name);
    }
    return distinct;
}

} // namespace Tarnwick::Vault::SecretNames
