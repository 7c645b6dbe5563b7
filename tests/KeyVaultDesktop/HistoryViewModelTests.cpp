#include "DialogsFixture.h"

#include "Tarnwick.KeyVault.Desktop/Services/Labels.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/HistoryViewModel.h"

#include "Tarnwick.Core/Async/Spawn.h"
#include "Tarnwick.Core/Errors.h"

#include <QAbstractItemModelTester>
#include <QPointer>

namespace Tarnwick::Testing {

namespace {

using KeyVault::Desktop::HistoryViewModel;
using KeyVault::Desktop::VersionRowViewModel;
using Vault::SecretVersionEntry;
using Vault::SecretVersionValue;
using Vault::SecretWriteOutcome;
using Vault::ValueCell;
using Vault::ValueState;
using View = VersionRowViewModel::ValueView;

class HistoryTest : public DialogsTest
{
public:
    std::unique_ptr<HistoryViewModel> Make()
    {
        auto model = std::make_unique<HistoryViewModel>(TestVault(), QStringLiteral("Db-Password"), *services,
                                                        [this] { ++callbacks; });
        tester = std::make_unique<QAbstractItemModelTester>(model->VersionsModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        return model;
    }

    static SecretVersionEntry Entry(const char *version, std::optional<ValueCell> cell, bool current = false,
                                    bool enabled = true, std::optional<QString> who = std::nullopt)
    {
        SecretVersionEntry entry;
        entry.Version = QString::fromUtf8(version);
        entry.CreatedOn = QDateTime(QDate(2026, 4, 2), QTime(8, 30), Qt::UTC);
        entry.Enabled = enabled;
        entry.IsCurrent = current;
        entry.Value = cell;
        entry.ChangedBy = who;
        return entry;
    }

    static ValueCell Group(int group) { return ValueCell{ValueState::Present, group}; }

    // The usual history: v3 (current, A), v2 (B, disabled), v1 (A).
    void History(std::vector<SecretVersionEntry> versions = {}, std::optional<QString> note = std::nullopt)
    {
        if (versions.empty())
            versions = {Entry("v3", Group(0), true, true, QStringLiteral("ada@contoso.example")),
                        Entry("v2", ValueCell{ValueState::Disabled, -1}, false, false), Entry("v1", Group(0))};
        vault->histories.push_back([versions, note] {
            Vault::SecretHistory history;
            history.Vault = KeyVault::Desktop::KeyVaultServices::ToReference(TestVault());
            history.SecretName = QStringLiteral("Db-Password");
            history.Versions = versions;
            history.AuditNote = note;
            return history;
        });
    }

    void VersionValue(ValueState state, std::optional<QString> value)
    {
        vault->versionValues.push_back([state, value] {
            return std::vector<SecretVersionValue>{{QStringLiteral("v"), state, value}};
        });
    }

    void Rollback(SecretWriteOutcome outcome, std::optional<QString> error = std::nullopt)
    {
        vault->rollbacks.push_back([outcome, error] {
            Vault::SecretWriteResult result;
            result.Outcome = outcome;
            result.Error = error;
            return result;
        });
    }

    static QStringList Versions(const HistoryViewModel &model)
    {
        QStringList versions;
        for (const VersionRowViewModel *row : model.Versions())
            versions << row->Version();
        return versions;
    }

    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(HistoryTest, RowsComeNewestFirstWithLettersStatesAndRollBackOnlyForOlderEnabledVersions)
{
    auto model = Make();
    EXPECT_EQ(model->Title(), "History: Db-Password");
    History();
    Await(model->LoadAsync());
    ASSERT_EQ(Versions(*model), QStringList({"v3", "v2", "v1"}));
    const auto &rows = model->Versions();
    EXPECT_TRUE(rows[0]->IsCurrent());
    EXPECT_FALSE(rows[0]->CanRollBack());
    EXPECT_EQ(rows[0]->Letter(), "A");
    EXPECT_EQ(rows[0]->Who(), "ada@contoso.example");
    EXPECT_EQ(rows[0]->StateText(), "enabled");
    EXPECT_EQ(rows[0]->Created(), KeyVault::Desktop::Labels::When(QDateTime(QDate(2026, 4, 2), QTime(8, 30), Qt::UTC)));
    EXPECT_EQ(rows[1]->Letter(), "off");
    EXPECT_EQ(rows[1]->StateText(), "disabled");
    EXPECT_FALSE(rows[1]->CanRollBack());
    EXPECT_EQ(rows[2]->Letter(), "A");
    EXPECT_TRUE(rows[2]->CanRollBack());
    EXPECT_TRUE(rows[2]->Who().isEmpty());
    for (const VersionRowViewModel *row : rows) {
        EXPECT_TRUE(row->IsHidden());
        EXPECT_EQ(row->EyeText(), "Show");
    }

    const auto &call = vault->calls.back();
    EXPECT_EQ(call.name, "Db-Password");
    EXPECT_TRUE(call.letters);
    EXPECT_FALSE(call.authors);
    EXPECT_EQ(call.vaults[0].VaultUri, TestVault().VaultUri);

    // One version alone: current, no roll back; no value cell: no letter.
    History({Entry("only", std::nullopt, true)});
    Await(model->LoadAsync());
    ASSERT_EQ(model->Versions().size(), 1u);
    EXPECT_FALSE(model->Versions()[0]->CanRollBack());
    EXPECT_TRUE(model->Versions()[0]->Letter().isEmpty());
}

TEST_F(HistoryTest, ShowWhoReloadsAndOnlyTheNewestLoadApplies)
{
    auto model = Make();
    vault->hold = true;
    History({Entry("first", Group(0), true)}, QStringLiteral("first note"));
    History({Entry("second", Group(0), true, true, QStringLiteral("grace@contoso.example"))},
            QStringLiteral("Who comes from 3 days of logs."));
    History({Entry("third", Group(0), true)}, QStringLiteral("ignored note"));
    Core::Async::spawn(model->LoadAsync());
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));
    model->SetShowWho(true);
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 2; }));
    EXPECT_TRUE(vault->calls[1].authors);

    vault->Release(0);
    Pump();
    EXPECT_TRUE(model->IsLoading());
    EXPECT_TRUE(model->Versions().empty());
    vault->Release(1);
    ASSERT_TRUE(WaitUntil([&] { return !model->IsLoading(); }));
    EXPECT_EQ(Versions(*model), QStringList{"second"});
    EXPECT_EQ(model->Versions()[0]->Who(), "grace@contoso.example");
    EXPECT_EQ(model->Note(), "Who comes from 3 days of logs.");

    vault->hold = false;
    model->SetShowWho(false);
    ASSERT_TRUE(WaitUntil([&] { return !model->IsLoading(); }));
    EXPECT_FALSE(vault->calls.back().authors);
    EXPECT_EQ(model->Note(), std::nullopt);
    EXPECT_EQ(Versions(*model), QStringList{"third"});

    vault->histories.push_back([]() -> Vault::SecretHistory { throw Core::Error(QStringLiteral("Forbidden.")); });
    Await(model->RefreshAsync());
    EXPECT_EQ(model->Error(), "Forbidden.");
    EXPECT_EQ(Versions(*model), QStringList{"third"});
}

