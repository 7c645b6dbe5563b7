#include "SecretNames.h"

#include <QSet>

namespace Tarnwick::Vault::SecretNames {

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
