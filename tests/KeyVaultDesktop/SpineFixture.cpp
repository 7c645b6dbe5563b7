#include "SpineFixture.h"

#include "AppsFixture.h"

#include "support/StubCredential.h"

#include "Tarnwick.Core/Async/AsyncGate.h"
#include "Tarnwick.Core/Identity/AuthenticationFailedException.h"
#include "Tarnwick.Vault/VaultService.h"

#include <QDir>

namespace Tarnwick::Testing {

QCoro::Task<std::shared_ptr<Core::TokenCredential>> StubSignIn::GetCredentialAsync(Core::SignInMode, std::stop_token)
{
    if (!account)
        throw Core::SignInRequiredException();
    ++credentialsMade;
    co_return std::make_shared<StubCredential>();
}

QCoro::Task<Core::SignInAccount> StubSignIn::SignInAsync(std::stop_token)
{
    account = Core::SignInAccount{QStringLiteral("ada@contoso.example"), QStringLiteral("tenant-a")};
    co_return *account;
}

QCoro::Task<std::optional<Core::SignInAccount>> StubSignIn::GetAccountAsync(std::stop_token)
{
    if (refreshFailure)
        throw Core::Error(*refreshFailure);
    auto copy = account;
    co_return copy;
}

bool StubSignIn::SignOut()
{
    const bool had = account.has_value();
    account.reset();
    return had;
}

struct ScriptedVaultGraph::Held
{
    Core::Async::AsyncGate gate{1};
    std::optional<Core::Async::AsyncGate::Slot> slot;
};

QCoro::Task<std::vector<nlohmann::json>> ScriptedVaultGraph::QueryAsync(QString, std::optional<QString> tenantId,
                                                                        std::stop_token stop)
{
    tenants.push_back(tenantId);
    std::vector<nlohmann::json> answer = rows;
    const std::optional<QString> fails = failure;
    if (m_holdNext > 0) {
        --m_holdNext;
        auto held = std::make_shared<Held>();
        m_held.push_back(held);
        // The first slot is free at once; the second waits until Release gives the first back.
        held->slot.emplace(co_await held->gate.WaitAsync(stop));
        auto slot = co_await held->gate.WaitAsync(stop);
    }
    if (fails)
        throw Core::Error(*fails);
    co_return answer;
}

void ScriptedVaultGraph::Release(int held)
{
    m_held.at(static_cast<std::size_t>(held))->slot.reset();
}

nlohmann::json ScriptedVaultGraph::Row(const QString &name, const QString &location)
{
    return {{"id", "/subscriptions/s/resourceGroups/rg/providers/Microsoft.KeyVault/vaults/" + name.toStdString()},
            {"name", name.toStdString()},
            {"vaultUri", UriOf(name).toString().toStdString()},
            {"location", location.toStdString()},
            {"resourceGroup", "rg"},
            {"subscriptionId", "s"},
            {"subscriptionName", "Subscription"},
            {"tenantId", "tenant-a"}};
}

QUrl ScriptedVaultGraph::UriOf(const QString &name)
{
    return QUrl(QStringLiteral("https://") + name.toLower() + QStringLiteral(".vault.test/"));
}

namespace {

class ListingClient final : public Vault::ISecretClient
{
public:
    ListingClient(SecretsWorld *world, QUrl uri) : m_world(world), m_uri(std::move(uri)) {}

    QUrl VaultUri() const override { return m_uri; }

    QCoro::Task<std::vector<Vault::SecretProperties>> GetPropertiesOfSecretsAsync(std::stop_token) override
    {
        SecretsWorld *world = m_world;
        const QString key = m_uri.toString();
        ++world->listings;
        if (world->denied.count(key))
            throw Vault::KeyVaultRequestException(403, QStringLiteral("Forbidden"), QString(),
                                                  QStringLiteral("The user does not have secrets list permission."));
        std::vector<Vault::SecretProperties> listed;
        for (const QString &name : world->names[key]) {
            Vault::SecretProperties properties;
            properties.Name = name;
            properties.Enabled = true;
            listed.push_back(properties);
        }
        co_return listed;
    }
    QCoro::Task<std::vector<Vault::SecretProperties>> GetPropertiesOfSecretVersionsAsync(QString,
                                                                                         std::stop_token) override
    {
        throw Core::Error(std::string("not in these tests"));
    }
    QCoro::Task<Vault::KeyVaultSecret> GetSecretAsync(QString, QString, std::stop_token) override
    {
        throw Core::Error(std::string("not in these tests"));
    }
    QCoro::Task<Vault::KeyVaultSecret> SetSecretAsync(QString, QString, std::optional<QString>,
                                                      std::stop_token) override
    {
        throw Core::Error(std::string("not in these tests"));
    }
    QCoro::Task<Vault::DeletedSecret> DeleteSecretAndWaitAsync(QString, std::stop_token) override
    {
        throw Core::Error(std::string("not in these tests"));
    }
    QCoro::Task<std::vector<Vault::DeletedSecret>> GetDeletedSecretsAsync(std::stop_token) override
    {
        throw Core::Error(std::string("not in these tests"));
    }
    QCoro::Task<Vault::SecretProperties> RecoverDeletedSecretAndWaitAsync(QString, std::stop_token) override
    {
        throw Core::Error(std::string("not in these tests"));
    }

private:
    SecretsWorld *m_world;
    QUrl m_uri;
};

} // namespace

Vault::SecretClientFactory SecretsWorld::Factory()
{
    // The world outlives every client: the fixture holds it.
    SecretsWorld *self = this;
    return [self](const QUrl &uri) -> std::unique_ptr<Vault::ISecretClient> {
        return std::make_unique<ListingClient>(self, uri);
    };
}

SpineTest::SpineTest() : apps(std::make_shared<AppsWorld>())
{
    settings = std::make_unique<Desktop::SettingsStore>(QDir(DataFolder()).filePath(QStringLiteral("desktop.json")));
    account = std::make_unique<Desktop::AccountViewModel>(signIn, *settings, photos);
    auto graphCopy = graph;
    auto world = secrets;
    services = std::make_unique<KeyVault::Desktop::KeyVaultServices>(
        [this, graphCopy,
         world](std::shared_ptr<Core::TokenCredential> credential) -> std::shared_ptr<Vault::IVaultService> {
            ++vaultServicesMade;
            credentialsUsed.push_back(credential);
            return std::make_shared<Vault::VaultService>(world->Factory(), graphCopy);
        },
        [this](std::shared_ptr<Core::TokenCredential>) { return apps->Make(); }, *account, *settings, dialogs,
        [](const QString &) { return false; }, windows);
}

SpineTest::~SpineTest() = default;

void SpineTest::SignIn(const QString &user)
{
    signIn.account = Core::SignInAccount{user, QStringLiteral("tenant-a")};
    Await(account->RefreshAsync());
    ASSERT_TRUE(account->IsSignedIn());
}

void SpineTest::SetVaults(std::initializer_list<std::pair<QString, QString>> vaults)
{
    graph->rows.clear();
    for (const auto &[name, location] : vaults)
        graph->rows.push_back(ScriptedVaultGraph::Row(name, location));
}

} // namespace Tarnwick::Testing