TEST_F(HistoryTest, ShowReadsOneVersionAndTellsWhyAValueCannotBeShown)
{
    struct Case
    {
        const char *what;
        ValueState state;
        std::optional<QString> value;
        View view;
        std::optional<QString> unavailable;
    };
    const std::vector<Case> cases = {
        {"present", ValueState::Present, QStringLiteral("s3cret"), View::Shown, std::nullopt},
        {"disabled", ValueState::Disabled, std::nullopt, View::Unavailable, QStringLiteral("Disabled")},
        {"unreadable", ValueState::Unreadable, std::nullopt, View::Unavailable, QStringLiteral("Not readable")},
        {"present without a value", ValueState::Present, std::nullopt, View::Unavailable,
         QStringLiteral("Not readable")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto model = Make();
        History();
        Await(model->LoadAsync());
        VersionRowViewModel *row = model->Versions()[2];
        VersionValue(c.state, c.value);
        Await(row->ToggleValueCommand()->ExecuteAsync());
        EXPECT_EQ(vault->calls.back().version, "v1");
        EXPECT_EQ(row->View(), c.view);
        EXPECT_EQ(row->Value(), c.value ? c.value : std::nullopt);
        EXPECT_EQ(row->UnavailableText(), c.unavailable);
        EXPECT_EQ(row->EyeText(), c.view == View::Shown ? "Hide" : "Show");
        // Pressed again: hidden, without asking the vault.
        const std::size_t asked = vault->calls.size();
        Await(row->ToggleValueCommand()->ExecuteAsync());
        EXPECT_TRUE(row->IsHidden());
        EXPECT_EQ(row->Value(), std::nullopt);
        EXPECT_EQ(vault->calls.size(), asked);
    }

    auto model = Make();
    History();
    Await(model->LoadAsync());
    vault->versionValues.push_back([]() -> std::vector<SecretVersionValue> {
        throw Core::Error(QStringLiteral("The vault could not be reached."));
    });
    Await(model->Versions()[0]->ToggleValueCommand()->ExecuteAsync());
    EXPECT_TRUE(model->Versions()[0]->IsHidden());
    EXPECT_EQ(model->Error(), "The vault could not be reached.");
}

TEST_F(HistoryTest, ShownValuesAreForgottenOnHidingReloadAndClose)
{
    auto model = Make();
    History();
    Await(model->LoadAsync());
    VersionValue(ValueState::Present, QStringLiteral("one"));
    Await(model->Versions()[0]->ToggleValueCommand()->ExecuteAsync());
    ASSERT_TRUE(model->Versions()[0]->IsShown());

    // Hidden everywhere while a read is on its way: the late answer is not shown.
    VersionValue(ValueState::Present, QStringLiteral("two"));
    vault->hold = true;
    model->Versions()[2]->ToggleValueCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));
    EXPECT_TRUE(model->Versions()[2]->IsReading());
    services->HideValues();
    EXPECT_TRUE(model->Versions()[0]->IsHidden());
    EXPECT_EQ(model->Versions()[0]->Value(), std::nullopt);
    EXPECT_TRUE(model->Versions()[2]->IsHidden());
    vault->ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return !model->Versions()[2]->ToggleValueCommand()->IsRunning(); }));
    EXPECT_TRUE(model->Versions()[2]->IsHidden());
    EXPECT_EQ(model->Versions()[2]->Value(), std::nullopt);
    vault->hold = false;

    // A reload rebuilds the rows, shown values gone.
    VersionValue(ValueState::Present, QStringLiteral("three"));
    Await(model->Versions()[0]->ToggleValueCommand()->ExecuteAsync());
    QPointer<VersionRowViewModel> shown(model->Versions()[0]);
    History();
    Await(model->RefreshAsync());
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown->Value(), std::nullopt);
    EXPECT_TRUE(shown->IsHidden());
    EXPECT_TRUE(model->Versions()[0]->IsHidden());

    // Closed: forgotten, and no longer following the hub.
    VersionValue(ValueState::Present, QStringLiteral("four"));
    Await(model->Versions()[0]->ToggleValueCommand()->ExecuteAsync());
    model->Close();
    EXPECT_TRUE(model->Versions()[0]->IsHidden());
    VersionValue(ValueState::Present, QStringLiteral("five"));
    Await(model->Versions()[0]->ToggleValueCommand()->ExecuteAsync());
    services->HideValues();
    EXPECT_TRUE(model->Versions()[0]->IsShown());
}

