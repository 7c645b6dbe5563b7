#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

// The records that cross the boundary of the vault service. All are plain values: equal when
// every field is equal. Only SecretValue, SecretVersionValue and RevealedSecret carry a secret
// value, and none of the records has a text form, so a value cannot slip into a log line.

namespace Tarnwick::Vault {

// One vault as listed from Resource Graph. A text the listing did not give is empty.
struct VaultInfo
{
    QString Name{};
    QUrl VaultUri{}; // always absolute: a vault without a usable address is not listed
    QString Location{};
    QString ResourceGroup{};
    QString SubscriptionId{};
    QString SubscriptionName{};
    QString TenantId{};
    QString ResourceId{};

    bool operator==(const VaultInfo &) const = default;
};

// The name (for texts only) and the address of one vault; every per-vault call takes one.
struct VaultReference
{
    QString Name{};
    QUrl VaultUri{};

    bool operator==(const VaultReference &) const = default;
};

enum class SecretAttention
{
    None = 0,
    Stale = 1,
    ExpiresSoon = 2,
    Expired = 3,
};

struct SecretSummary
{
    QString Name{};
    std::optional<QDateTime> UpdatedOn{};
    std::optional<QString> ContentType{};
    bool Enabled = true;
    std::optional<QDateTime> ExpiresOn{};
    SecretAttention Attention = SecretAttention::None;

    bool operator==(const SecretSummary &) const = default;
};

enum class ValueState
{
    Missing = 0,
    Disabled = 1,
    Unreadable = 2,
    Present = 3,
};

// One cell of a comparison or history grid. Group numbers the distinct values of one row from
// 0 in order of first appearance; it is -1 for every cell that is not Present.
struct ValueCell
{
    ValueState State = ValueState::Missing;
    int Group = -1;

    bool operator==(const ValueCell &) const = default;
};

struct SecretValue
{
    QString Name{}; // as the vault returns it when Present, else as asked
    ValueState State = ValueState::Missing;
    std::optional<QString> Value{};
    std::optional<QString> Version{};
    std::optional<QDateTime> UpdatedOn{};

    bool operator==(const SecretValue &) const = default;
};

struct SecretVersionValue
{
    QString Version{};
    ValueState State = ValueState::Missing;
    std::optional<QString> Value{};

    bool operator==(const SecretVersionValue &) const = default;
};

struct RevealedSecret
{
    QString Name{};
    QString Value{};
    QString Version{};
    std::optional<QDateTime> UpdatedOn{};

    bool operator==(const RevealedSecret &) const = default;
};

struct SecretMatch
{
    QString VaultName{};
    QUrl VaultUri{};
    QString Location{};
    QString SecretName{};

    bool operator==(const SecretMatch &) const = default;
};

struct SecretSearchResult
{
    std::vector<SecretMatch> Matches{};
    std::vector<QString> Problems{};

    bool operator==(const SecretSearchResult &) const = default;
};

struct DeletedSecretInfo
{
    QString Name{};
    std::optional<QDateTime> DeletedOn{};
    std::optional<QDateTime> ScheduledPurgeDate{};

    bool operator==(const DeletedSecretInfo &) const = default;
};

enum class SecretWriteOutcome
{
    Written = 0,
    AlreadySame = 1,
    Failed = 2,
};

struct SecretWriteResult
{
    VaultReference Vault;
    SecretWriteOutcome Outcome = SecretWriteOutcome::Failed;
    std::optional<QString> Version{};
    std::optional<QString> Error{};

    bool operator==(const SecretWriteResult &) const = default;
};

enum class SecretAddOutcome
{
    Added = 0,
    AlreadyExists = 1,
    Deleted = 2,
    Recovered = 3,
    Failed = 4,
};

struct SecretAddResult
{
    VaultReference Vault;
    SecretAddOutcome Outcome = SecretAddOutcome::Failed;
    std::optional<QString> Version{};
    std::optional<QString> Error{};

    bool operator==(const SecretAddResult &) const = default;
};

enum class SecretDeleteOutcome
{
    Deleted = 0,
    NotFound = 1,
    Failed = 2,
};

struct SecretDeleteResult
{
    VaultReference Vault;
    SecretDeleteOutcome Outcome = SecretDeleteOutcome::Failed;
    std::optional<QDateTime> ScheduledPurgeDate{};
    std::optional<QString> Error{};

    bool operator==(const SecretDeleteResult &) const = default;
};

enum class SecretRecoverOutcome
{
    Recovered = 0,
    NotDeleted = 1,
    Failed = 2,
};

struct SecretRecoverResult
{
    VaultReference Vault;
    SecretRecoverOutcome Outcome = SecretRecoverOutcome::Failed;
    std::optional<QString> Error{};

    bool operator==(const SecretRecoverResult &) const = default;
};

struct SecretSyncResult
{
    QString SecretName{};
    std::vector<SecretWriteResult> Results{}; // one per target, in target order

    bool operator==(const SecretSyncResult &) const = default;
};

struct SecretVersionEntry
{
    QString Version{};
    std::optional<QDateTime> CreatedOn{};
    bool Enabled = true;
    std::optional<QString> ContentType{};
    bool IsCurrent = false;
    std::optional<ValueCell> Value{};
    std::optional<QString> ChangedBy{};

    bool operator==(const SecretVersionEntry &) const = default;
};

struct SecretHistory
{
    VaultReference Vault;
    QString SecretName{};
    std::vector<SecretVersionEntry> Versions{}; // newest first
    std::optional<QString> AuditNote{};

    bool operator==(const SecretHistory &) const = default;
};

} // namespace Tarnwick::Vault
