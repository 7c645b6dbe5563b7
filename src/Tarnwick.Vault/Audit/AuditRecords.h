#pragma once

#include "Tarnwick.Vault/VaultRecords.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// What the audit logs tell about a vault. None of these records carries a secret value, so each
// has a text form for logs and test messages.

namespace Tarnwick::Vault {

// One logged set of one secret's value.
struct SecretChange
{
    QDateTime At{}; // UTC
    QString Who{};

    bool operator==(const SecretChange &) const = default;
    QString ToString() const;
};

// One secret's logged sets, newest first; the note says why there are none when the logs could
// not be had.
struct AuditLookup
{
    std::vector<SecretChange> Changes{};
    std::optional<QString> Note{};

    bool operator==(const AuditLookup &) const = default;
    QString ToString() const;
};

// One successful secret operation in a vault.
struct VaultChange
{
    QDateTime At{};      // UTC
    QString Who{};       // "unknown" when the log names nobody
    QString Operation{}; // "SecretSet", "SecretUpdate", "SecretDelete", "SecretRecover", "SecretPurge", "SecretRestore"
    QString SecretName{}; // as the request address spells it; never empty

    bool operator==(const VaultChange &) const = default;
    QString ToString() const;
};

// A vault's recent changes, newest first; the note says why there are none when the logs could
// not be had.
struct VaultChanges
{
    VaultReference Vault{};
    int Days = 0;
    std::vector<VaultChange> Changes{};
    std::optional<QString> Note{};

    bool operator==(const VaultChanges &) const = default;
    QString ToString() const;
};

} // namespace Tarnwick::Vault