// Another account may sign in: the window forgets the versions and the value on show, and a
// load, a read or a roll back under way shows nothing of its end, be it an answer or a failure.
TEST_F(HistoryTest, SigningOutForgetsTheVersionsAndWorkUnderWay)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the work under way fails" : "the work under way succeeds");
        signIn.account = Core::SignInAccount{QStringLiteral("ada@contoso.example"), QStringLiteral("tenant-a")};
        Await(account->RefreshAsync());
        callbacks = 0;
        auto model = Make();
        History({}, QStringLiteral("Who comes from the audit logs."));
        model->SetShowWho(true);
        ASSERT_TRUE(WaitUntil([&] { return !model->IsLoading(); }));
        VersionValue(ValueState::Present, QStringLiteral("one"));
        Await(model->Versions()[0]->ToggleValueCommand()->ExecuteAsync());
        QPointer<VersionRowViewModel> shown(model->Versions()[0]);
        ASSERT_TRUE(shown->IsShown());

        const int held = vault->HeldCount();
        vault->hold = true;
        History();
        Core::Async::spawn(model->RefreshAsync());
        if (fails) {
            vault->versionValues.push_back(
                []() -> std::vector<SecretVersionValue> { throw Core::Error(QStringLiteral("Forbidden.")); });
            vault->rollbacks.push_back(
                []() -> Vault::SecretWriteResult { throw Core::Error(QStringLiteral("Forbidden.")); });
        } else {
            VersionValue(ValueState::Present, QStringLiteral("two"));
            Rollback(SecretWriteOutcome::Written);
        }
        QPointer<VersionRowViewModel> older(model->Versions()[2]);
        older->ToggleValueCommand()->Execute();
        dialogs.answers = {true};
        older->RollBackCommand()->Execute();
        ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == held + 3; }));

        Await(account->SignOutAsync());
        EXPECT_TRUE(model->Versions().empty());
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown->Value(), std::nullopt);
        EXPECT_TRUE(shown->IsHidden());
        EXPECT_EQ(model->Note(), std::nullopt);
        EXPECT_FALSE(model->IsLoading());

        vault->hold = false;
        vault->ReleaseAll();
        ASSERT_TRUE(WaitUntil([&] {
            return !model->IsLoading() && !older->ToggleValueCommand()->IsRunning() &&
                   !older->RollBackCommand()->IsRunning();
        }));
        Pump();
        EXPECT_TRUE(model->Versions().empty());
        EXPECT_EQ(model->Note(), std::nullopt);
        EXPECT_EQ(model->Status(), std::nullopt);
        EXPECT_EQ(model->Error(), std::nullopt);
        EXPECT_FALSE(model->IsLoading());
        EXPECT_EQ(callbacks, 0);
        for (const VersionRowViewModel *row : model->findChildren<VersionRowViewModel *>())
            EXPECT_EQ(row->Value(), std::nullopt);
    }
}

