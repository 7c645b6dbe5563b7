#pragma once

#include "IVaultService.h"
#include "KeyVault/ISecretClient.h"
#include "SecretFingerprint.h"

#include "Tarnwick.Core/Azure/IResourceGraphService.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace Tarnwick::Vault {

// Keeps nothing between calls: every operation makes a new secrets client for each vault it
// touches (through the factory, which holds the credential and the client options) and a new
// gate for its reads. At most 4 value reads run at once per vault and call; vaults run in
// parallel without a limit. A slot is held for the whole client call, so a read's challenge
// round trip and its retries count against the same slot.
class VaultService final : public IVaultService
{
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int ReadsPerVault = 4;

    // `clock` gives the current UTC instant for the attention rule; the system clock when empty.
    VaultService(SecretClientFactory secretClients, std::shared_ptr<Core::IResourceGraphService> resourceGraph,
                 Clock clock = {});

    QCoro::Task<std::vector<VaultInfo>> GetVaultsAsync(std::optional<QString> tenantId,
                                                       std::stop_token stop = {}) override;
    QCoro::Task<NameDriftReport> GetNameDriftAsync(std::vector<VaultReference> vaults, bool includeCertificates,
                                                   std::stop_token stop = {}) override;
    QCoro::Task<ValueDriftReport> GetValueDriftAsync(std::vector<VaultReference> vaults, bool includeCertificates,
                                                     std::stop_token stop = {}) override;
    QCoro::Task<RevealedSecret> GetSecretValueAsync(QUrl vaultUri, QString name, std::stop_token stop = {}) override;
    QCoro::Task<std::vector<SecretSummary>> GetSecretsAsync(QUrl vaultUri, bool includeCertificates,
                                                            std::stop_token stop = {}) override;
    QCoro::Task<std::vector<SecretValue>> GetSecretValuesAsync(QUrl vaultUri, std::vector<QString> names,
                                                               std::stop_token stop = {}) override;
    QCoro::Task<std::vector<SecretVersionValue>> GetSecretVersionValuesAsync(QUrl vaultUri, QString name,
                                                                             std::vector<QString> versions,
                                                                             std::stop_token stop = {}) override;
    QCoro::Task<SecretSearchResult> FindSecretsAsync(std::vector<VaultInfo> vaults, QString text,
                                                     bool includeCertificates, std::stop_token stop = {}) override;
    QCoro::Task<ValueDriftReport> GetSecretStateAsync(std::vector<VaultReference> vaults, QString name,
                                                      std::stop_token stop = {}) override;

    // The Resource Graph query of the vault list (lines joined by CR LF).
    static QString VaultsQuery();
    // The first line of a failure's message, trimmed: the text every per-vault failure carries.
    static QString FirstLine(const QString &text);
    // Kept by Key Vault for a certificate, or of a certificate content type.
    static bool IsCertificateSecret(const SecretProperties &properties);

    // What every operation works with; an operation copies it before its first suspension, so
    // the service object itself may go away while the operation runs.
    struct Frame
    {
        SecretClientFactory secretClients;
        std::shared_ptr<Core::IResourceGraphService> resourceGraph;
        Clock clock;
    };

private:
    std::shared_ptr<const Frame> m_frame;
};

} // namespace Tarnwick::Vault
