#include "DialogsWindowFixture.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultWindows.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/CompareViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/CopyToVaultsViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/FindViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/RecentChangesViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/RulesCheckViewModel.h"

#include "Tarnwick.Core/Async/Spawn.h"

#include "support/RowWalk.h"

#include <QQuickItem>
#include <QTest>

namespace Tarnwick::Testing {

namespace {

using KeyVault::Desktop::CompareViewModel;
using KeyVault::Desktop::CopyToVaultsViewModel;
using KeyVault::Desktop::FindViewModel;
using KeyVault::Desktop::KeyVaultServices;
using KeyVault::Desktop::KeyVaultWindows;
using KeyVault::Desktop::RecentChangesViewModel;
using KeyVault::Desktop::RulesCheckViewModel;
using Vault::ValueCell;
using Vault::ValueState;

class MultiVaultWindowTest : public DialogsWindowTest
{
public:
    std::vector<Vault::VaultInfo> Vaults() const
    {
        return {Listed(QStringLiteral("kv-alpha")), TestVault(), Listed(QStringLiteral("kv-beta"), "eastus"),
                Listed(QStringLiteral("kv-legacy-with-a-long-name"), "northeurope")};
    }

    void States(std::vector<ValueCell> cells)
    {
        vault->states.push_back([cells] {
            return Vault::ValueDriftReport(std::vector<Vault::VaultReference>(cells.size()),
                                           {Vault::ValueDriftRow{QStringLiteral("ApiBaseUrl"), cells, false}},
                                           std::vector<std::optional<QString>>(cells.size()));
        });
    }

    void Changes(int count, std::optional<QString> note = std::nullopt)
    {
        vault->changes.push_back([count, note] {
            std::vector<Vault::VaultChange> changes;
            const QStringList who = {QStringLiteral("ada@contoso.example"), QStringLiteral("ops-pipeline (app)")};
            const QStringList operations = {QStringLiteral("SecretSet"), QStringLiteral("SecretUpdate"),
                                            QStringLiteral("SecretDelete"), QStringLiteral("SecretRecover")};
            for (int i = 0; i < count; ++i)
                changes.push_back(
                    {QDateTime(QDate(2026, 12, 10), QTime(12, 0), Qt::UTC).addSecs(-3600 * i), who[i % who.size()],
                     operations[i % operations.size()],
                     i == 2 ? QStringLiteral("a-very-long-secret-name-that-is-cut-with-an-ellipsis-in-its-column")
                            : QStringLiteral("Secret-%1").arg(i)});
            return Vault::VaultChanges{{}, 7, changes, note};
        });
    }

    KeyVaultWindows Opener(QPointer<QQuickWindow> &owner)
    {
        return KeyVaultWindows([&owner]() -> QWindow * { return owner.data(); },
                               [this](const QString &file, QObject *viewModel) { return MakeWindow(file, viewModel); });
    }

    // A tab's view in a plain window of the given size.
    QQuickWindow *ShowTab(const QString &file, QObject *viewModel, QSize size)
    {
        QQuickItem *view = ShowView(file, viewModel, size);
        if (!view)
            return nullptr;
        Pump();
        return view->window();
    }
};

TEST_F(MultiVaultWindowTest, TheCopyDialogShowsTheLettersCopiesTheTickedAndClosesOnEscape)
{
    auto *model =
        Keep(std::make_unique<CopyToVaultsViewModel>(TestVault(), QStringLiteral("ApiBaseUrl"), Vaults(), *services));
    States(
        {{ValueState::Present, 0}, {ValueState::Present, 1}, {ValueState::Missing, -1}, {ValueState::Unreadable, -1}});
    Await(model->LoadAsync());
    QQuickWindow *window = ShowWindow(QStringLiteral("Views/CopyToVaultsWindow.qml"), model);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), "Copy to other vaults");
    EXPECT_EQ(window->width(), 680);
    EXPECT_LE(window->height(), 760);
    EXPECT_EQ(Find(window, QStringLiteral("sourceStateText"))->property("text").toString(), "A");
    QList<QQuickItem *> states = FindAll(window, QStringLiteral("stateText"));
    ASSERT_EQ(states.size(), 3);
    EXPECT_EQ(states[0]->property("text").toString(), "B");
    EXPECT_EQ(states[1]->property("text").toString(), "-");
    EXPECT_EQ(states[2]->property("text").toString(), "?");
    EXPECT_FALSE(Find(window, QStringLiteral("errorText"))->isVisible());
    EXPECT_FALSE(Find(window, QStringLiteral("statusText"))->isVisible());