// Any change of who is signed in (the user, the tenant, browser or az login) forgets as a
// sign-out does; a refresh that finds the same account again forgets nothing.
TEST_F(HistoryTest, AnotherAccountInPlaceOfTheLastForgetsAsASignOutDoes)
{
    struct Case
    {
        const char *what;
        Desktop::DesktopSettings before;
        Desktop::DesktopSettings after;
        Core::SignInAccount account;
        bool forgets;
    };
    const Core::SignInAccount ada{QStringLiteral("ada@contoso.example"), QStringLiteral("tenant-a")};
    const auto with = [](bool cli, std::optional<QString> tenant,
                         Desktop::ThemeChoice theme = Desktop::ThemeChoice::System) {
        Desktop::DesktopSettings settings;
        settings.UseAzureCli = cli;
        settings.TenantId = std::move(tenant);
        settings.Theme = theme;
        return settings;
    };
    const std::vector<Case> cases = {
        {"another user", with(false, {}), with(false, {}),
         Core::SignInAccount{QStringLiteral("bob@contoso.example"), QStringLiteral("tenant-a")}, true},
        {"the same user name in another home tenant", with(false, {}), with(false, {}),
         Core::SignInAccount{QStringLiteral("ada@contoso.example"), QStringLiteral("tenant-b")}, true},
        {"another tenant in the settings", with(false, {}), with(false, QStringLiteral("tenant-b")), ada, true},
        {"az login turned on", with(false, {}), with(true, {}), ada, true},
        {"az login turned off", with(true, {}), with(false, {}), ada, true},
        {"another tenant under az login", with(true, {}), with(true, QStringLiteral("tenant-b")), ada, true},
        {"only the theme", with(false, {}), with(false, {}, Desktop::ThemeChoice::Dark), ada, false},
        {"only the theme under az login", with(true, QStringLiteral("tenant-b")),
         with(true, QStringLiteral("tenant-b"), Desktop::ThemeChoice::Dark), ada, false},
        {"the settings name the tenant already used", with(false, {}), with(false, QStringLiteral("tenant-a")), ada,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        settings->SetCurrent(c.before);
        signIn.account = ada;
        Await(account->RefreshAsync());
        auto model = Make();
        History();
        Await(model->LoadAsync());
        VersionValue(ValueState::Present, QStringLiteral("one"));
        Await(model->Versions()[0]->ToggleValueCommand()->ExecuteAsync());
        QPointer<VersionRowViewModel> shown(model->Versions()[0]);
        ASSERT_EQ(shown->Value(), std::optional<QString>("one"));

        settings->SetCurrent(c.after);
        signIn.account = c.account;
        Await(account->RefreshAsync());
        ASSERT_TRUE(account->IsSignedIn());
        ASSERT_FALSE(shown.isNull());
        if (c.forgets) {
            EXPECT_TRUE(model->Versions().empty());
            EXPECT_EQ(shown->Value(), std::nullopt);
            EXPECT_TRUE(shown->IsHidden());
        } else {
            EXPECT_EQ(Versions(*model), QStringList({"v3", "v2", "v1"}));
            EXPECT_EQ(shown->Value(), std::optional<QString>("one"));
        }
    }
}

TEST_F(HistoryTest, RollBackAsksWritesReloadsAndTellsTheCaller)
{
    struct Case
    {
        const char *what;
        bool answer;
        std::function<void(HistoryTest &)> script;
        std::optional<QString> status;
        std::optional<QString> error;
        int callbacks;
    };
    const QString created = KeyVault::Desktop::Labels::When(QDateTime(QDate(2026, 4, 2), QTime(8, 30), Qt::UTC));
    const std::vector<Case> cases = {
        {"written", true, [](HistoryTest &t) { t.Rollback(SecretWriteOutcome::Written); },
         QStringLiteral("Rolled back Db-Password to the version from ") + created +
             QStringLiteral(", as a new version. Apps that read configuration at start-up need a restart to pick up "
                            "the change."),
         std::nullopt, 1},
        {"already the same", true, [](HistoryTest &t) { t.Rollback(SecretWriteOutcome::AlreadySame); },
         QStringLiteral("Db-Password already holds that version's value. Nothing was written."), std::nullopt, 1},
        {"failed", true, [](HistoryTest &t) { t.Rollback(SecretWriteOutcome::Failed, QStringLiteral("Forbidden.")); },
         std::nullopt, QStringLiteral("Not rolled back: Forbidden."), 0},
        {"thrown", true,
         [](HistoryTest &t) {
             t.vault->rollbacks.push_back(
                 []() -> Vault::SecretWriteResult { throw Core::Error(QStringLiteral("No token.")); });
         },
         std::nullopt, QStringLiteral("Not rolled back: No token."), 0},
        {"answered no", false, [](HistoryTest &) {}, std::nullopt, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        callbacks = 0;
        dialogs.asked.clear();
        vault->calls.clear();
        auto model = Make();
        History();
        Await(model->LoadAsync());
        c.script(*this);
        const bool reloads = c.callbacks > 0;
        if (reloads)
            History({Entry("v4", Group(0), true), Entry("v3", Group(0)),
                     Entry("v2", ValueCell{ValueState::Disabled, -1}, false, false), Entry("v1", Group(0))});
        dialogs.answers = {c.answer};
        Await(model->Versions()[2]->RollBackCommand()->ExecuteAsync());
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].question, "Roll back Db-Password in kv-orders to the version from " + created + "?");
        EXPECT_EQ(
            dialogs.asked[0].detail,
            "Tarnwick writes that version's value as a new version, so the current value stays in the history too.");
        EXPECT_EQ(model->Status(), c.status);
        EXPECT_EQ(model->Error(), c.error);
        EXPECT_EQ(callbacks, c.callbacks);
        EXPECT_EQ(Versions(*model), reloads ? QStringList({"v4", "v3", "v2", "v1"}) : QStringList({"v3", "v2", "v1"}));
        if (c.answer) {
            ASSERT_GE(vault->calls.size(), 2u);
            EXPECT_EQ(vault->calls[1].operation, "rollback");
            EXPECT_EQ(vault->calls[1].version, "v1");
        }
    }

    // A version without a creation date.
    auto model = Make();
    auto undated = Entry("v1", Group(0));
    undated.CreatedOn.reset();
    History({Entry("v2", Group(1), true), undated});
    Await(model->LoadAsync());
    dialogs.asked.clear();
    dialogs.answers = {false};
    Await(model->Versions()[1]->RollBackCommand()->ExecuteAsync());
    EXPECT_EQ(dialogs.asked[0].question, "Roll back Db-Password in kv-orders to the version from ?");
}

} // namespace

} // namespace Tarnwick::Testing
