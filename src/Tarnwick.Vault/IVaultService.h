#pragma once

#include "Audit/AuditRecords.h"
#include "NameDriftReport.h"
#include "Rules/RuleCheckReport.h"
#include "ValueDriftReport.h"
#include "VaultRecords.h"
#include "VaultRules.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>
#include <stop_token>
#include <vector>

namespace Tarnwick::Vault {

// Why a copy or a sync wrote nothing where a secret belongs to a certificate (kept for it by Key
// Vault, or of a certificate's content type): its private key never leaves its vault as a plain
// secret, and a certificate's secret is never written over.
inline QString CertificateNotCopied(const QString &name, const QString &vault)
{
    return name + QStringLiteral(" belongs to a certificate in ") + vault + QStringLiteral("; it is not copied.");
}
inline QString CertificateNotWrittenOver(const QString &name, const QString &vault)
{
    return name + QStringLiteral(" belongs to a certificate in ") + vault + QStringLiteral("; it is not written over.");
}

// The only way to Key Vault. Every operation takes a cancellation token last, which reaches every
// request and every wait for a read slot. The certificate flag keeps certificate-backed secrets
// in the listings; the application passes false.
class IVaultService
{
public:
    virtual ~IVaultService() = default;

    // The vaults of a tenant (none: the credential's home tenant), in the order of their names.
    virtual QCoro::Task<std::vector<VaultInfo>> GetVaultsAsync(std::optional<QString> tenantId,
                                                               std::stop_token stop = {}) = 0;

    virtual QCoro::Task<NameDriftReport> GetNameDriftAsync(std::vector<VaultReference> vaults, bool includeCertificates,
                                                           std::stop_token stop = {}) = 0;
    virtual QCoro::Task<ValueDriftReport> GetValueDriftAsync(std::vector<VaultReference> vaults,
                                                             bool includeCertificates, std::stop_token stop = {}) = 0;

    // Every failure reaches the caller as the client gave it.
    virtual QCoro::Task<RevealedSecret> GetSecretValueAsync(QUrl vaultUri, QString name, std::stop_token stop = {}) = 0;
    // Properties only, never values; sorted by name without regard to case.
    virtual QCoro::Task<std::vector<SecretSummary>> GetSecretsAsync(QUrl vaultUri, bool includeCertificates,
                                                                    std::stop_token stop = {}) = 0;
    // One per distinct name (without regard to case), in the order of the names.
    virtual QCoro::Task<std::vector<SecretValue>> GetSecretValuesAsync(QUrl vaultUri, std::vector<QString> names,
                                                                       std::stop_token stop = {}) = 0;
    // One per distinct version id, in the order of the ids.
    virtual QCoro::Task<std::vector<SecretVersionValue>> GetSecretVersionValuesAsync(QUrl vaultUri, QString name,
                                                                                     std::vector<QString> versions,
                                                                                     std::stop_token stop = {}) = 0;
    virtual QCoro::Task<SecretSearchResult> FindSecretsAsync(std::vector<VaultInfo> vaults, QString text,
                                                             bool includeCertificates, std::stop_token stop = {}) = 0;

    // One secret's cell in each vault: at most one row, none when no vault holds the secret. A
    // vault whose secret belongs to a certificate has an Unreadable cell and, as its error,
    // CertificateNotWrittenOver: a copy never writes there.
    virtual QCoro::Task<ValueDriftReport> GetSecretStateAsync(std::vector<VaultReference> vaults, QString name,
                                                              std::stop_token stop = {}) = 0;

    // Writes, delete and recover.
    // Each works on every vault at once and answers one result per vault, in the order of the
    // vaults: Key Vault's refusal of one vault is that vault's Failed result (its message's first
    // line); any other failure (no token, cancellation) fails the call once every vault has ended.
    // A write adds a new version holding only the value and the content type; nothing is ever
    // purged. Values are the caller's: the service keeps no copy after the call.

    // An equal current value (and content type, when one is given) is AlreadySame and writes nothing.
    virtual QCoro::Task<std::vector<SecretWriteResult>> SetSecretAsync(std::vector<VaultReference> vaults, QString name,
                                                                       QString value,
                                                                       std::optional<QString> contentType,
                                                                       std::stop_token stop = {}) = 0;
    // Never writes to a secret that has a version. A deleted secret of that name is Deleted, or
    // with `recoverDeleted` recovered and then set.
    virtual QCoro::Task<std::vector<SecretAddResult>> AddSecretAsync(std::vector<VaultReference> vaults, QString name,
                                                                     QString value, std::optional<QString> contentType,
                                                                     bool recoverDeleted,
                                                                     std::stop_token stop = {}) = 0;
    // A failure to read the source fails the call; value and content type are copied exactly.
    // A source that belongs to a certificate writes nothing (every target Failed with
    // CertificateNotCopied), nor is a target's certificate secret written over, equal or not.
    virtual QCoro::Task<std::vector<SecretWriteResult>> CopySecretAsync(VaultReference source,
                                                                        std::vector<VaultReference> targets,
                                                                        QString name, std::stop_token stop = {}) = 0;
    // One result per distinct name (without regard to case), in the order of first appearance.
    virtual QCoro::Task<std::vector<SecretSyncResult>> SyncSecretsAsync(VaultReference source,
                                                                        std::vector<VaultReference> targets,
                                                                        std::vector<QString> names,
                                                                        std::stop_token stop = {}) = 0;
    // Writes the older version's value and content type as a new version.
    virtual QCoro::Task<SecretWriteResult> RollbackSecretAsync(VaultReference vault, QString name, QString version,
                                                               std::stop_token stop = {}) = 0;
    // Starts the delete in every vault and waits (bounded) until each is done.
    virtual QCoro::Task<std::vector<SecretDeleteResult>> DeleteSecretAsync(std::vector<VaultReference> vaults,
                                                                           QString name, std::stop_token stop = {}) = 0;
    // Sorted by name without regard to case; certificate-backed secrets included.
    virtual QCoro::Task<std::vector<DeletedSecretInfo>> GetDeletedSecretsAsync(QUrl vaultUri,
                                                                               std::stop_token stop = {}) = 0;
    // Starts the recovery in every vault and waits (bounded) until each is done.
    virtual QCoro::Task<std::vector<SecretRecoverResult>>
    RecoverSecretAsync(std::vector<VaultReference> vaults, QString name, std::stop_token stop = {}) = 0;

    // Rules check, audit and history.

    // Every vault at once, at most 4 value reads per vault; the findings joined in the order of
    // the vaults. A vault that cannot be listed fails the whole check; a value that cannot be
    // read is left unchecked with the reason.
    virtual QCoro::Task<RuleCheckReport> CheckRulesAsync(std::vector<VaultReference> vaults, VaultRules rules,
                                                         bool includeCertificates, std::stop_token stop = {}) = 0;
    // The secret's versions newest first (none when the secret does not exist), with a value
    // letter per version when `letters` and who made each version, from the audit logs of the
    // tenant's vault, when `authors`.
    virtual QCoro::Task<SecretHistory> GetSecretHistoryAsync(VaultReference vault, QString name, bool letters,
                                                             bool authors, std::optional<QString> tenantId,
                                                             std::stop_token stop = {}) = 0;
    // The vault's successful secret changes of the last 1 to 365 days, newest first, from its
    // audit logs; where the logs cannot be had, no changes and a note that says why.
    virtual QCoro::Task<VaultChanges> GetVaultChangesAsync(VaultReference vault, int days,
                                                           std::optional<QString> tenantId,
                                                           std::stop_token stop = {}) = 0;
};

} // namespace Tarnwick::Vault
