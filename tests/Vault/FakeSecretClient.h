#pragma once

#include "Tarnwick.Vault/KeyVault/ISecretClient.h"

#include <QDateTime>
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

// An older version with its own attributes (versions listed and read, kept oldest first).
struct FakeVersion
{
    QString version{};
    QString value{};
    std::optional<QString> contentType{};
    std::optional<QDateTime> createdOn{};
    std::optional<bool> enabled{};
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
    std::optional<QDateTime> createdOn{};
    std::vector<FakeVersion> history{}; // older versions with attributes; a write moves the current one here
};

// A soft-deleted secret: its name stays taken until it is recovered (the fake never purges).
struct FakeDeletedSecret
{
    FakeSecret secret{};
    std::optional<QDateTime> deletedOn{};
    std::optional<QDateTime> scheduledPurgeDate{};
};

// One vault's scripted content, what it was asked and how many requests it served at once.
struct FakeVault
{
    QString name{};
    QUrl uri{};
    std::vector<FakeSecret> secrets{};
    int pageSize = 25;
    std::optional<FakeFailure> listFailure{};
    QHash<QString, FakeFailure> readFailures{};             // case-folded secret name -> failure of its reads
    std::optional<std::chrono::milliseconds> latency{};     // overrides the world's
    std::optional<std::chrono::milliseconds> readLatency{}; // of value reads only
    std::map<QString, FakeFailure> versionReadFailures{};   // version id -> failure of reads of that version

    int listRequests = 0;
    int readRequests = 0;
    int inFlight = 0;
    int highWater = 0;
    std::vector<QString> readNames{};

    // Writes, versions, delete and recover.
    std::vector<FakeDeletedSecret> deleted{};
    std::optional<FakeFailure> versionsFailure{}; // listing a secret's versions
    QHash<QString, FakeFailure> writeFailures{};  // case-folded secret name -> failure of its writes
    std::optional<FakeFailure> deleteFailure{};
    std::optional<FakeFailure> recoverFailure{};
    std::optional<FakeFailure> deletedListFailure{};
    // After a recovery, this many writes answer 409 "being recovered", as Key Vault does while it
    // still finishes a recovery that the client stopped waiting for.
    int conflictsAfterRecover = 0;

    int pendingRecoveryConflicts = 0;
    int writeRequests = 0;
    int versionListRequests = 0;
    int deleteRequests = 0;
    int recoverRequests = 0;
    int deletedListRequests = 0;
    int versionsMade = 0;

    FakeVault &Add(FakeSecret secret);
    FakeVault &Add(const QString &secretName, const QString &value);
    FakeVault &FailReads(const QString &secretName, FakeFailure failure);
    FakeVault &AddDeleted(const QString &secretName, const QString &value);

    FakeSecret *Find(const QString &secretName);
    FakeDeletedSecret *FindDeleted(const QString &secretName);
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
