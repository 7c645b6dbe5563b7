#include "MainWindowFixture.h"

#include "support/TestEnvironment.h"
#include "support/ViewHost.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/CopyToVaultsViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/MainViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/RecentChangesViewModel.h"

#include "Tarnwick.Desktop/Settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Tarnwick;
using namespace Tarnwick::Testing;
using KeyVault::Desktop::CopyToVaultsViewModel;
using KeyVault::Desktop::FindRowViewModel;
using KeyVault::Desktop::MainViewModel;
using KeyVault::Desktop::RecentChangesViewModel;
using KeyVault::Desktop::SecretRowViewModel;

namespace {

// The screens that work across vaults, driven through the main window over the fake vaults.
class MultiVaultEndToEndTest : public MainWindowTest
{
public:
    MainViewModel &Main() const { return app->Main(); }

    void TriggerMenu(const QString &action)
    {
        QObject *item = FindObject(action);
        ASSERT_NE(item, nullptr) << action.toStdString();
        QMetaObject::invokeMethod(item, "trigger");
        Pump();
    }

    // Opens the vault in the editor and waits for its rows.
    SecretRowViewModel *OpenRow(const QString &vault, const QString &secret)
    {
        for (auto *item : Main().Vaults()->Vaults()) {
            if (item->Name() == vault)
                Main().Vaults()->SetSelected(item);
        }
        EXPECT_TRUE(WaitUntil([&] { return Main().Editor() && !Main().Editor()->Secrets().empty(); }));
        if (!Main().Editor())
            return nullptr;
        for (SecretRowViewModel *row : Main().Editor()->Secrets()) {
            if (row->Name() == secret)
                return row;
        }
        ADD_FAILURE() << "no row " << secret.toStdString();
        return nullptr;
    }

    // The vault's line on the vault list, which holds its secret count.
    QString Description(const QString &vault)
    {
        for (const auto *item : Main().Vaults()->Vaults()) {
            if (item->Name() == vault)
                return item->Description();
        }
        return QString();
    }

    // Opens Copy to other vaults for the row and waits for its letters.
    CopyToVaultsViewModel *OpenCopy(SecretRowViewModel *row, QQuickWindow *&dialog)
    {
        row->CopyToVaultsCommand()->Execute();
        EXPECT_TRUE(WaitUntil([&] { return (dialog = Showing(QStringLiteral("Copy to other vaults"))) != nullptr; }));
        if (!dialog || !QTest::qWaitForWindowExposed(dialog))
            return nullptr;
        auto *model = qvariant_cast<CopyToVaultsViewModel *>(dialog->property("viewModel"));
        EXPECT_NE(model, nullptr);
        EXPECT_TRUE(model && WaitUntil([&] { return !model->IsBusy(); }));
        // The list makes a row for each target once the dialog has shown and laid out.
        EXPECT_TRUE(model && WaitForLayout(*dialog, [&] {
                        return AllIn(dialog, QStringLiteral("targetCheck")).size() ==
                               qsizetype(model->Targets().size());
                    }));
        return model;
    }
};

TEST_F(MultiVaultEndToEndTest, FindsANameAcrossTheVaultsAndCopiesItsValue)
{
    Start();
    SignInThroughThePanel();
    TriggerMenu(QStringLiteral("findAction"));
    EXPECT_EQ(Main().SelectedTab(), MainViewModel::FindTab);
    ASSERT_TRUE(WaitUntil(
        [&] { return Window()->activeFocusItem() && Window()->activeFocusItem()->objectName() == "FindText"; }));

    Type(QStringLiteral("SECRET-1"));
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return Main().Find()->Summary().has_value() && !Main().Find()->IsSearching(); }));
    Pump();
    // kv-legacy refuses the listing; secret-1 is everywhere else, and secret-10 to 12 in prod.
    EXPECT_EQ(TextOf(QStringLiteral("summaryText")), "7 matches in 4 vaults.");
    EXPECT_EQ(TextOf(QStringLiteral("problemsText")),
              "Not searched, because they could not be listed: kv-legacy. Hover for why.");

    const auto &results = Main().Find()->Results();
    int dev = -1;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i]->VaultName() == "kv-payments-dev" && results[i]->SecretName() == "secret-1")
            dev = static_cast<int>(i);
    }
    ASSERT_GE(dev, 0);
    QList<QQuickItem *> copies;
    ASSERT_TRUE(WaitUntil([&] { return (copies = AllIn(Window(), QStringLiteral("copyButton"))).size() == 7; }));
    Click(copies[dev]);
    ASSERT_TRUE(WaitUntil([&] { return Main().Find()->Status().has_value(); }));
    EXPECT_EQ(azure->Clipboard().back(), "value-1");
    EXPECT_EQ(*Main().Find()->Status(), "Copied secret-1 from kv-payments-dev. It is kept out of clipboard history.");
    SaveScreenshots(QStringLiteral("main-window-find"));

    // Ctrl+F on the Find tab goes back to its search box (the Copy button took the focus).
    ASSERT_NE(Window()->activeFocusItem()->objectName(), "FindText");
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil(
        [&] { return Window()->activeFocusItem() && Window()->activeFocusItem()->objectName() == "FindText"; }));

    // Open goes to that vault in the editor, filtered to the name.
    Click(AllIn(Window(), QStringLiteral("openButton"))[dev]);
    ASSERT_TRUE(WaitUntil([&] { return Main().Editor() != nullptr; }));
    EXPECT_EQ(Main().SelectedTab(), MainViewModel::VaultsTab);
    EXPECT_EQ(Main().Editor()->VaultName(), "kv-payments-dev");
    EXPECT_EQ(Main().Editor()->Filter(), "secret-1");
}