    // Nothing ticked: the refusal shows in the dialog.
    Click(Find(window, QStringLiteral("copyButton")));
    EXPECT_TRUE(Find(window, QStringLiteral("errorText"))->isVisible());
    EXPECT_EQ(Find(window, QStringLiteral("errorText"))->property("text").toString(),
              "Tick at least one vault to copy to.");

    const QList<QQuickItem *> checks = FindAll(window, QStringLiteral("targetCheck"));
    ASSERT_EQ(checks.size(), 3);
    Click(checks[0]);
    Click(checks[1]);
    EXPECT_TRUE(model->Targets()[0]->IsChecked());
    EXPECT_TRUE(model->Targets()[1]->IsChecked());
    vault->copies.push_back([this] {
        return std::vector<Vault::SecretWriteResult>{
            {KeyVaultServices::ToReference(Listed(QStringLiteral("kv-alpha"))), Vault::SecretWriteOutcome::Written,
             QStringLiteral("v2"), std::nullopt},
            {KeyVaultServices::ToReference(Listed(QStringLiteral("kv-beta"))), Vault::SecretWriteOutcome::Failed,
             std::nullopt, QStringLiteral("The caller is not authorized to perform action on resource.")}};
    });
    States(
        {{ValueState::Present, 0}, {ValueState::Present, 0}, {ValueState::Missing, -1}, {ValueState::Unreadable, -1}});
    Click(Find(window, QStringLiteral("copyButton")));
    ASSERT_TRUE(WaitUntil([&] { return model->Status().has_value() && !model->IsBusy(); }));
    Pump();
    EXPECT_FALSE(Find(window, QStringLiteral("errorText"))->isVisible());
    EXPECT_EQ(Find(window, QStringLiteral("statusText"))->property("text").toString(),
              "Copied ApiBaseUrl to 1 vault, 0 already the same, 1 failed.");
    const QList<QQuickItem *> results = FindAll(window, QStringLiteral("resultText"));
    EXPECT_EQ(results[0]->property("text").toString(), "copied");
    EXPECT_EQ(results[1]->property("text").toString(),
              "failed: The caller is not authorized to perform action on resource.");
    EXPECT_EQ(FindAll(window, QStringLiteral("stateText"))[0]->property("text").toString(), "A");
    SaveScreenshots(window, QStringLiteral("copy-to-vaults"));

    Key(window, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
}

TEST_F(MultiVaultWindowTest, TheCopyOpenerShowsItModalAndKeepsTheViewModelUntilItsReadEnds)
{
    auto *ownerModel = Keep(std::make_unique<RecentChangesViewModel>(TestVault(), *services));
    QPointer<QQuickWindow> owner = ShowWindow(QStringLiteral("Views/RecentChangesWindow.qml"), ownerModel);
    KeyVaultWindows opener = Opener(owner);

    vault->hold = true;
    States({{ValueState::Present, 0}, {ValueState::Present, 0}, {ValueState::Present, 0}, {ValueState::Present, 0}});
    bool ended = false;
    Core::Async::spawn([](KeyVaultWindows &windows, KeyVaultServices &hub, std::vector<Vault::VaultInfo> vaults,
                          bool *done) -> QCoro::Task<void> {
        co_await windows.OpenCopyAsync(hub, TestVault(), QStringLiteral("ApiBaseUrl"), vaults);
        *done = true;
    }(opener, *services, Vaults(), &ended));
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));
    QQuickWindow *dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (QWindow *shown : QGuiApplication::topLevelWindows())
            if (shown->isVisible() && shown->title() == QStringLiteral("Copy to other vaults"))
                dialog = qobject_cast<QQuickWindow *>(shown);
        return dialog != nullptr;
    }));
    EXPECT_EQ(dialog->modality(), Qt::WindowModal);
    EXPECT_EQ(dialog->transientParent(), owner.data());
    QPointer<QObject> viewModel = dialog->property("viewModel").value<QObject *>();
    ASSERT_TRUE(viewModel);
    EXPECT_TRUE(Find(dialog, QStringLiteral("busyNote"))->property("shown").toBool());

    dialog->close();
    ASSERT_TRUE(WaitUntil([&] { return ended; }));
    Pump();
    EXPECT_TRUE(viewModel); // the read still runs against it
    vault->ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return viewModel.isNull(); }));
}

