#include "DialogsFixture.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/CopyToVaultsViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/DeletedSecretsViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/HistoryViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/RecentChangesViewModel.h"

#include "Tarnwick.Core/Errors.h"

namespace Tarnwick::Testing {

namespace {

using Desktop::ScreenViewModel;

class LoadCancellationTest : public DialogsTest
{
};

// A load the user cancelled (a closed window, a sign-out) shows nothing and ends busy, on every
// screen alike.
TEST_F(LoadCancellationTest, ACancelledLoadEndsSilently)
{
    struct Case
    {
        const char *screen;
        std::function<std::unique_ptr<ScreenViewModel>(LoadCancellationTest &)> make;
        std::function<QCoro::Task<void>(ScreenViewModel &)> load;
    };
    using namespace KeyVault::Desktop;
    const std::vector<Case> cases = {
        {"deleted secrets",
         [](LoadCancellationTest &t) -> std::unique_ptr<ScreenViewModel> {
             t.vault->deletedLists.push_back(
                 []() -> std::vector<Vault::DeletedSecretInfo> { throw Core::OperationCanceled(); });
             return std::make_unique<DeletedSecretsViewModel>(TestVault(), *t.services, [] {});
         },
         [](ScreenViewModel &m) { return static_cast<DeletedSecretsViewModel &>(m).LoadAsync(); }},
        {"recent changes",
         [](LoadCancellationTest &t) -> std::unique_ptr<ScreenViewModel> {
             t.vault->changes.push_back([]() -> Vault::VaultChanges { throw Core::OperationCanceled(); });
             return std::make_unique<RecentChangesViewModel>(TestVault(), *t.services);
         },
         [](ScreenViewModel &m) { return static_cast<RecentChangesViewModel &>(m).LoadAsync(); }},
        {"history",
         [](LoadCancellationTest &t) -> std::unique_ptr<ScreenViewModel> {
             t.vault->histories.push_back([]() -> Vault::SecretHistory { throw Core::OperationCanceled(); });
             return std::make_unique<HistoryViewModel>(TestVault(), QStringLiteral("ApiBaseUrl"), *t.services, [] {});
         },
         [](ScreenViewModel &m) { return static_cast<HistoryViewModel &>(m).LoadAsync(); }},
        {"copy to vaults",
         [](LoadCancellationTest &t) -> std::unique_ptr<ScreenViewModel> {
             t.vault->states.push_back([]() -> Vault::ValueDriftReport { throw Core::OperationCanceled(); });
             const std::vector<Vault::VaultInfo> vaults{Listed(QStringLiteral("kv-two"))};
             return std::make_unique<CopyToVaultsViewModel>(TestVault(), QStringLiteral("ApiBaseUrl"), vaults,
                                                            *t.services);
         },
         [](ScreenViewModel &m) { return static_cast<CopyToVaultsViewModel &>(m).LoadAsync(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen);
        std::unique_ptr<ScreenViewModel> model = c.make(*this);
        Await(c.load(*model));
        EXPECT_EQ(model->Error(), std::nullopt);
        EXPECT_FALSE(model->IsBusy());
    }
}

} // namespace

} // namespace Tarnwick::Testing