TEST_F(MultiVaultEndToEndTest, ChecksTheTickedVaultsAgainstARulesFileWithProblems)
{
    Start();
    SignInThroughThePanel();
    const QString path = UseRulesFile(R"({"vault": {"secrets": {
            "secret-5": {"required": true},
            "secret-2": {"allowed": ["not-this"]},
            "secret-1": {"pattern": "^value-[0-9]+$"}
        }}})");

    Click(Find(QStringLiteral("tab:Rules check")));
    ASSERT_EQ(Main().SelectedTab(), MainViewModel::RulesCheckTab);
    EXPECT_EQ(TextOf(QStringLiteral("rulesFileText")), path);
    QQuickItem *dev = nullptr;
    ASSERT_TRUE(
        WaitUntil([&] { return (dev = ShownIn(Window(), QStringLiteral("choice:kv-payments-dev"))) != nullptr; }));
    Click(dev);
    Click(ShownIn(Window(), QStringLiteral("choice:KV-Identity")));
    Click(ShownIn(Window(), QStringLiteral("checkButton")));
    ASSERT_TRUE(
        WaitUntil([&] { return Main().RulesCheck()->Summary().has_value() && !Main().RulesCheck()->IsChecking(); }));
    Pump();
    EXPECT_EQ(Main().RulesCheck()->Error(), std::nullopt);
    // KV-Identity lacks secret-5; kv-payments-dev's secret-2 is not allowed. secret-1 passes in both.
    EXPECT_EQ(*Main().RulesCheck()->Summary(), "2 problems in 2 vaults. 3 values checked.");
    const auto &problems = Main().RulesCheck()->Problems();
    ASSERT_EQ(problems.size(), 2u);
    // In the order of the ticked vaults, which is the list's.
    EXPECT_EQ(problems[0]->VaultName(), "KV-Identity");
    EXPECT_EQ(problems[0]->SecretName(), "secret-5");
    EXPECT_EQ(problems[1]->VaultName(), "kv-payments-dev");
    EXPECT_EQ(problems[1]->SecretName(), "secret-2");
    for (const auto *problem : problems)
        EXPECT_FALSE(problem->Message().contains(QStringLiteral("value-2")));
    SaveScreenshots(QStringLiteral("main-window-rules-check"));
}

TEST_F(MultiVaultEndToEndTest, CopiesASecretToTwoOtherVaultsFromTheEditorAndTheLettersAgree)
{
    Start();
    SignInThroughThePanel();
    SecretRowViewModel *row = OpenRow(QStringLiteral("kv-payments-prod"), QStringLiteral("secret-9"));
    ASSERT_NE(row, nullptr);
    QQuickWindow *dialog = nullptr;
    CopyToVaultsViewModel *model = OpenCopy(row, dialog);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->SourceState(), "A");
    QStringList names;
    QStringList letters;
    for (const auto *target : model->Targets()) {
        names << target->Name();
        letters << target->State();
    }
    // Every other listed vault, by name; none holds the secret yet.
    EXPECT_EQ(names, (QStringList{"kv-analytics", "KV-Identity", "kv-legacy", "kv-payments-dev"}));
    EXPECT_EQ(letters, (QStringList{"-", "-", "-", "-"}));

    const QList<QQuickItem *> checks = AllIn(dialog, QStringLiteral("targetCheck"));
    ASSERT_EQ(checks.size(), 4);
    Click(checks[0]);
    Click(checks[3]);
    Click(In(dialog, QStringLiteral("copyButton")));
    Confirm(true);
    ASSERT_TRUE(WaitUntil([&] { return model->Status().has_value() && !model->IsBusy(); }));
    EXPECT_EQ(*model->Status(), "Copied secret-9 to 2 vaults, 0 already the same, 0 failed.");
    letters.clear();
    for (const auto *target : model->Targets())
        letters << target->State();
    EXPECT_EQ(letters, (QStringList{"A", "-", "-", "A"}));
    EXPECT_EQ(model->Targets()[0]->Result(), "copied");
    EXPECT_EQ(azure->vaults[3]->CurrentValue("secret-9"), "value-9"); // kv-analytics
    EXPECT_EQ(azure->vaults[1]->CurrentValue("secret-9"), "value-9"); // kv-payments-dev
    // Each vault that gained the secret counts it on the vault list.
    EXPECT_TRUE(WaitUntil([&] {
        return Description(QStringLiteral("kv-analytics")).endsWith(QStringLiteral(" 9 secrets"));
    })) << Description(QStringLiteral("kv-analytics")).toStdString();
    EXPECT_TRUE(Description(QStringLiteral("kv-payments-dev")).endsWith(QStringLiteral(" 7 secrets")));
    EXPECT_TRUE(Description(QStringLiteral("KV-Identity")).endsWith(QStringLiteral(" 1 secret")));

    // The question had the focus; back in the dialog, Escape closes it.
    dialog->requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return Showing(QStringLiteral("Copy to other vaults")) == nullptr; }));
}