TEST_F(MultiVaultWindowTest, RecentChangesShowsTheBusyNoteThenTheRowsFilteredByTyping)
{
    auto *model = Keep(std::make_unique<RecentChangesViewModel>(TestVault(), *services));
    QQuickWindow *window = ShowWindow(QStringLiteral("Views/RecentChangesWindow.qml"), model);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), "Recent changes: kv-orders");
    EXPECT_EQ(window->width(), 1000);
    EXPECT_EQ(window->height(), 600);

    vault->hold = true;
    Changes(6);
    Core::Async::spawn(model->LoadAsync());
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));
    Pump();
    EXPECT_TRUE(Find(window, QStringLiteral("busyNote"))->isVisible());
    EXPECT_FALSE(Find(window, QStringLiteral("changeList"))->isVisible());
    EXPECT_FALSE(Find(window, QStringLiteral("summaryText"))->isVisible());
    vault->ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return !model->IsLoading(); }));
    vault->hold = false;
    Pump();
    EXPECT_FALSE(Find(window, QStringLiteral("busyNote"))->isVisible());
    EXPECT_EQ(Find(window, QStringLiteral("summaryText"))->property("text").toString(),
              "6 of 6 changes in the last 7 days.");
    EXPECT_TRUE(WaitUntil([&] { return FindAll(window, QStringLiteral("historyLink")).size() == 6; }));
    SaveScreenshots(window, QStringLiteral("recent-changes"));

    Click(Find(window, QStringLiteral("filterBox")));
    Type(window, QStringLiteral("OPS"));
    EXPECT_EQ(model->Filter(), "OPS");
    EXPECT_EQ(Find(window, QStringLiteral("summaryText"))->property("text").toString(),
              "3 of 6 changes in the last 7 days.");

    Click(FindAll(window, QStringLiteral("historyLink"))[0]);
    ASSERT_EQ(windows.opened.size(), 1u);
    EXPECT_EQ(windows.opened[0].name, "Secret-1");

    // A vault without audit logs: the note stands in the summary line.
    Changes(0,
            QStringLiteral("This vault does not send audit logs to Log Analytics, so its changes cannot be listed."));
    Click(Find(window, QStringLiteral("refreshButton")));
    ASSERT_TRUE(WaitUntil([&] { return model->Changes().empty() && !model->IsLoading(); }));
    Pump();
    EXPECT_EQ(Find(window, QStringLiteral("summaryText"))->property("text").toString(),
              "This vault does not send audit logs to Log Analytics, so its changes cannot be listed.");
}

TEST_F(MultiVaultWindowTest, TheRecentChangesOpenerOwnsTheWindowAndKeepsTheViewModelUntilItsLoadEnds)
{
    auto *ownerModel = Keep(std::make_unique<RecentChangesViewModel>(TestVault(), *services));
    QPointer<QQuickWindow> owner = ShowWindow(QStringLiteral("Views/RecentChangesWindow.qml"), ownerModel);
    KeyVaultWindows opener = Opener(owner);

    vault->hold = true;
    Changes(2);
    opener.OpenChanges(*services, TestVault());
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));
    QPointer<QQuickWindow> window;
    for (QWindow *shown : QGuiApplication::topLevelWindows())
        if (shown != owner && shown->isVisible() && shown->title() == QStringLiteral("Recent changes: kv-orders"))
            window = qobject_cast<QQuickWindow *>(shown);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->transientParent(), owner.data());
    EXPECT_EQ(window->modality(), Qt::NonModal);
    QPointer<QObject> viewModel = window->property("viewModel").value<QObject *>();
    ASSERT_TRUE(viewModel);

    window->close();
    ASSERT_TRUE(WaitUntil([&] { return window.isNull(); }));
    Pump();
    EXPECT_TRUE(viewModel);
    vault->ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return viewModel.isNull(); }));
}

