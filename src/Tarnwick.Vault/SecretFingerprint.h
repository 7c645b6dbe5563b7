#pragma once

#include "VaultRecords.h"

#include <QHash>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace Tarnwick::Vault {

// One vault's view of one secret's value inside a comparison: the value itself is never kept,
// only its keyed fingerprint, and only for a Present value.
struct SecretFingerprint
{
    ValueState State = ValueState::Present;
    std::optional<QString> Fingerprint{}; // 64 upper-case hexadecimal digits

    bool operator==(const SecretFingerprint &) const = default;
};

// Secret name -> fingerprint, names compared without regard to case, entries kept in the order
// they were first set. Setting a name again replaces the fingerprint and keeps the first writing.
class FingerprintMap
{
public:
    void Set(const QString &name, SecretFingerprint fingerprint);
    const SecretFingerprint *Find(const QString &name) const;
    const std::vector<std::pair<QString, SecretFingerprint>> &Entries() const { return m_entries; }
    std::size_t Size() const { return m_entries.size(); }

private:
    std::vector<std::pair<QString, SecretFingerprint>> m_entries;
    QHash<QString, std::size_t> m_index; // case-folded name -> entry
};

// The random key of one comparison call. It lives only as long as the call (its holders are the
// call and the reads it started) and is overwritten with zeros when the last holder lets go.
class ComparisonKey
{
public:
    static constexpr std::size_t Size = 32;

    ComparisonKey(); // fails with Core::Error when the random generator gives nothing
    ~ComparisonKey();
    ComparisonKey(const ComparisonKey &) = delete;
    ComparisonKey &operator=(const ComparisonKey &) = delete;

    // HMAC-SHA256 of the value's UTF-8 bytes under this key, as 64 upper-case hexadecimal digits.
    // The UTF-8 copy of the value is zeroed on every path out.
    QString Fingerprint(const QString &value) const;

    void Wipe();
    const std::array<unsigned char, Size> &Bytes() const { return m_bytes; }

private:
    std::array<unsigned char, Size> m_bytes;
};

// Overwrites the characters of our copy of a secret value. Best effort: a copy that shares the
// buffer elsewhere is detached first and only ours is cleared.
void WipeText(QString &text);

} // namespace Tarnwick::Vault
