#pragma once

#include "KeyVaultDesktop/StandIns.h"
#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/MainViewModel.h"

#include "Tarnwick.Desktop/Services/IDialogService.h"
#include "Tarnwick.Desktop/Settings/SettingsStore.h"
#include "Tarnwick.Desktop/ViewModels/AccountViewModel.h"

#include "Tarnwick.Core/Azure/IResourceGraphService.h"
#include "Tarnwick.Core/Graph/ProfilePhotoService.h"
#include "Tarnwick.Core/Identity/ISignInService.h"
#include "Tarnwick.Vault/KeyVault/ISecretClient.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <deque>
#include <map>
#include <memory>
#include <set>

namespace Tarnwick::Testing {

struct AppsWorld;

// Who is signed in, without a browser or a keyring.
class StubSignIn final : public Core::ISignInService
{
public:
    QCoro::Task<std::shared_ptr<Core::TokenCredential>> GetCredentialAsync(Core::SignInMode, std::stop_token) override;
    QCoro::Task<Core::SignInAccount> SignInAsync(std::stop_token) override;
    QCoro::Task<std::optional<Core::SignInAccount>> GetAccountAsync(std::stop_token) override;
    bool SignOut() override;

    std::optional<Core::SignInAccount> account;
    std::optional<QString> refreshFailure;
    int credentialsMade = 0;
};

// Resource Graph's vault rows. Each query answers the rows set when it was asked; a held query
// waits until released, so tests decide the order in which overlapping loads answer.
class ScriptedVaultGraph final : public Core::IResourceGraphService
{
public:
    QCoro::Task<std::vector<nlohmann::json>> QueryAsync(QString query, std::optional<QString> tenantId,
                                                        std::stop_token stop) override;

    // A vault row as the vault query projects it; the address is https://<name>.vault.test/.
    static nlohmann::json Row(const QString &name, const QString &location = QStringLiteral("westeurope"));
    static QUrl UriOf(const QString &name);

    void Hold() { ++m_holdNext; }
    // Lets the held query with this number (0 = the first held) answer.
    void Release(int held);
    int HeldCount() const { return static_cast<int>(m_held.size()); }

    std::vector<nlohmann::json> rows;
    std::optional<QString> failure;
    std::vector<std::optional<QString>> tenants;

private:
    struct Held;
    int m_holdNext = 0;
    std::vector<std::shared_ptr<Held>> m_held;
};

// The secrets of each vault for the counting search; a denied vault refuses with 403.
struct SecretsWorld
{
    std::map<QString, std::vector<QString>> names; // by vault address
    std::set<QString> denied;
    int listings = 0;

    Vault::SecretClientFactory Factory();
};

// A hub over the stand-ins and the real vault service.
class SpineTest : public ::testing::Test
{
protected:
    SpineTest();
    ~SpineTest() override;

    void SignIn(const QString &user = QStringLiteral("ada@contoso.example"));
    void SetVaults(std::initializer_list<std::pair<QString, QString>> vaults);

    StubSignIn signIn;
    NoPhotos photos;
    NoDialogs dialogs;
    NoWindows windows;
    std::shared_ptr<ScriptedVaultGraph> graph = std::make_shared<ScriptedVaultGraph>();
    std::shared_ptr<SecretsWorld> secrets = std::make_shared<SecretsWorld>();
    // The web apps that the hub's web-app services list and restart.
    std::shared_ptr<AppsWorld> apps;
    std::unique_ptr<Desktop::SettingsStore> settings;
    std::unique_ptr<Desktop::AccountViewModel> account;
    std::unique_ptr<KeyVault::Desktop::KeyVaultServices> services;
    int vaultServicesMade = 0;
    std::vector<std::shared_ptr<Core::TokenCredential>> credentialsUsed;
};

} // namespace Tarnwick::Testing