TEST_F(MultiVaultWindowTest, TheFindViewSearchesOnEnterAndCopiesFromARow)
{
    std::vector<std::pair<QString, QString>> opened;
    auto *model = Keep(std::make_unique<FindViewModel>(
        *services, [this] { return Vaults(); },
        [&opened](const Vault::VaultInfo &vault, const QString &filter) { opened.emplace_back(vault.Name, filter); }));
    QQuickWindow *window = ShowTab(QStringLiteral("Views/FindView.qml"), model, QSize(1100, 560));
    ASSERT_NE(window, nullptr);

    vault->finds.push_back([this] {
        std::vector<Vault::SecretMatch> matches;
        for (const Vault::VaultInfo &listed : Vaults())
            matches.push_back(
                {listed.Name, listed.VaultUri, listed.Location, QStringLiteral("ConnectionStrings--Main")});
        return Vault::SecretSearchResult{matches,
                                         {QStringLiteral("kv-locked: The vault's firewall blocks your network.")}};
    });
    auto *box = Find(window, QStringLiteral("FindText"));
    Click(box);
    Type(window, QStringLiteral(" ConnectionStrings:Main "));
    Key(window, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return model->Summary().has_value(); }));
    Pump();
    EXPECT_EQ(vault->calls.back().name, "ConnectionStrings:Main");
    EXPECT_EQ(Find(window, QStringLiteral("summaryText"))->property("text").toString(), "4 matches in 4 vaults.");
    EXPECT_TRUE(Find(window, QStringLiteral("problemsText"))->isVisible());
    EXPECT_TRUE(WaitUntil([&] { return FindAll(window, QStringLiteral("copyButton")).size() == 4; }));
    // History is a row button like Open and Copy, its label whole inside it.
    for (const QQuickItem *history : FindAll(window, QStringLiteral("historyButton"))) {
        const QQuickItem *copy = FindAll(window, QStringLiteral("copyButton")).value(0);
        EXPECT_EQ(QString::fromLatin1(history->metaObject()->className()).section(QLatin1Char('_'), 0, 0),
                  QString::fromLatin1(copy->metaObject()->className()).section(QLatin1Char('_'), 0, 0));
        EXPECT_EQ(history->height(), copy->height());
        const auto *label = history->property("contentItem").value<QQuickItem *>();
        EXPECT_LE(label->implicitWidth(), label->width());
    }

    vault->values.push_back([] {
        return Vault::RevealedSecret{QStringLiteral("ConnectionStrings--Main"), QStringLiteral("Server=x"), {}, {}};
    });
    Click(FindAll(window, QStringLiteral("copyButton"))[2]);
    ASSERT_TRUE(WaitUntil([&] { return model->Status().has_value(); }));
    EXPECT_EQ(clipboard, std::vector<QString>{QStringLiteral("Server=x")});
    EXPECT_EQ(*model->Status(), "Copied ConnectionStrings--Main from kv-beta. It is kept out of clipboard history.");
    Click(FindAll(window, QStringLiteral("openButton"))[0]);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "kv-alpha");
    SaveScreenshots(window, QStringLiteral("find"));
}

// Thirty vaults: more rows than any of the lists shows at once.
std::vector<Vault::VaultInfo> ThirtyVaults()
{
    std::vector<Vault::VaultInfo> vaults;
    for (int i = 0; i < 30; ++i)
        vaults.push_back(DialogsTest::Listed(QStringLiteral("kv-%1").arg(i, 2, 10, QLatin1Char('0'))));
    return vaults;
}

