#pragma once

#include "NameDriftReport.h"
#include "ValueDriftReport.h"
#include "VaultRecords.h"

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
};

} // namespace Tarnwick::Vault
