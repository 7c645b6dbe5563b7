#include "AppsFixture.h"
#include "SpineFixture.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/KeyVaultActions.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/MainViewModel.h"

#include "Tarnwick.Desktop/ViewModels/AssistantMessageViewModel.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <functional>

using namespace Tarnwick;
using namespace Tarnwick::Testing;
using KeyVault::Desktop::KeyVaultActions;
using KeyVault::Desktop::KeyVaultServices;
using KeyVault::Desktop::MainViewModel;
using KeyVault::Desktop::VaultEditorViewModel;
using KeyVault::Desktop::VaultItemViewModel;

namespace {

class MainViewModelTest : public SpineTest
{
protected:
    void SetUp() override
    {
        main = std::make_unique<MainViewModel>(*services);
        SetVaults({{"alpha", "westeurope"}, {"beta", "eastus"}, {"gamma", "westus"}});
    }

    // Signs in through the account, as the sign-in panel does, and waits for the list.
    void SignInAndList()
    {
        signIn.account = Core::SignInAccount{QStringLiteral("ada@contoso.example"), QStringLiteral("tenant-a")};
        Await(main->StartAsync());
        ASSERT_TRUE(WaitUntil([&] { return !main->Vaults()->IsLoading() && main->Vaults()->Vaults().size() == 3; }));
    }

    VaultItemViewModel *Item(const QString &name) const
    {
        for (VaultItemViewModel *item : main->Vaults()->Vaults()) {
            if (item->Name() == name)
                return item;
        }
        return nullptr;
    }

    Vault::VaultInfo Info(const QString &name) const
    {
        return Vault::VaultInfo{name, ScriptedVaultGraph::UriOf(name), {}, {}, {}, {}, {}, {}};
    }

    // What the signed-in account sees on the screens that forget it: a comparison of alpha and
    // beta, secrets found, the Rules check's result and a question to the assistant.
    void ShowResults()
    {
        secrets->names[ScriptedVaultGraph::UriOf("alpha").toString()] = {"db-conn"};
        secrets->names[ScriptedVaultGraph::UriOf("beta").toString()] = {};
        KeyVault::Desktop::CompareViewModel *compare = main->Compare();
        compare->Choices()[0]->SetIsChecked(true);
        compare->Choices()[1]->SetIsChecked(true);
        Await(compare->CompareAsync());
        ASSERT_FALSE(compare->Rows().empty());
        main->Find()->SetText(QStringLiteral("db"));
        Await(main->Find()->SearchAsync());
        ASSERT_FALSE(main->Find()->Results().empty());
        Await(main->RulesCheck()->CheckAsync()); // no rules file: its error is the result on show
        ASSERT_TRUE(main->RulesCheck()->Error());
        main->Assistant()->Messages().Append(new Desktop::AssistantMessageViewModel(
            true, QStringLiteral("What differs in alpha?"), {}, main->Assistant()));
    }

    void ExpectResultsForgotten() const
    {
        KeyVault::Desktop::CompareViewModel *compare = main->Compare();
        EXPECT_TRUE(compare->Columns().isEmpty());
        EXPECT_TRUE(compare->Rows().empty());
        EXPECT_EQ(compare->Summary(), std::nullopt);
        EXPECT_TRUE(main->Find()->Results().empty());
        EXPECT_EQ(main->Find()->Summary(), std::nullopt);
        EXPECT_EQ(main->RulesCheck()->Error(), std::nullopt);
        EXPECT_TRUE(main->Assistant()->IsEmpty());
    }

    std::unique_ptr<MainViewModel> main;
};

TEST_F(MainViewModelTest, SigningInListsTheVaultsAndSigningOutHidesClearsAndClosesTheEditor)
{
    EXPECT_EQ(main->Vaults()->Vaults().size(), 0u);
    SignInAndList();
    main->Vaults()->SetSelected(Item("beta"));
    ASSERT_TRUE(main->HasEditor());
    QPointer<VaultEditorViewModel> editor = main->Editor();
    QSignalSpy hidden(services.get(), &KeyVaultServices::valuesHidden);

    Await(account->SignOutAsync());

    EXPECT_GE(hidden.count(), 1);
    EXPECT_EQ(main->Vaults()->Vaults().size(), 0u);
    EXPECT_EQ(main->Editor(), nullptr);
    EXPECT_FALSE(main->AddSecretCommand()->CanExecute());
}

TEST_F(MainViewModelTest, SelectingOpensOneEditorPerVaultAndKeepsItForTheSameAddress)
{
    SignInAndList();
    EXPECT_FALSE(main->ShowChangesCommand()->CanExecute());
    QSignalSpy hidden(services.get(), &KeyVaultServices::valuesHidden);

    main->Vaults()->SetSelected(Item("alpha"));
    VaultEditorViewModel *first = main->Editor();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->VaultName(), "alpha");
    EXPECT_TRUE(main->ShowChangesCommand()->CanExecute());
    EXPECT_TRUE(main->ShowDeletedCommand()->CanExecute());
    EXPECT_TRUE(main->AddSecretCommand()->CanExecute());