// Every row of the long lists is reached from the keyboard: Up and Down move within the list,
// which scrolls the row into view, Space ticks it, and Tab leaves the list.
TEST_F(MultiVaultWindowTest, EveryRowOfALongListIsReachedFromTheKeyboard)
{
    const std::vector<Vault::VaultInfo> vaults = ThirtyVaults();
    auto ticked = [](const auto &entries) {
        QStringList names;
        for (const auto *entry : entries) {
            if (entry->IsChecked())
                names << entry->Name();
        }
        return names;
    };

    // The tick lists: Space ticks and unticks the row under the keyboard, Tab goes on to the button.
    const auto tickList = [&](auto *model, const QString &file, const QString &listName, const QString &button) {
        SCOPED_TRACE(file.toStdString());
        model->SyncChoices();
        QQuickWindow *window = ShowTab(file, model, QSize(900, 500));
        ASSERT_NE(window, nullptr);
        auto *list = Find(window, listName);
        list->forceActiveFocus(Qt::TabFocusReason);
        WalkEveryRow(window, list, 30);
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Up, Qt::Key_Space, Qt::Key_Space, Qt::Key_Up, Qt::Key_Space})
            Key(window, key);
        EXPECT_EQ(ticked(model->Choices()), QStringList({"kv-27", "kv-29"}));
        Key(window, Qt::Key_Tab);
        EXPECT_FALSE(Inside(window->activeFocusItem(), list));
        EXPECT_EQ(window->activeFocusItem(), Find(window, button));
        // A click on a tick gives the list the keyboard: the arrows go on from the row clicked.
        Click(list->property("currentItem").value<QQuickItem *>());
        EXPECT_TRUE(Inside(window->activeFocusItem(), list));
        Key(window, Qt::Key_Down);
        Key(window, Qt::Key_Space);
        EXPECT_EQ(ticked(model->Choices()), QStringList({"kv-28", "kv-29"}));
    };
    tickList(Keep(std::make_unique<RulesCheckViewModel>(
                 *services, [&vaults] { return vaults; }, [](const Vault::VaultInfo &, const QString &) {})),
             QStringLiteral("Views/RulesCheckView.qml"), QStringLiteral("choiceList"), QStringLiteral("checkButton"));
    tickList(Keep(std::make_unique<CompareViewModel>(*services, [&vaults] { return vaults; })),
             QStringLiteral("Views/CompareView.qml"), QStringLiteral("compareChoices"),
             QStringLiteral("compareButton"));
    {
        SCOPED_TRACE("Copy");
        auto *model =
            Keep(std::make_unique<CopyToVaultsViewModel>(vaults[0], QStringLiteral("ApiBaseUrl"), vaults, *services));
        QQuickWindow *window = ShowWindow(QStringLiteral("Views/CopyToVaultsWindow.qml"), model);
        ASSERT_NE(window, nullptr);
        auto *list = Find(window, QStringLiteral("targetList"));
        list->forceActiveFocus(Qt::TabFocusReason);
        WalkEveryRow(window, list, 29);
        Key(window, Qt::Key_Space);
        EXPECT_EQ(ticked(model->Targets()), QStringList({"kv-29"}));
        // A click on a tick makes its row the current one.
        Click(FindAll(window, QStringLiteral("targetCheck")).value(0));
        EXPECT_LT(list->property("currentIndex").toInt(), 29);
        Key(window, Qt::Key_Tab);
        EXPECT_FALSE(Inside(window->activeFocusItem(), list));
    }
    {
        SCOPED_TRACE("Find");
        auto *model = Keep(std::make_unique<FindViewModel>(
            *services, [&vaults] { return vaults; }, [](const Vault::VaultInfo &, const QString &) {}));
        QQuickWindow *window = ShowTab(QStringLiteral("Views/FindView.qml"), model, QSize(1100, 500));
        ASSERT_NE(window, nullptr);
        vault->finds.push_back([&vaults] {
            std::vector<Vault::SecretMatch> matches;
            for (const Vault::VaultInfo &listed : vaults)
                matches.push_back({listed.Name, listed.VaultUri, listed.Location, QStringLiteral("Api--Key")});
            return Vault::SecretSearchResult{matches, {}};
        });
        model->SearchCommand()->execute();
        ASSERT_TRUE(WaitUntil([&] { return model->Results().size() == 30; }));
        Pump();
        auto *list = Find(window, QStringLiteral("resultList"));
        list->forceActiveFocus(Qt::TabFocusReason);
        WalkEveryRow(window, list, 30);
        // Tab goes on to the current match's buttons, then leaves the list.
        auto *row = list->property("currentItem").value<QQuickItem *>();
        for (const QString &button :
             {QStringLiteral("openButton"), QStringLiteral("copyButton"), QStringLiteral("historyButton")}) {
            Key(window, Qt::Key_Tab);
            ASSERT_NE(window->activeFocusItem(), nullptr);
            EXPECT_EQ(window->activeFocusItem()->objectName(), button);
            EXPECT_TRUE(Inside(window->activeFocusItem(), row));
        }
        Key(window, Qt::Key_Tab);
        EXPECT_FALSE(Inside(window->activeFocusItem(), list));
    }
    {
        SCOPED_TRACE("Rules check problems");
        auto *model = Keep(std::make_unique<RulesCheckViewModel>(
            *services, [&vaults] { return vaults; }, [](const Vault::VaultInfo &, const QString &) {}));
        model->SyncChoices();
        QQuickWindow *window = ShowTab(QStringLiteral("Views/RulesCheckView.qml"), model, QSize(1100, 500));
        ASSERT_NE(window, nullptr);
        UseRulesFile(R"({"vault": {"secrets": {"ApiKey": {"required": true}}}})");
        for (auto *choice : model->Choices())
            choice->SetIsChecked(true);
        vault->ruleChecks.push_back([&vaults] {
            Vault::RuleCheckReport report;
            for (const Vault::VaultInfo &listed : vaults)
                report.Problems.push_back(
                    {listed.Name, QStringLiteral("ApiKey"), QStringLiteral("ApiKey is required but missing.")});
            return report;
        });
        model->CheckCommand()->execute();
        ASSERT_TRUE(WaitUntil([&] { return model->Problems().size() == 30 && !model->IsChecking(); }));
        Pump();
        auto *list = Find(window, QStringLiteral("problemList"));
        list->forceActiveFocus(Qt::TabFocusReason);
        WalkEveryRow(window, list, 30);
        TabThroughTheCurrentRow(window, list, {QStringLiteral("openButton")});
        // A click on another problem's Open, from outside the list, makes that problem the current
        // one: the ring follows the keyboard.
        QQuickItem *other = nullptr;
        for (QQuickItem *open : FindAll(window, QStringLiteral("openButton"))) {
            const QRectF box = open->mapRectToItem(list, QRectF(0, 0, open->width(), open->height()));
            if (open->isVisible() && box.top() >= 0 && box.bottom() <= list->height() &&
                !Inside(open, list->property("currentItem").value<QQuickItem *>()))
                other = open;
        }
        ASSERT_NE(other, nullptr);
        Click(other);
        EXPECT_EQ(window->activeFocusItem(), other);
        EXPECT_TRUE(Inside(other, list->property("currentItem").value<QQuickItem *>()));
        EXPECT_TRUE(list->findChild<QQuickItem *>(QStringLiteral("rowFocus"))->isVisible());
        EXPECT_LT(list->property("currentIndex").toInt(), 29);
    }
}

