#pragma once

#include <QByteArray>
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

// A name with what orders it cheaply among many. Key Vault's names are ASCII, and for ASCII names
// the order of Less is the byte order of their lower-case form: a sort of thousands of names that
// folds each name once beats folding both names again in every comparison.
struct Folded
{
    QString name;
    QByteArray lowered; // the lower-case bytes; empty unless the name is ASCII
    bool ascii = true;

    static Folded Of(const QString &name);
};

// The order of Less (negative, zero or positive).
int Compare(const Folded &a, const Folded &b);

// Drops repeats (without regard to case); the first writing and its position win.
std::vector<QString> Distinct(const std::vector<QString> &names);

// Sorts without regard to case; names that compare equal keep their order.
inline void Sort(std::vector<QString> &names)
{
    std::stable_sort(names.begin(), names.end(), Less);
}

} // namespace Tarnwick::Vault::SecretNames
