#pragma once

#include <QString>

#include <algorithm>
#include <vector>

namespace Tarnwick::Vault::SecretNames {

// Secret names compare without regard to case everywhere in the vault service (Qt's
// case-insensitive comparison folds case, character by character).
inline bool Less(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

inline bool Equal(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Drops repeats (without regard to case); the first writing and its position win.
std::vector<QString> Distinct(const std::vector<QString> &names);

// Sorts without regard to case; names that compare equal keep their order.
inline void Sort(std::vector<QString> &names)
{
    std::stable_sort(names.begin(), names.end(), Less);
}

} // namespace Tarnwick::Vault::SecretNames
