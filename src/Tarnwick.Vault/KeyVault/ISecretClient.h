#pragma once

#include "Tarnwick.Core/Errors.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace Tarnwick::Vault {

// What Key Vault tells about one secret or one version, without its value.
struct SecretProperties
{
    QString Name;
    QString Version; // empty in a listing of secrets (the listing names no version)
    QUrl Id;
    std::optional<bool> Enabled;
    std::optional<QString> ContentType;
    bool Managed = false; // kept by Key Vault for a certificate
    std::optional<QDateTime> CreatedOn;
    std::optional<QDateTime> UpdatedOn;
    std::optional<QDateTime> ExpiresOn;
    std::optional<QDateTime> NotBefore;
};

// A secret with its value. The value is the caller's to forget as soon as it can.
struct KeyVaultSecret
{
    SecretProperties Properties;
    QString Value;
};

struct DeletedSecret
{
    SecretProperties Properties;
    QString RecoveryId;
    std::optional<QDateTime> DeletedOn;
    std::optional<QDateTime> ScheduledPurgeDate;
};

// A failed Key Vault request: an answer with an error status, or (Status 0) a transport
// failure after the retries. The message keeps the service's text in full; it never holds a
// response body that could carry a secret value.
class KeyVaultRequestException : public Core::Error
{
public:
    KeyVaultRequestException(int status, QString errorCode, QString innerErrorCode, const QString &message)
        : Core::Error(message), m_status(status), m_errorCode(std::move(errorCode)),
          m_innerErrorCode(std::move(innerErrorCode))
    {
    }

    int Status() const { return m_status; }
    const QString &ErrorCode() const { return m_errorCode; }
    const QString &InnerErrorCode() const { return m_innerErrorCode; }

    // The service's first line, or a sentence that says how to get past the vault's firewall.
    QString ShortText() const override;

private:
    int m_status;
    QString m_errorCode;
    QString m_innerErrorCode;
};

// The Key Vault secrets operations the vault service uses, for one vault. Every operation fails
// with KeyVaultRequestException, OperationCanceled, or the credential's own failure.
class ISecretClient
{
public:
    virtual ~ISecretClient() = default;

    virtual QUrl VaultUri() const = 0;

    // Every page of the listing, in the listing's order.
    virtual QCoro::Task<std::vector<SecretProperties>> GetPropertiesOfSecretsAsync(std::stop_token stop) = 0;
    virtual QCoro::Task<std::vector<SecretProperties>> GetPropertiesOfSecretVersionsAsync(QString name,
                                                                                          std::stop_token stop) = 0;
    // The current version when `version` is empty.
    virtual QCoro::Task<KeyVaultSecret> GetSecretAsync(QString name, QString version, std::stop_token stop) = 0;
    // Sends only the value and the content type; answers the new version.
    virtual QCoro::Task<KeyVaultSecret> SetSecretAsync(QString name, QString value, std::optional<QString> contentType,
                                                       std::stop_token stop) = 0;
    // Starts the delete and waits until the deleted secret can be read.
    virtual QCoro::Task<DeletedSecret> DeleteSecretAndWaitAsync(QString name, std::stop_token stop) = 0;
    virtual QCoro::Task<std::vector<DeletedSecret>> GetDeletedSecretsAsync(std::stop_token stop) = 0;
    // Starts the recovery and waits until the secret can be read again.
    virtual QCoro::Task<SecretProperties> RecoverDeletedSecretAndWaitAsync(QString name, std::stop_token stop) = 0;
};

// Makes a new client for one vault; the vault service makes one per vault per operation.
using SecretClientFactory = std::function<std::unique_ptr<ISecretClient>(const QUrl &vaultUri)>;

} // namespace Tarnwick::Vault