    // A reload makes new items; the same vault stays open in the same editor.
    Await(main->Vaults()->LoadAsync());
    EXPECT_EQ(main->Editor(), first);
    main->Vaults()->SetSelected(Item("alpha"));
    EXPECT_EQ(main->Editor(), first);
    const int hiddenBefore = hidden.count();

    // Another vault: the old editor forgets its values and every history window is told.
    QPointer<VaultEditorViewModel> old(first);
    first->SetShowValues(true);
    main->Vaults()->SetSelected(Item("gamma"));
    EXPECT_FALSE(old->ShowValues());
    EXPECT_EQ(hidden.count(), hiddenBefore + 1);
    ASSERT_NE(main->Editor(), nullptr);
    EXPECT_EQ(main->Editor()->VaultName(), "gamma");

    // Filtering it away closes the editor.
    main->Vaults()->SetFilter("west europe");
    EXPECT_EQ(main->Editor(), nullptr);
}

// The list's count follows the open editor's own reads, as after an add or a recovery.
TEST_F(MainViewModelTest, TheVaultsCountFollowsTheEditor)
{
    secrets->names[ScriptedVaultGraph::UriOf("beta").toString()] = {"a", "b"};
    SignInAndList();
    ASSERT_TRUE(
        WaitUntil([&] { return Item("beta")->Description() == QString::fromUtf8("East US \u00b7 2 secrets"); }));
    main->Vaults()->SetSelected(Item("beta"));
    ASSERT_TRUE(main->HasEditor());
    ASSERT_TRUE(WaitUntil([&] { return !main->Editor()->IsLoading(); }));

    secrets->names[ScriptedVaultGraph::UriOf("beta").toString()].push_back("c");
    Await(main->Editor()->LoadAsync());
    EXPECT_EQ(Item("beta")->Description(), QString::fromUtf8("East US \u00b7 3 secrets"));
    EXPECT_EQ(Item("alpha")->Description(), QString::fromUtf8("West Europe \u00b7 0 secrets"));
}

// A copy or sync that wrote to other vaults has those vaults counted again, and only those.
TEST_F(MainViewModelTest, TheVaultsCountFollowsCopiesIntoOtherVaults)
{
    secrets->names[ScriptedVaultGraph::UriOf("beta").toString()] = {"a", "b"};
    SignInAndList();
    ASSERT_TRUE(
        WaitUntil([&] { return Item("beta")->Description() == QString::fromUtf8("East US \u00b7 2 secrets"); }));
    for (const char *vault : {"alpha", "beta", "gamma"})
        secrets->names[ScriptedVaultGraph::UriOf(vault).toString()].push_back("c");
    const int listings = secrets->listings;

    const auto write = [](const char *vault, Vault::SecretWriteOutcome outcome) {
        return Vault::SecretWriteResult{{vault, ScriptedVaultGraph::UriOf(vault)}, outcome, std::nullopt, std::nullopt};
    };
    services->NoteWrites({write("beta", Vault::SecretWriteOutcome::Written),
                          write("alpha", Vault::SecretWriteOutcome::AlreadySame),
                          write("gamma", Vault::SecretWriteOutcome::Written)});
    ASSERT_TRUE(
        WaitUntil([&] { return Item("gamma")->Description() == QString::fromUtf8("West US \u00b7 1 secret"); }));
    EXPECT_EQ(Item("beta")->Description(), QString::fromUtf8("East US \u00b7 3 secrets"));
    EXPECT_EQ(Item("alpha")->Description(), QString::fromUtf8("West Europe \u00b7 0 secrets"));
    EXPECT_EQ(secrets->listings, listings + 2);

    // Signed out meanwhile: the count has nowhere to go.
    services->NoteWrites({write("beta", Vault::SecretWriteOutcome::Written)});
    Await(account->SignOutAsync());
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->Vaults()->Vaults().empty());
}

