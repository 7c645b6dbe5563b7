#include "FakeSecretClient.h"

#include "Tarnwick.Core/Async/Delay.h"
#include "Tarnwick.Core/Errors.h"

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
        total += vault->readRequests + vault->listRequests;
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
    return p;
}

SecretProperties PropertiesOf(const FakeSecret &secret, const FakeVersion &version, const QUrl &vaultUri)
{
    SecretProperties p = PropertiesOf(secret, vaultUri, version.id);
    p.Enabled = version.enabled;
    p.ContentType = version.contentType;
    p.CreatedOn = version.createdOn;
    p.UpdatedOn = version.createdOn;
    return p;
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
    ++vault->listRequests;
    {
        InFlight counted(*world, *vault);
        co_await Core::Async::Delay(vault->latency.value_or(world->latency), stop);
    }
    if (vault->listFailure)
        Throw(*vault->listFailure);
    for (const auto &secret : vault->secrets) {
        if (secret.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        std::vector<SecretProperties> listed;
        if (secret.versions.empty()) {
            auto current = PropertiesOf(secret, m_vaultUri, secret.version);
            current.CreatedOn = secret.updatedOn;
            listed.push_back(current);
            for (const auto &[id, value] : secret.olderVersions)
                listed.push_back(PropertiesOf(secret, m_vaultUri, id));
        }
        for (const auto &version : secret.versions)
            listed.push_back(PropertiesOf(secret, version, m_vaultUri));
        co_return listed;
    }
    throw KeyVaultRequestException(404, QStringLiteral("SecretNotFound"), QString(),
                                   QStringLiteral("A secret with (name/id) %1 was not found in this key vault.").arg(name));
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
    for (const auto &secret : vault->secrets) {
        if (secret.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        for (const auto &listed : secret.versions) {
            if (version.isEmpty() || listed.id != version)
                continue;
            if (listed.readFailure)
                Throw(*listed.readFailure);
            if (listed.enabled == false)
                throw KeyVaultRequestException(403, QStringLiteral("Forbidden"), QStringLiteral("SecretDisabled"),
                                               QStringLiteral("Operation get is not allowed on a disabled secret."));
            co_return KeyVaultSecret{PropertiesOf(secret, listed, m_vaultUri), listed.value};
        }
        if (secret.enabled == false)
            throw KeyVaultRequestException(403, QStringLiteral("Forbidden"), QStringLiteral("SecretDisabled"),
                                           QStringLiteral("Operation get is not allowed on a disabled secret."));
        if (version.isEmpty() || version == secret.version)
            co_return KeyVaultSecret{PropertiesOf(secret, m_vaultUri, secret.version), secret.value};
        if (auto older = secret.olderVersions.find(version); older != secret.olderVersions.end())
            co_return KeyVaultSecret{PropertiesOf(secret, m_vaultUri, version), older->second};
        break;
    }
    throw KeyVaultRequestException(404, QStringLiteral("SecretNotFound"), QString(),
                                   QStringLiteral("A secret with (name/id) %1 was not found in this key vault.\r\n"
                                                  "Status: 404 (Not Found)")
                                       .arg(name));
}

QCoro::Task<KeyVaultSecret> FakeSecretClient::SetSecretAsync(QString, QString, std::optional<QString>, std::stop_token)
{
    throw std::logic_error("not scripted");
    co_return {};
}

QCoro::Task<DeletedSecret> FakeSecretClient::DeleteSecretAndWaitAsync(QString, std::stop_token)
{
    throw std::logic_error("not scripted");
    co_return {};
}

QCoro::Task<std::vector<DeletedSecret>> FakeSecretClient::GetDeletedSecretsAsync(std::stop_token)
{
    throw std::logic_error("not scripted");
    co_return {};
}

QCoro::Task<SecretProperties> FakeSecretClient::RecoverDeletedSecretAndWaitAsync(QString, std::stop_token)
{
    throw std::logic_error("not scripted");
    co_return {};
}

} // namespace Tarnwick::Testing
