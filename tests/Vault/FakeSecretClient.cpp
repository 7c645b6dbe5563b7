#include "FakeSecretClient.h"

#include "Tarnwick.Core/Async/Delay.h"
#include "Tarnwick.Core/Errors.h"

#include <algorithm>
#include <stdexcept>

namespace Tarnwick::Testing {

using namespace Tarnwick::Vault;

FakeVault &FakeVault::Add(FakeSecret secret)
{
    secrets.push_back(std::move(secret));
    return *this;
}

FakeVault &FakeVault::Add(const QString &secretName, const QString &value)
{
    FakeSecret secret;
    secret.name = secretName;
    secret.value = value;
    return Add(std::move(secret));
}

FakeVault &FakeVault::FailReads(const QString &secretName, FakeFailure failure)
{
    readFailures.insert(secretName.toCaseFolded(), std::move(failure));
    return *this;
}

FakeVault &FakeVault::AddDeleted(const QString &secretName, const QString &value)
{
    FakeDeletedSecret gone;
    gone.secret.name = secretName;
    gone.secret.value = value;
    gone.deletedOn = QDateTime(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC);
    gone.scheduledPurgeDate = gone.deletedOn->addDays(90);
    deleted.push_back(std::move(gone));
    return *this;
}

FakeSecret *FakeVault::Find(const QString &secretName)
{
    for (auto &secret : secrets) {
        if (secret.name.compare(secretName, Qt::CaseInsensitive) == 0)
            return &secret;
    }
    return nullptr;
}

FakeDeletedSecret *FakeVault::FindDeleted(const QString &secretName)
{
    for (auto &gone : deleted) {
        if (gone.secret.name.compare(secretName, Qt::CaseInsensitive) == 0)
            return &gone;
    }
    return nullptr;
}

QUrl FakeKeyVaultWorld::UriOf(const QString &vaultName)
{
    return QUrl(QStringLiteral("https://%1.vault.azure.net/").arg(vaultName));
}

FakeVault &FakeKeyVaultWorld::AddVault(const QString &name)
{
    auto vault = std::make_shared<FakeVault>();
    vault->name = name;
    vault->uri = UriOf(name);
    m_vaults[vault->uri.host()] = vault;
    return *vault;
}

FakeVault &FakeKeyVaultWorld::Vault(const QString &name)
{
    return *m_vaults.at(UriOf(name).host());
}

int FakeKeyVaultWorld::TotalReadRequests() const
{
    int total = 0;
    for (const auto &[host, vault] : m_vaults)
        total += vault->readRequests;
    return total;
}

int FakeKeyVaultWorld::TotalRequests() const
{
    int total = 0;
    for (const auto &[host, vault] : m_vaults)
        total += vault->readRequests + vault->listRequests + vault->writeRequests + vault->versionListRequests +
                 vault->deleteRequests + vault->recoverRequests + vault->deletedListRequests;
    return total;
}

SecretClientFactory FakeKeyVaultWorld::Factory(std::shared_ptr<FakeKeyVaultWorld> world)
{
    return [world](const QUrl &vaultUri) -> std::unique_ptr<ISecretClient> {
        ++world->clientsMade;
        return std::make_unique<FakeSecretClient>(world, vaultUri);
    };
}

FakeSecretClient::FakeSecretClient(std::shared_ptr<FakeKeyVaultWorld> world, QUrl vaultUri)
    : m_world(std::move(world)), m_vaultUri(std::move(vaultUri))
{
}

std::shared_ptr<FakeVault> FakeSecretClient::FindVault() const
{
    auto it = m_world->m_vaults.find(m_vaultUri.host());
    return it == m_world->m_vaults.end() ? nullptr : it->second;
}

namespace {

[[noreturn]] void Throw(const FakeFailure &failure)
{
    if (failure.status == FakeFailure::Other)
        throw Core::Error(failure.message);
    throw KeyVaultRequestException(failure.status, QStringLiteral("Scripted"), QString(), failure.message);
}

// Counts the request as in flight for its whole latency, as a server would see it.
class InFlight
{
public:
    InFlight(FakeKeyVaultWorld &world, FakeVault &vault) : m_world(world), m_vault(vault)
    {
        m_vault.highWater = std::max(m_vault.highWater, ++m_vault.inFlight);
        m_world.highWater = std::max(m_world.highWater, ++m_world.inFlight);
    }
    ~InFlight()
    {
        --m_vault.inFlight;
        --m_world.inFlight;
    }

private:
    FakeKeyVaultWorld &m_world;
    FakeVault &m_vault;
};

SecretProperties PropertiesOf(const FakeSecret &secret, const QUrl &vaultUri, const QString &version)
{
    SecretProperties p;
    p.Name = secret.name;
    p.Version = version;
    p.Id = vaultUri.resolved(QUrl(QStringLiteral("secrets/") + secret.name));
    p.Enabled = secret.enabled;
    p.ContentType = secret.contentType;
    p.Managed = secret.managed;
    p.UpdatedOn = secret.updatedOn;
    p.ExpiresOn = secret.expiresOn;
    p.CreatedOn = secret.createdOn;
    return p;
}

SecretProperties PropertiesOf(const FakeVersion &older, const FakeSecret &secret, const QUrl &vaultUri)
{
    SecretProperties p = PropertiesOf(secret, vaultUri, older.version);
    p.Enabled = older.enabled;
    p.ContentType = older.contentType;
    p.CreatedOn = older.createdOn;
    p.UpdatedOn = older.createdOn;
    p.ExpiresOn = std::nullopt;
    return p;
}

[[noreturn]] void ThrowNotFound(const QString &name)
{
    throw KeyVaultRequestException(404, QStringLiteral("SecretNotFound"), QString(),
                                   QStringLiteral("A secret with (name/id) %1 was not found in this key vault.\r\n"
                                                  "Status: 404 (Not Found)")
                                       .arg(name));
}

// Waits the vault's latency, counted as one request in flight.
QCoro::Task<void> Serve(std::shared_ptr<FakeKeyVaultWorld> world, std::shared_ptr<FakeVault> vault,
                        std::stop_token stop)
{
    InFlight counted(*world, *vault);
    co_await Core::Async::Delay(vault->latency.value_or(world->latency), stop);
}

} // namespace

QCoro::Task<std::vector<SecretProperties>> FakeSecretClient::GetPropertiesOfSecretsAsync(std::stop_token stop)
{
    auto world = m_world;
    auto vault = FindVault();
    if (!vault)
        throw KeyVaultRequestException(0, QString(), QString(), QStringLiteral("No such host is known."));
    std::vector<SecretProperties> all;
    std::size_t next = 0;
    do {
        ++vault->listRequests;
        {
            InFlight counted(*world, *vault);
            co_await Core::Async::Delay(vault->latency.value_or(world->latency), stop);
        }
        if (vault->listFailure)
            Throw(*vault->listFailure);
        const std::size_t end = std::min(vault->secrets.size(), next + static_cast<std::size_t>(vault->pageSize));
        for (; next < end; ++next)
            all.push_back(PropertiesOf(vault->secrets[next], m_vaultUri, QString()));
    } while (next < vault->secrets.size());
    co_return all;
}

QCoro::Task<std::vector<SecretProperties>> FakeSecretClient::GetPropertiesOfSecretVersionsAsync(QString name,
                                                                                                std::stop_token stop)
{
    auto world = m_world;
    auto vault = FindVault();
    if (!vault)
        throw KeyVaultRequestException(0, QString(), QString(), QStringLiteral("No such host is known."));
    ++vault->versionListRequests;
    co_await Serve(world, vault, stop);
    if (vault->versionsFailure)
        Throw(*vault->versionsFailure);
    const FakeSecret *secret = vault->Find(name);
    if (!secret)
        ThrowNotFound(name);
    std::vector<SecretProperties> versions;
    for (const auto &[id, value] : secret->olderVersions)
        versions.push_back(PropertiesOf(FakeVersion{id, {}, {}, {}, {}}, *secret, m_vaultUri));
    for (const auto &older : secret->history)
        versions.push_back(PropertiesOf(older, *secret, m_vaultUri));
    versions.push_back(PropertiesOf(*secret, m_vaultUri, secret->version));
    co_return versions;
}

QCoro::Task<KeyVaultSecret> FakeSecretClient::GetSecretAsync(QString name, QString version, std::stop_token stop)
{
    auto world = m_world;
    auto vault = FindVault();
    if (!vault)
        throw KeyVaultRequestException(0, QString(), QString(), QStringLiteral("No such host is known."));
    ++vault->readRequests;
    vault->readNames.push_back(version.isEmpty() ? name : name + QLatin1Char('/') + version);
    {
        InFlight counted(*world, *vault);
        co_await Core::Async::Delay(vault->readLatency.value_or(vault->latency.value_or(world->latency)), stop);
    }
    if (auto it = vault->readFailures.constFind(name.toCaseFolded()); it != vault->readFailures.constEnd())
        Throw(*it);
    if (auto it = vault->versionReadFailures.find(version);
        !version.isEmpty() && it != vault->versionReadFailures.end())
        Throw(it->second);
    for (const auto &secret : vault->secrets) {
        if (secret.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (secret.enabled == false)
            throw KeyVaultRequestException(403, QStringLiteral("Forbidden"), QStringLiteral("SecretDisabled"),
                                           QStringLiteral("Operation get is not allowed on a disabled secret."));
        if (version.isEmpty() || version == secret.version)
            co_return KeyVaultSecret{PropertiesOf(secret, m_vaultUri, secret.version), secret.value};
        if (auto older = secret.olderVersions.find(version); older != secret.olderVersions.end())
            co_return KeyVaultSecret{PropertiesOf(secret, m_vaultUri, version), older->second};
        for (const auto &older : secret.history) {
            if (older.version != version)
                continue;
            if (older.enabled == false)
                throw KeyVaultRequestException(403, QStringLiteral("Forbidden"), QStringLiteral("SecretDisabled"),
                                               QStringLiteral("Operation get is not allowed on a disabled secret."));
            co_return KeyVaultSecret{PropertiesOf(older, secret, m_vaultUri), older.value};
        }
        break;
    }
    throw KeyVaultRequestException(404, QStringLiteral("SecretNotFound"), QString(),
                                   QStringLiteral("A secret with (name/id) %1 was not found in this key vault.\r\n"
                                                  "Status: 404 (Not Found)")
                                       .arg(name));
}

QCoro::Task<KeyVaultSecret> FakeSecretClient::SetSecretAsync(QString name, QString value,
                                                             std::optional<QString> contentType, std::stop_token stop)
{
    auto world = m_world;
    auto vault = FindVault();
    if (!vault)
        throw KeyVaultRequestException(0, QString(), QString(), QStringLiteral("No such host is known."));
    ++vault->writeRequests;
    co_await Serve(world, vault, stop);
    // The deleted name's conflict comes first, so a scripted failure can meet the write after a recovery.
    if (vault->FindDeleted(name))
        throw KeyVaultRequestException(
            409, QStringLiteral("Conflict"), QStringLiteral("ObjectIsDeletedButRecoverable"),
            QStringLiteral("Secret %1 is currently in a deleted but recoverable state, and its name cannot be reused; "
                           "in this state, the secret can only be recovered or purged.\r\nStatus: 409 (Conflict)")
                .arg(name));
    if (vault->pendingRecoveryConflicts > 0) {
        --vault->pendingRecoveryConflicts;
        throw KeyVaultRequestException(409, QStringLiteral("Conflict"), QStringLiteral("ObjectIsBeingRecovered"),
                                       QStringLiteral("Secret %1 is currently being recovered.\r\n"
                                                      "Status: 409 (Conflict)")
                                           .arg(name));
    }
    if (auto it = vault->writeFailures.constFind(name.toCaseFolded()); it != vault->writeFailures.constEnd())
        Throw(*it);
    const QString id = QStringLiteral("w%1").arg(++vault->versionsMade);
    const QDateTime created = QDateTime(QDate(2026, 6, 1), QTime(0, 0), Qt::UTC).addSecs(vault->versionsMade);
    FakeSecret *secret = vault->Find(name);
    if (secret) {
        secret->history.push_back(
            FakeVersion{secret->version, secret->value, secret->contentType, secret->createdOn, secret->enabled});
    } else {
        vault->secrets.push_back(FakeSecret{});
        secret = &vault->secrets.back();
        secret->name = name;
    }
    secret->version = id;
    secret->value = value;
    secret->contentType = contentType;
    secret->enabled = std::nullopt;
    secret->createdOn = created;
    secret->updatedOn = created;
    secret->expiresOn = std::nullopt;
    co_return KeyVaultSecret{PropertiesOf(*secret, m_vaultUri, id), value};
}

QCoro::Task<DeletedSecret> FakeSecretClient::DeleteSecretAndWaitAsync(QString name, std::stop_token stop)
{
    auto world = m_world;
    auto vault = FindVault();
    if (!vault)
        throw KeyVaultRequestException(0, QString(), QString(), QStringLiteral("No such host is known."));
    ++vault->deleteRequests;
    co_await Serve(world, vault, stop);
    if (vault->deleteFailure)
        Throw(*vault->deleteFailure);
    const auto it = std::find_if(vault->secrets.begin(), vault->secrets.end(), [&](const FakeSecret &secret) {
        return secret.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (it == vault->secrets.end())
        ThrowNotFound(name);
    FakeDeletedSecret gone{*it, QDateTime(QDate(2026, 6, 1), QTime(9, 0), Qt::UTC), std::nullopt};
    gone.scheduledPurgeDate = gone.deletedOn->addDays(90);
    vault->secrets.erase(it);
    vault->deleted.push_back(gone);
    co_return DeletedSecret{PropertiesOf(gone.secret, m_vaultUri, QString()),
                            m_vaultUri.resolved(QUrl(QStringLiteral("deletedsecrets/") + gone.secret.name)).toString(),
                            gone.deletedOn, gone.scheduledPurgeDate};
}

QCoro::Task<std::vector<DeletedSecret>> FakeSecretClient::GetDeletedSecretsAsync(std::stop_token stop)
{
    auto world = m_world;
    auto vault = FindVault();
    if (!vault)
        throw KeyVaultRequestException(0, QString(), QString(), QStringLiteral("No such host is known."));
    ++vault->deletedListRequests;
    co_await Serve(world, vault, stop);
    if (vault->deletedListFailure)
        Throw(*vault->deletedListFailure);
    std::vector<DeletedSecret> all;
    for (const auto &gone : vault->deleted)
        all.push_back(DeletedSecret{PropertiesOf(gone.secret, m_vaultUri, QString()), QString(), gone.deletedOn,
                                    gone.scheduledPurgeDate});
    co_return all;
}

QCoro::Task<SecretProperties> FakeSecretClient::RecoverDeletedSecretAndWaitAsync(QString name, std::stop_token stop)
{
    auto world = m_world;
    auto vault = FindVault();
    if (!vault)
        throw KeyVaultRequestException(0, QString(), QString(), QStringLiteral("No such host is known."));
    ++vault->recoverRequests;
    co_await Serve(world, vault, stop);
    if (vault->recoverFailure)
        Throw(*vault->recoverFailure);
    const auto it = std::find_if(vault->deleted.begin(), vault->deleted.end(), [&](const FakeDeletedSecret &gone) {
        return gone.secret.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (it == vault->deleted.end())
        throw KeyVaultRequestException(
            404, QStringLiteral("SecretNotFound"), QString(),
            QStringLiteral("Deleted Secret not found: %1\r\nStatus: 404 (Not Found)").arg(name));
    vault->secrets.push_back(it->secret);
    vault->deleted.erase(it);
    vault->pendingRecoveryConflicts = vault->conflictsAfterRecover;
    co_return PropertiesOf(vault->secrets.back(), m_vaultUri, vault->secrets.back().version);
}

} // namespace Tarnwick::Testing