TEST_F(MainViewModelTest, OpenInEditor)
{
    SignInAndList();
    main->SetSelectedTab(MainViewModel::CompareTab);
    main->Vaults()->SetFilter("east");

    // Not listed: the tab and the cleared filter only.
    main->OpenInEditor(Info("missing"), "db");
    EXPECT_EQ(main->SelectedTab(), MainViewModel::VaultsTab);
    EXPECT_EQ(main->Vaults()->Filter(), "");
    EXPECT_EQ(main->Editor(), nullptr);

    main->OpenInEditor(Info("beta"), "db-");
    ASSERT_NE(main->Editor(), nullptr);
    VaultEditorViewModel *editor = main->Editor();
    EXPECT_EQ(editor->VaultName(), "beta");
    EXPECT_EQ(editor->Filter(), "db-");

    // Already open: only the filter changes.
    main->OpenInEditor(Info("beta"), "api");
    EXPECT_EQ(main->Editor(), editor);
    EXPECT_EQ(editor->Filter(), "api");
}

TEST_F(MainViewModelTest, RefreshCurrentReloadsTheVaultListOnlyWhenSignedInAndNoEditorIsOpen)
{
    Await(main->RefreshCurrentAsync());
    EXPECT_TRUE(graph->tenants.empty());

    SignInAndList();
    const auto queries = graph->tenants.size();
    main->Vaults()->SetSelected(Item("alpha"));
    Await(main->RefreshCurrentAsync());
    EXPECT_EQ(graph->tenants.size(), queries);

    main->SetSelectedTab(MainViewModel::FindTab);
    Await(main->RefreshCurrentAsync());
    EXPECT_EQ(graph->tenants.size(), queries + 1);
}

TEST_F(MainViewModelTest, SavedSettingsReadTheAccountAgainAndReloadForTheNewTenant)
{
    SignInAndList();
    auto changed = settings->Current();
    changed.TenantId = QStringLiteral("tenant-b");
    settings->Save(changed);
    ASSERT_TRUE(WaitUntil([&] { return graph->tenants.back() == std::optional<QString>("tenant-b"); }));
    EXPECT_EQ(services->TenantId(), std::optional<QString>("tenant-b"));
}

TEST_F(MainViewModelTest, TheAppsTabLoadsOnItsFirstVisitReloadsOnF5AndEmptiesOnSignOutAndSettings)
{
    KeyVault::Desktop::AppsViewModel *appsTab = main->Apps();
    apps->graph->rows = {AppsWorld::Row({QStringLiteral("shop")})};

    // Signed out, a visit loads nothing.
    main->SetSelectedTab(MainViewModel::AppsTab);
    Pump();
    EXPECT_TRUE(apps->graph->tenants.empty());
    main->SetSelectedTab(MainViewModel::VaultsTab);

    SignInAndList();
    main->SetSelectedTab(MainViewModel::AppsTab);
    ASSERT_TRUE(WaitUntil([&] { return appsTab->IsLoaded(); }));
    EXPECT_EQ(appsTab->Apps().size(), 1u);

    // Once loaded, a visit does not reload; F5 on the tab does, and leaves the vaults alone.
    main->SetSelectedTab(MainViewModel::FindTab);
    main->SetSelectedTab(MainViewModel::AppsTab);
    Pump();
    EXPECT_EQ(apps->graph->tenants.size(), 1u);
    const auto vaultQueries = graph->tenants.size();
    Await(main->RefreshCurrentAsync());
    EXPECT_EQ(apps->graph->tenants.size(), 2u);
    EXPECT_EQ(graph->tenants.size(), vaultQueries);

    // A saved setting empties the tab; the next visit loads it for the new tenant.
    auto changed = settings->Current();
    changed.TenantId = QStringLiteral("tenant-b");
    settings->Save(changed);
    ASSERT_TRUE(WaitUntil([&] { return !appsTab->IsLoaded() && appsTab->Apps().empty(); }));
    main->SetSelectedTab(MainViewModel::VaultsTab);
    main->SetSelectedTab(MainViewModel::AppsTab);
    ASSERT_TRUE(WaitUntil([&] { return appsTab->IsLoaded(); }));
    EXPECT_EQ(apps->graph->tenants.back(), std::optional<QString>("tenant-b"));

    Await(account->SignOutAsync());
    EXPECT_TRUE(appsTab->Apps().empty());
    EXPECT_FALSE(appsTab->IsLoaded());

    // Signing in again with the tab on show loads it: no "0 apps" until F5. So does a saved
    // setting that signs the account in.
    SignInAndList();
    ASSERT_TRUE(WaitUntil([&] { return appsTab->IsLoaded(); }));
    EXPECT_EQ(appsTab->Apps().size(), 1u);
    Await(account->SignOutAsync());
    signIn.account = Core::SignInAccount{QStringLiteral("ada@contoso.example"), QStringLiteral("tenant-a")};
    changed.TenantId = QStringLiteral("tenant-c");
    settings->Save(changed);
    ASSERT_TRUE(WaitUntil([&] { return account->IsSignedIn() && appsTab->IsLoaded(); }));
    EXPECT_EQ(apps->graph->tenants.back(), std::optional<QString>("tenant-c"));
}

