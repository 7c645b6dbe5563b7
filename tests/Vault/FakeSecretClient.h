#pragma once

#include "Tarnwick.Vault/KeyVault/ISecretClient.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Tarnwick::Testing {

// A scripted failure of one request. Status 0 and above is a Key Vault failure with that status;
// Other throws a failure that is not Key Vault's (as a credential would).
struct FakeFailure
{
    static constexpr int Other = -1;
    int status = 0;
    QString message{};
};

// One version of a secret as a version listing gives it.
struct FakeVersion
{
    QString id{};
    QString value{};
    std::optional<QDateTime> createdOn{};
    std::optional<bool> enabled{};
    std::optional<QString> contentType{};
    std::optional<FakeFailure> readFailure{};
};

struct FakeSecret
{
    QString name{};
    QString value{};
    std::optional<bool> enabled{};
    std::optional<QString> contentType{};
    bool managed = false;
    QString version = QStringLiteral("v1");
    std::optional<QDateTime> updatedOn{};
    std::optional<QDateTime> expiresOn{};
    std::map<QString, QString> olderVersions{}; // version id -> value
    // What a listing of the secret's versions gives, in this order; when empty, the current
    // version and then the older ones.
    std::vector<FakeVersion> versions{};
};

// One vault's scripted content, what it was asked and how many requests it served at once.
struct FakeVault
{
    QString name{};
    QUrl uri{};
    std::vector<FakeSecret> secrets{};
    int pageSize = 25;
    std::optional<FakeFailure> listFailure{};
    QHash<QString, FakeFailure> readFailures{}; // case-folded secret name -> failure of its reads
    std::optional<std::chrono::milliseconds> latency{}; // overrides the world's
    std::optional<std::chrono::milliseconds> readLatency{}; // of value reads only

    int listRequests = 0;
    int readRequests = 0;
    int inFlight = 0;
    int highWater = 0;
    std::vector<QString> readNames{};

    FakeVault &Add(FakeSecret secret);
    FakeVault &Add(const QString &secretName, const QString &value);
    FakeVault &FailReads(const QString &secretName, FakeFailure failure);
};

// A set of fake vaults and the factory that makes clients over them, one per call of the factory,
// as the real Key Vault client would be made.
class FakeKeyVaultWorld
{
public:
    std::chrono::milliseconds latency{0};
    int clientsMade = 0;
    int inFlight = 0;
    int highWater = 0;

    FakeVault &AddVault(const QString &name);
    FakeVault &Vault(const QString &name);
    int TotalReadRequests() const;
    int TotalRequests() const;

    // The factory keeps the world alive.
    static Vault::SecretClientFactory Factory(std::shared_ptr<FakeKeyVaultWorld> world);

    static QUrl UriOf(const QString &vaultName);

private:
    std::map<QString, std::shared_ptr<FakeVault>> m_vaults; // by host
    friend class FakeSecretClient;
};

class FakeSecretClient final : public Vault::ISecretClient
{
public:
    FakeSecretClient(std::shared_ptr<FakeKeyVaultWorld> world, QUrl vaultUri);

    QUrl VaultUri() const override { return m_vaultUri; }
    QCoro::Task<std::vector<Vault::SecretProperties>> GetPropertiesOfSecretsAsync(std::stop_token stop) override;
    QCoro::Task<std::vector<Vault::SecretProperties>> GetPropertiesOfSecretVersionsAsync(QString name,
                                                                                         std::stop_token stop) override;
    QCoro::Task<Vault::KeyVaultSecret> GetSecretAsync(QString name, QString version, std::stop_token stop) override;
    QCoro::Task<Vault::KeyVaultSecret> SetSecretAsync(QString name, QString value, std::optional<QString> contentType,
                                                      std::stop_token stop) override;
    QCoro::Task<Vault::DeletedSecret> DeleteSecretAndWaitAsync(QString name, std::stop_token stop) override;
    QCoro::Task<std::vector<Vault::DeletedSecret>> GetDeletedSecretsAsync(std::stop_token stop) override;
    QCoro::Task<Vault::SecretProperties> RecoverDeletedSecretAndWaitAsync(QString name, std::stop_token stop) override;

private:
    std::shared_ptr<FakeVault> FindVault() const;

    std::shared_ptr<FakeKeyVaultWorld> m_world;
    QUrl m_vaultUri;
};

} // namespace Tarnwick::Testing