// A vault whose secret of that name belongs to a certificate is shown as one the copy cannot
// write, with the reason, and cannot be ticked; its private key stays as it was.
TEST_F(MultiVaultEndToEndTest, TheCopyDialogNeverWritesOverACertificatesSecret)
{
    Start();
    // The harness's own: tls-cert is a certificate's in kv-payments-prod, a plain secret in kv-payments-dev.
    FakeKeyVault &prod = *azure->vaults[0];
    SignInThroughThePanel();
    SecretRowViewModel *row = OpenRow(QStringLiteral("kv-payments-dev"), QStringLiteral("tls-cert"));
    ASSERT_NE(row, nullptr);
    QQuickWindow *dialog = nullptr;
    CopyToVaultsViewModel *model = OpenCopy(row, dialog);
    ASSERT_NE(model, nullptr);

    QStringList letters;
    for (const auto *target : model->Targets())
        letters << target->State();
    EXPECT_EQ(letters, (QStringList{"-", "-", "-", "cert"}));
    const QString reason = "tls-cert belongs to a certificate in kv-payments-prod; it is not written over.";
    EXPECT_EQ(model->Targets()[3]->Result(), reason);
    EXPECT_EQ(AllIn(dialog, QStringLiteral("resultText"))[3]->property("text").toString(), reason);
    const QList<QQuickItem *> checks = AllIn(dialog, QStringLiteral("targetCheck"));
    ASSERT_EQ(checks.size(), 4);
    EXPECT_FALSE(checks[3]->isEnabled());
    Click(checks[3]);
    EXPECT_FALSE(model->Targets()[3]->IsChecked());

    Click(checks[1]); // KV-Identity
    Click(In(dialog, QStringLiteral("copyButton")));
    Confirm(true);
    ASSERT_TRUE(WaitUntil([&] { return model->Status().has_value() && !model->IsBusy(); }));
    EXPECT_EQ(*model->Status(), "Copied tls-cert to 1 vault, 0 already the same, 0 failed.");
    EXPECT_EQ(prod.CurrentValue("tls-cert"), std::optional<std::string>("private-key"));
    EXPECT_EQ(prod.Versions("tls-cert").size(), 1u);
    EXPECT_EQ(azure->vaults[2]->CurrentValue("tls-cert"), std::optional<std::string>("plain-value"));
    dialog->close();
}

TEST_F(MultiVaultEndToEndTest, RecentChangesListsTheAuditLogsOfTheOpenVault)
{
    Start();
    SignInThroughThePanel();
    ASSERT_NE(OpenRow(QStringLiteral("kv-payments-prod"), QStringLiteral("secret-1")), nullptr);
    TriggerMenu(QStringLiteral("showChangesAction"));

    QQuickWindow *window = nullptr;
    ASSERT_TRUE(
        WaitUntil([&] { return (window = Showing(QStringLiteral("Recent changes: kv-payments-prod"))) != nullptr; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto *model = qvariant_cast<RecentChangesViewModel *>(window->property("viewModel"));
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return model->Summary().has_value() && !model->IsLoading(); }));
    EXPECT_EQ(model->Error(), std::nullopt);
    EXPECT_EQ(*model->Summary(), "4 of 4 changes in the last 7 days.");
    ASSERT_EQ(model->Changes().size(), 4u);
    EXPECT_EQ(model->Changes()[0]->SecretName(), "secret-1");
    EXPECT_EQ(model->Changes()[0]->Change(), "value set");
    EXPECT_EQ(model->Changes()[1]->Who(), "deploy-pipeline");
    EXPECT_EQ(model->Changes()[3]->Who(), "unknown");
    EXPECT_EQ(model->Changes()[3]->Change(), "recovered");
    ASSERT_FALSE(azure->logs.Queries().empty());

    window->close();
}

} // namespace