TEST_F(MainViewModelTest, AFailedFirstRefreshBecomesTheAccountsError)
{
    signIn.refreshFailure = QStringLiteral("The secure store cannot be reached.");
    Await(main->StartAsync());
    EXPECT_EQ(account->Error(), std::optional<QString>("The secure store cannot be reached."));
    EXPECT_FALSE(account->IsSignedIn());
}

TEST_F(MainViewModelTest, HideValuesReachesTheEditorAndTheHub)
{
    main->HideValues(); // nothing open, nobody listening: nothing happens
    SignInAndList();
    main->Vaults()->SetSelected(Item("alpha"));
    QSignalSpy hidden(services.get(), &KeyVaultServices::valuesHidden);
    main->Editor()->SetShowValues(true);
    main->HideValues();
    EXPECT_FALSE(main->Editor()->ShowValues());
    EXPECT_EQ(hidden.count(), 1);
}

TEST_F(MainViewModelTest, AssistantContextDescribesTheOpenVaultWithoutSecrets)
{
    auto context = main->AssistantContext();
    EXPECT_EQ(context.Tool, std::optional<QString>("Tarnwick Key Vault"));
    EXPECT_EQ(context.Platform, std::optional<QString>("Azure Key Vault"));
    EXPECT_EQ(context.Dialect, std::optional<QString>("Azure CLI"));
    EXPECT_FALSE(context.SignedInAs);
    EXPECT_FALSE(context.Selection);
    EXPECT_FALSE(context.Rules);

    SignInAndList();
    main->OpenInEditor(Info("alpha"), "  db conn ");
    context = main->AssistantContext();
    EXPECT_EQ(context.SignedInAs, std::optional<QString>("ada@contoso.example"));
    EXPECT_EQ(context.Selection, std::optional<QString>("vault alpha, filtered to db conn"));
    main->Editor()->SetFilter("   ");
    EXPECT_EQ(main->AssistantContext().Selection, std::optional<QString>("vault alpha"));
    // With the Compare tab on show but nothing compared, the open vault is described.
    main->SetSelectedTab(MainViewModel::CompareTab);
    EXPECT_EQ(main->AssistantContext().Selection, std::optional<QString>("vault alpha"));
    EXPECT_FALSE(main->AssistantContext().Server);
    EXPECT_FALSE(main->AssistantContext().Output);
}

