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

    // One secret's cell in each vault: at most one row, none when no vault holds the secret.
    virtual QCoro::Task<ValueDriftReport> GetSecretStateAsync(std::vector<VaultReference> vaults, QString name,
                                                              std::stop_token stop = {}) = 0;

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
