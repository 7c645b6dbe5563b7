// The vault list's filter over 500 vaults, one keystroke at a time: the work the view model does
// for each key typed into the filter box (rebuilding the shown rows and the summary). The
// end-to-end test FiveHundredVaultsFilterWithinTwentyMillisecondsAKeystroke measures the same
// with the main window painting the result.
#include "KeyVaultDesktop/StandIns.h"
#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/VaultListViewModel.h"

#include "Tarnwick.Desktop/Services/IDialogService.h"
#include "Tarnwick.Desktop/Settings/SettingsStore.h"
#include "Tarnwick.Desktop/ViewModels/AccountViewModel.h"

#include "Tarnwick.Core/Azure/IResourceGraphService.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Graph/ProfilePhotoService.h"
#include "Tarnwick.Core/Identity/ISignInService.h"
#include "Tarnwick.Vault/VaultService.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Tarnwick;
using Tarnwick::Testing::NoDialogs;
using Tarnwick::Testing::NoPhotos;
using Tarnwick::Testing::NoWindows;

namespace {

class NoCredential final : public Core::TokenCredential
{
public:
    QCoro::Task<Core::AccessToken> GetTokenAsync(Core::TokenRequestContext, std::stop_token) override
    {
        throw Core::Error(std::string("no tokens in the benchmark"));
    }
};

class SignedIn final : public Core::ISignInService
{
public:
    QCoro::Task<std::shared_ptr<Core::TokenCredential>> GetCredentialAsync(Core::SignInMode, std::stop_token) override
    {
        co_return std::make_shared<NoCredential>();
    }
    QCoro::Task<Core::SignInAccount> SignInAsync(std::stop_token) override { co_return Core::SignInAccount{}; }
    QCoro::Task<std::optional<Core::SignInAccount>> GetAccountAsync(std::stop_token) override
    {
        co_return Core::SignInAccount{QStringLiteral("ada@contoso.example"), QStringLiteral("t")};
    }
    bool SignOut() override { return false; }
};

// 500 vaults over six regions and many teams, as a large tenant lists them.
class ManyVaults final : public Core::IResourceGraphService
{
public:
    QCoro::Task<std::vector<nlohmann::json>> QueryAsync(QString, std::optional<QString>, std::stop_token) override
    {
        static const char *regions[] = {"westeurope", "northeurope", "eastus", "westus2", "uksouth", "australiaeast"};
        std::vector<nlohmann::json> rows;
        for (int i = 0; i < 500; ++i) {
            const std::string name =
                "kv-team" + std::to_string(i % 37) + "-" + (i % 3 ? "prod" : "dev") + "-" + std::to_string(i);
            rows.push_back({{"name", name},
                            {"vaultUri", "https://" + name + ".vault.azure.net/"},
                            {"location", regions[i % 6]},
                            {"id", "/subscriptions/s/resourceGroups/rg/providers/Microsoft.KeyVault/vaults/" + name}});
        }
        co_return rows;
    }
};

void FilterPerKeystroke(benchmark::State &state)
{
    QTemporaryDir data;
    SignedIn signIn;
    NoPhotos photos;
    NoDialogs dialogs;
    NoWindows windows;
    Desktop::SettingsStore settings(data.filePath(QStringLiteral("desktop.json")));
    Desktop::AccountViewModel account(signIn, settings, photos);
    auto graph = std::make_shared<ManyVaults>();
    KeyVault::Desktop::KeyVaultServices services(
        [graph](std::shared_ptr<Core::TokenCredential>) -> std::shared_ptr<Vault::IVaultService> {
            return std::make_shared<Vault::VaultService>(
                [](const QUrl &) -> std::unique_ptr<Vault::ISecretClient> {
                    throw Core::Error(std::string("no vault in the benchmark"));
                },
                graph);
        },
        [](std::shared_ptr<Core::TokenCredential>) { return std::shared_ptr<Core::WebAppService>(); }, account,
        settings, dialogs, [](const QString &) { return false; }, windows);
    KeyVault::Desktop::VaultListViewModel list(services);
    bool done = false;
    auto load = [](KeyVault::Desktop::VaultListViewModel *l, bool *d) -> QCoro::Task<void> {
        co_await l->LoadAsync();
        *d = true;
    }(&list, &done);
    while (!done)
        QCoreApplication::processEvents();
    if (list.Vaults().size() != 500) {
        state.SkipWithError("the list did not load");
        return;
    }

    // Typing "team3-prod" and deleting it again, one key at a time.
    const QString typed = QStringLiteral("team3-prod");
    std::vector<QString> steps;
    for (int i = 1; i <= typed.size(); ++i)
        steps.push_back(typed.left(i));
    for (int i = typed.size() - 1; i >= 0; --i)
        steps.push_back(typed.left(i));
    std::size_t next = 0;
    for (auto _ : state) {
        list.SetFilter(steps[next]);
        next = (next + 1) % steps.size();
        benchmark::DoNotOptimize(list.Summary());
    }
    state.SetLabel("500 vaults, one keystroke");
}

BENCHMARK(FilterPerKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