TEST_F(MainViewModelTest, TheCompareTabTakesEachVaultListAndDescribesItsComparison)
{
    KeyVault::Desktop::CompareViewModel *compare = main->Compare();
    EXPECT_TRUE(compare->Choices().empty());
    SignInAndList();
    ASSERT_EQ(compare->Choices().size(), 3u);
    compare->Choices()[0]->SetIsChecked(true); // alpha
    compare->Choices()[1]->SetIsChecked(true); // beta
    secrets->names[ScriptedVaultGraph::UriOf("alpha").toString()] = {"db-conn", "api-key"};
    secrets->names[ScriptedVaultGraph::UriOf("beta").toString()] = {"api-key"};

    // A reload keeps the ticks.
    Await(main->Vaults()->LoadAsync());
    ASSERT_EQ(compare->Choices().size(), 3u);
    EXPECT_TRUE(compare->Choices()[0]->IsChecked());
    EXPECT_FALSE(compare->Choices()[2]->IsChecked());

    Await(compare->CompareAsync());
    ASSERT_EQ(compare->Columns(), QStringList({"alpha", "beta"}));
    main->OpenInEditor(Info("gamma"), QString());
    // The Vaults tab on show: the open vault is the selection; the drift is described anyway.
    auto context = main->AssistantContext();
    EXPECT_EQ(context.Selection, std::optional<QString>("vault gamma"));
    EXPECT_EQ(context.Differences, std::optional<QString>("db-conn: alpha yes, beta -"));
    main->SetSelectedTab(MainViewModel::CompareTab);
    compare->SetShowAll(true);
    context = main->AssistantContext();
    EXPECT_EQ(context.Selection, std::optional<QString>("comparing alpha, beta"));
    EXPECT_EQ(context.Differences, std::optional<QString>("api-key: alpha yes, beta yes\ndb-conn: alpha yes, beta -"));
    compare->SetFilter(QStringLiteral("nothing"));
    EXPECT_FALSE(main->AssistantContext().Differences);

    // Signed out: the tick list and the result empty.
    Await(account->SignOutAsync());
    EXPECT_TRUE(compare->Choices().empty());
    EXPECT_TRUE(compare->Columns().isEmpty());
}

// Whoever signs in next sees nothing of the last account's vaults, and neither does the assistant.
TEST_F(MainViewModelTest, SigningOutForgetsEveryResultAndTheConversation)
{
    SignInAndList();
    ASSERT_NO_FATAL_FAILURE(ShowResults());
    main->SetSelectedTab(MainViewModel::CompareTab);
    ASSERT_TRUE(main->AssistantContext().Differences);

    Await(account->SignOutAsync());
    ExpectResultsForgotten();

    signIn.account = Core::SignInAccount{QStringLiteral("bob@fabrikam.example"), QStringLiteral("tenant-b")};
    Await(main->StartAsync());
    ASSERT_TRUE(WaitUntil([&] { return !main->Vaults()->IsLoading(); }));
    const auto context = main->AssistantContext();
    EXPECT_EQ(context.SignedInAs, std::optional<QString>("bob@fabrikam.example"));
    EXPECT_EQ(context.Selection, std::nullopt);
    EXPECT_EQ(context.Objects, std::nullopt);
    EXPECT_EQ(context.Differences, std::nullopt);
}

// Saved settings that put another account in place of the last (az login, another tenant, or a
// saved sign-in that now names another user) forget as a sign-out does, before the new account's
// vaults load; a load of the last account still under way lands nothing. A save that finds the
// same account again forgets nothing.
TEST_F(MainViewModelTest, SavedSettingsThatSwitchTheAccountForgetAsASignOutDoes)
{
    struct Case
    {
        const char *what;
        std::function<void(Desktop::DesktopSettings &, StubSignIn &)> change;
        bool forgets;
    };
    const std::vector<Case> cases = {
        {"az login", [](Desktop::DesktopSettings &s, StubSignIn &) { s.UseAzureCli = true; }, true},
        {"another tenant", [](Desktop::DesktopSettings &s, StubSignIn &) { s.TenantId = QStringLiteral("tenant-b"); },
         true},
        {"another user",
         [](Desktop::DesktopSettings &, StubSignIn &stub) {
             stub.account = Core::SignInAccount{QStringLiteral("bob@fabrikam.example"), QStringLiteral("tenant-a")};
         },
         true},
        {"only the theme", [](Desktop::DesktopSettings &s, StubSignIn &) { s.Theme = Desktop::ThemeChoice::Dark; },
         false},
    };
    KeyVault::Desktop::CompareViewModel *compare = main->Compare();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Back to the first account through the settings, as the switch itself goes.
        SetVaults({{"alpha", "westeurope"}, {"beta", "eastus"}, {"gamma", "westus"}});
        signIn.account = Core::SignInAccount{QStringLiteral("ada@contoso.example"), QStringLiteral("tenant-a")};
        settings->Save({});
        ASSERT_TRUE(WaitUntil([&] {
            return account->IsSignedIn() && !main->Vaults()->IsLoading() && main->Vaults()->Vaults().size() == 3;
        }));
        ASSERT_NO_FATAL_FAILURE(ShowResults());
        main->Vaults()->SetSelected(Item("alpha"));
        VaultEditorViewModel *editor = main->Editor();
        ASSERT_NE(editor, nullptr);
        editor->SetShowValues(true);
        QSignalSpy hidden(services.get(), &KeyVaultServices::valuesHidden);

        const int held = graph->HeldCount();
        graph->Hold();
        QCoro::Task<void> lastAccountsLoad = main->Vaults()->LoadAsync();
        ASSERT_TRUE(WaitUntil([&] { return graph->HeldCount() == held + 1; }));
        SetVaults({{"alpha", "westeurope"}, {"beta", "eastus"}, {"gamma", "westus"}, {"delta", "westus"}});
        auto changed = settings->Current();
        c.change(changed, signIn);
        settings->Save(changed);
        ASSERT_TRUE(WaitUntil([&] { return !main->Vaults()->IsLoading() && main->Vaults()->Vaults().size() == 4; }));
        graph->Release(held);
        Await(std::move(lastAccountsLoad));
        EXPECT_EQ(main->Vaults()->Vaults().size(), 4u);
        EXPECT_TRUE(account->IsSignedIn());

        if (c.forgets) {
            EXPECT_GE(hidden.count(), 1);
            EXPECT_EQ(main->Editor(), nullptr);
            ExpectResultsForgotten();
        } else {
            EXPECT_EQ(hidden.count(), 0);
            EXPECT_EQ(main->Editor(), editor);
            EXPECT_TRUE(editor->ShowValues());
            EXPECT_EQ(compare->Columns(), QStringList({"alpha", "beta"}));
            EXPECT_FALSE(compare->Rows().empty());
            EXPECT_FALSE(main->Find()->Results().empty());
            EXPECT_TRUE(main->RulesCheck()->Error());
            EXPECT_FALSE(main->Assistant()->IsEmpty());
        }
    }
}