TEST_F(MultiVaultWindowTest, TheRulesCheckViewTicksChecksAndListsProblemsThenUncheckedValues)
{
    std::vector<std::pair<QString, QString>> opened;
    auto *model = Keep(std::make_unique<RulesCheckViewModel>(
        *services, [this] { return Vaults(); },
        [&opened](const Vault::VaultInfo &vault, const QString &filter) { opened.emplace_back(vault.Name, filter); }));
    model->SyncChoices();
    QQuickWindow *window = ShowTab(QStringLiteral("Views/RulesCheckView.qml"), model, QSize(1200, 560));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Find(window, QStringLiteral("rulesFileText"))->property("text").toString(),
              "No rules file is set. Choose one in Settings.");
    EXPECT_FALSE(Find(window, QStringLiteral("summaryText"))->isVisible());

    Click(Find(window, QStringLiteral("checkButton")));
    EXPECT_EQ(Find(window, QStringLiteral("errorText"))->property("text").toString(),
              "Choose a tarnwick.json rules file in Settings first.");
    UseRulesFile(R"({"vault": {"secrets": {"ApiKey": {"required": true}}}})");

    ASSERT_TRUE(WaitUntil([&] { return FindAll(window, QStringLiteral("choice:kv-beta")).size() == 1; }));
    Click(FindAll(window, QStringLiteral("choice:kv-orders")).value(0));
    Click(FindAll(window, QStringLiteral("choice:kv-beta")).value(0));
    EXPECT_TRUE(model->Choices()[1]->IsChecked());
    vault->ruleChecks.push_back([] {
        return Vault::RuleCheckReport{
            {},
            {{QStringLiteral("kv-orders"), QStringLiteral("ApiKey"),
              QStringLiteral("ApiKey is required but missing.")}},
            {{QStringLiteral("kv-beta"), QStringLiteral("Sql--Password"),
              QStringLiteral("The value could not be read: Operation get is not allowed on a disabled secret.")}},
            7};
    });
    Click(Find(window, QStringLiteral("checkButton")));
    ASSERT_TRUE(WaitUntil([&] { return model->Summary().has_value(); }));
    Pump();
    EXPECT_EQ(vault->calls.back().vaults.size(), 2u);
    EXPECT_FALSE(Find(window, QStringLiteral("errorText"))->isVisible());
    EXPECT_EQ(Find(window, QStringLiteral("rulesFileText"))->property("text").toString(),
              *settings->Current().RulesFile);
    EXPECT_EQ(Find(window, QStringLiteral("summaryText"))->property("text").toString(),
              "1 problem and 1 not checked in 2 vaults. 7 values checked.");
    EXPECT_TRUE(WaitUntil([&] { return FindAll(window, QStringLiteral("openButton")).size() == 2; }));
    const QList<QQuickItem *> messages = FindAll(window, QStringLiteral("messageText"));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_NE(messages[0]->property("color"), messages[1]->property("color"));
    Click(FindAll(window, QStringLiteral("openButton"))[1]);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (std::pair<QString, QString>{"kv-beta", "Sql--Password"}));
    SaveScreenshots(window, QStringLiteral("rules-check"));
}

} // namespace

} // namespace Tarnwick::Testing
