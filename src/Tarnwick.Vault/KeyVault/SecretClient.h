#pragma once

#include "ISecretClient.h"
#include "SecretClientOptions.h"
#include "Tarnwick.Core/Identity/TokenCredential.h"

#include <memory>

namespace Tarnwick::Vault {

class SecretPipeline;

// The Key Vault secrets client over our HTTP stack: per request, retries, the vault's challenge
// authentication and one "Azure" log line per try, then the wire.
class SecretClient final : public ISecretClient
{
public:
    // `vaultUri` decides the host every request goes to (its path is ignored).
    SecretClient(const QUrl &vaultUri, std::shared_ptr<Core::TokenCredential> credential,
                 SecretClientOptions options = {});
    ~SecretClient() override;

    QUrl VaultUri() const override { return m_vaultUri; }

    QCoro::Task<std::vector<SecretProperties>> GetPropertiesOfSecretsAsync(std::stop_token stop) override;
    QCoro::Task<std::vector<SecretProperties>> GetPropertiesOfSecretVersionsAsync(QString name,
                                                                                  std::stop_token stop) override;
    QCoro::Task<KeyVaultSecret> GetSecretAsync(QString name, QString version, std::stop_token stop) override;
    QCoro::Task<KeyVaultSecret> SetSecretAsync(QString name, QString value, std::optional<QString> contentType,
                                               std::stop_token stop) override;
    QCoro::Task<DeletedSecret> DeleteSecretAndWaitAsync(QString name, std::stop_token stop) override;
    QCoro::Task<std::vector<DeletedSecret>> GetDeletedSecretsAsync(std::stop_token stop) override;
    QCoro::Task<SecretProperties> RecoverDeletedSecretAndWaitAsync(QString name, std::stop_token stop) override;

private:
    QUrl m_vaultUri;
    std::shared_ptr<SecretPipeline> m_pipeline;
};

// Makes the factory the vault service uses: every client it makes shares the credential, the
// options, one HTTP client (the options' transport, or one made for the factory) and the
// challenge cache.
SecretClientFactory MakeSecretClientFactory(std::shared_ptr<Core::TokenCredential> credential,
                                            SecretClientOptions options = {});

} // namespace Tarnwick::Vault