TEST_F(MainViewModelTest, RulesTextNamesTheFileAndCutsLongRules)
{
    QDir().mkpath(DataFolder());
    const QString path = QDir(DataFolder()).filePath(QStringLiteral("tarnwick.json"));
    auto current = settings->Current();
    current.RulesFile = path;
    settings->SetCurrent(current);
    EXPECT_FALSE(KeyVaultActions::RulesText(*services)); // not there

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\n  {\"vault\": {}}  \n");
    file.close();
    EXPECT_EQ(KeyVaultActions::RulesText(*services), std::optional<QString>("From tarnwick.json:\n{\"vault\": {}}"));

    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(5000, 'x'));
    file.close();
    const auto cut = KeyVaultActions::RulesText(*services);
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->endsWith(QStringLiteral("x\n(cut here)"))) << cut->right(40).toStdString();
    EXPECT_EQ(cut->size(),
              QStringLiteral("From tarnwick.json:\n").size() + 4000 + QStringLiteral("\n(cut here)").size());
}

} // namespace

TEST_F(MainViewModelTest, FindAndRulesCheckFollowTheVaultListAndOpenInTheEditor)
{
    EXPECT_TRUE(main->RulesCheck()->Choices().empty());
    SignInAndList();
    ASSERT_EQ(main->RulesCheck()->Choices().size(), 3u);
    main->RulesCheck()->Choices()[1]->SetIsChecked(true);
    Await(main->Vaults()->LoadAsync());
    ASSERT_EQ(main->RulesCheck()->Choices().size(), 3u);
    EXPECT_TRUE(main->RulesCheck()->Choices()[1]->IsChecked());

    // Find searches the vault list as it is now and opens a match in the editor.
    secrets->names[ScriptedVaultGraph::UriOf(QStringLiteral("beta")).toString()] = {QStringLiteral("Db--Main"),
                                                                                    QStringLiteral("Other")};
    main->Find()->SetText(QStringLiteral("db:main"));
    Await(main->Find()->SearchAsync());
    ASSERT_EQ(main->Find()->Results().size(), 1u) << main->Find()->Error().value_or(QString()).toStdString();
    main->SetSelectedTab(MainViewModel::FindTab);
    main->Find()->Results()[0]->OpenCommand()->Execute();
    EXPECT_EQ(main->SelectedTab(), MainViewModel::VaultsTab);
    ASSERT_NE(main->Editor(), nullptr);
    EXPECT_EQ(main->Editor()->VaultName(), "beta");
    EXPECT_EQ(main->Editor()->Filter(), "Db--Main");

    Await(account->SignOutAsync());
    EXPECT_TRUE(main->RulesCheck()->Choices().empty());
}
