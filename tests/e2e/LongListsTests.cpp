#include "MainWindowFixture.h"

#include "support/RowWalk.h"
#include "support/TestEnvironment.h"
#include "support/ViewHost.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/AppsViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/CompareViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/CopyToVaultsViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/FindViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/MainViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/RulesCheckViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/SecretRowViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/VaultChoiceViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/VaultEditorViewModel.h"

#include "Tarnwick.Desktop/Crash/CrashHandler.h"
#include "Tarnwick.Desktop/ViewModels/AssistantSettingsViewModel.h"
#include "Tarnwick.Desktop/ViewModels/AssistantViewModel.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <optional>
#include <stdexcept>

using namespace Tarnwick;
using namespace Tarnwick::Testing;

namespace {

// The main window's long lists with buttons in their rows, on the window a 1024 by 700 screen
// opens: Tab reaches the list, Down brings every row whole into view with its ring, Tab goes on
// through the last row's buttons and then leaves the list.
class LongListsTest : public MainWindowTest
{
protected:
    void SmallScreenWindow()
    {
        Window()->resize(1008, 652);
        ASSERT_TRUE(WaitUntil([&] { return Window()->width() >= 1008 && Window()->height() == 652; }));
        Window()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    }

    // The list on show, reached with Tab, walked to its last row.
    QQuickItem *WalkTo(const QString &name, int rows)
    {
        Frame();
        QQuickItem *list = ShownIn(Window(), name);
        EXPECT_NE(list, nullptr) << name.toStdString();
        if (!list)
            return nullptr;
        EXPECT_TRUE(TabTo(Window(), list)) << name.toStdString();
        WalkEveryRow(Window(), list, rows);
        return HasFatalFailure() ? nullptr : list;
    }

    // The list again, its keyboard on the row, for the pictures.
    void ShowRow(QQuickItem *list, int row)
    {
        list->forceActiveFocus(Qt::TabFocusReason);
        QMetaObject::invokeMethod(list, "moveTo", Q_ARG(QVariant, row));
        Frame();
    }

    QString Focused() const
    {
        const QQuickItem *focused = Window()->activeFocusItem();
        if (focused)
            return focused->objectName() + QStringLiteral(" (") +
                   QString::fromLatin1(focused->metaObject()->className()) + QLatin1Char(')');
        // The main window is not the active one.
        const QWindow *active = QGuiApplication::focusWindow();
        return QStringLiteral("nothing; the active window is ") +
               (active ? QLatin1Char('"') + active->title() + QLatin1Char('"') : QStringLiteral("none"));
    }

    // What the keyboard is on in the window, when it shows there: a box it types into, a button or
    // a drop-down with its ring, or a list whose current row carries the ring. Otherwise where it
    // is, in brackets.
    static QString KeyboardOnShow(QQuickWindow *window)
    {
        const QQuickItem *focused = window ? window->activeFocusItem() : nullptr;
        if (!focused)
            return QStringLiteral("(nothing)");
        // A list hands the keyboard on to its current row as a whole.
        const QQuickItem *view = focused->parentItem() ? focused->parentItem()->parentItem() : nullptr;
        if (view && view->property("currentItem").value<QQuickItem *>() == focused)
            focused = view;
        const auto *ring = focused->findChild<QQuickItem *>(QStringLiteral("rowFocus"));
        const bool shown = ring ? ring->isVisible()
                                : focused->inherits("QQuickTextInput") || focused->inherits("QQuickTextEdit") ||
                                      focused->property("visualFocus").toBool();
        if (focused->isVisible() && shown)
            return focused->objectName();
        return QStringLiteral("(%1 %2, not on show)")
            .arg(focused->objectName(), QString::fromLatin1(focused->metaObject()->className()));
    }

    // Tab from where the keyboard is to the item of that name; false when it never gets there.
    bool TabOnTo(const QString &name)
    {
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(Window(), Qt::Key_Tab);
            if (WaitUntil([&] { return Window()->activeFocusItem() != nullptr; }) &&
                Window()->activeFocusItem()->objectName() == name)
                return true;
        }
        return false;
    }

    // The current row of the list on show, walked to from the keyboard, then Tab onto its button.
    void WalkToRowButton(const QString &listName, int row, const QString &button)
    {
        QQuickItem *list = nullptr;
        ASSERT_TRUE(WaitForLayout(*Window(), [&] {
            list = ShownIn(Window(), listName);
            return list && list->property("count").toInt() > row;
        })) << listName.toStdString();
        ASSERT_TRUE(ListHoldsTheKeyboard(Window(), list) || TabTo(Window(), list)) << Focused().toStdString();
        while (list->property("currentIndex").toInt() != row) {
            const int at = list->property("currentIndex").toInt();
            QTest::keyClick(Window(), at < row ? Qt::Key_Down : Qt::Key_Up);
            ASSERT_TRUE(WaitUntil([&] { return list->property("currentIndex").toInt() != at; }));
        }
        ASSERT_TRUE(TabOnTo(button)) << Focused().toStdString();
        ASSERT_TRUE(Inside(Window()->activeFocusItem(), list->property("currentItem").value<QQuickItem *>()));
    }

    // The editor's rows hold the keyboard on the row of the secret: it is the current one, ringed
    // and whole in view, and Tab goes on to its buttons, not past the list.
    void ExpectTheKeyboardOnTheRowOf(const QString &secret)
    {
        QQuickItem *list = nullptr;
        const auto onRow = [&] {
            list = ShownIn(Window(), QStringLiteral("Rows"));
            if (!list || !ListHoldsTheKeyboard(Window(), list))
                return false;
            auto *row = list->property("currentItem").value<QQuickItem *>();
            auto *ring = list->findChild<QQuickItem *>(QStringLiteral("rowFocus"));
            const QRectF box = CurrentRowBox(list);
            return row && row->objectName() == QStringLiteral("row:") + secret && ring && ring->isVisible() &&
                   !box.isEmpty() && box.top() >= -0.5 && box.bottom() <= list->height() + 0.5;
        };
        ASSERT_TRUE(WaitForLayout(*Window(), onRow))
            << "the keyboard is on " << Focused().toStdString() << ", the current row is "
            << (list ? list->property("currentIndex").toInt() : -2);
        QTest::keyClick(Window(), Qt::Key_Tab);
        ASSERT_TRUE(WaitUntil([&] {
            return Window()->activeFocusItem() &&
                   Window()->activeFocusItem()->objectName() == QStringLiteral("eyeButton");
        })) << Focused().toStdString();
        EXPECT_TRUE(Inside(Window()->activeFocusItem(), list->property("currentItem").value<QQuickItem *>()));
    }

    // The open menu's item (or the item of its action) chosen with Down and Enter. The keys wait
    // for the menu to hold the keyboard: before it does, Down would move the list's current row
    // instead.
    void ChooseFromTheMenu(const QString &menu, const QString &item)
    {
        auto *shown = Find<QObject>(menu);
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(WaitUntil([&] {
            return shown->property("opened").toBool() && shown->property("activeFocus").toBool();
        })) << "opened "
            << shown->property("opened").toBool() << ", visible " << shown->property("visible").toBool()
            << ", keyboard on " << Focused().toStdString();
        QObject *entry = Find<QObject>(item);
        ASSERT_NE(entry, nullptr);
        if (!entry->inherits("QQuickMenuItem")) {
            QObject *action = entry;
            entry = nullptr;
            for (int i = 0; i < shown->property("count").toInt() && !entry; ++i) {
                QQuickItem *at = nullptr;
                QMetaObject::invokeMethod(shown, "itemAt", Q_RETURN_ARG(QQuickItem *, at), Q_ARG(int, i));
                if (at && at->property("action").value<QObject *>() == action)
                    entry = at;
            }
            ASSERT_NE(entry, nullptr) << "no entry of " << item.toStdString();
        }
        const auto highlighted = [&] { return entry->property("highlighted").toBool(); };
        for (int i = 0; i < 10 && !highlighted(); ++i) {
            Key(Qt::Key_Down);
            WaitUntil(highlighted, std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(highlighted());
        Key(Qt::Key_Return);
    }

    // The Compare tab on show, with kv-payments-prod and kv-payments-dev ticked.
    void TickTwoVaultsInCompare()
    {
        Click(Find(QStringLiteral("tab:Compare")));
        Frame();
        for (const QString vault : {"kv-payments-prod", "kv-payments-dev"})
            Click(ShownIn(Window(), QStringLiteral("compareChoice:") + vault));
    }

    // Yes (or No) in the question that shows, from the keyboard; then the main window has it again.
    void AnswerFromTheKeyboard(bool yes = true)
    {
        QQuickWindow *question = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (question = Showing(QStringLiteral("Tarnwick"))) != nullptr; }));
        question->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(question));
        const auto focused = [&](const QString &name) {
            return WaitUntil(
                [&] { return question->activeFocusItem() && question->activeFocusItem()->objectName() == name; });
        };
        ASSERT_TRUE(focused(QStringLiteral("noButton")));
        if (yes) {
            QTest::keyClick(question, Qt::Key_Backtab, Qt::ShiftModifier);
            ASSERT_TRUE(focused(QStringLiteral("yesButton")));
        }
        QTest::keyClick(question, Qt::Key_Space);
        ASSERT_TRUE(WaitUntil([&] { return Showing(QStringLiteral("Tarnwick")) == nullptr; }));
        MainWindowActiveAgain();
    }

    // The main window holds the focus again once the window over it has gone. The window manager
    // gives it back by itself. Asked for at once, the manager's own hand-over, late on a busy
    // machine, then takes it away again and leaves no window with the focus; so it is asked for
    // only when the manager does not give it.
    void MainWindowActiveAgain()
    {
        if (!WaitUntil([&] { return QGuiApplication::focusWindow() == Window(); }, std::chrono::seconds(3)))
            Window()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    }
};

// Twelve secrets with the assistant docked: four lie past the fold at first.
TEST_F(LongListsTest, EverySecretOfTheEditorIsReachedFromTheKeyboardOnDesktop)
{
    Start();
    SignInThroughThePanel();
    SmallScreenWindow();
    Click(Find(QStringLiteral("vault:kv-payments-prod")));
    ASSERT_TRUE(WaitUntil([&] { return app->Main().Editor() && !app->Main().Editor()->IsLoading(); }));
    Key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(Shows(QStringLiteral("assistantDock")));
    Window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    Key(Qt::Key_F, Qt::ControlModifier);

    const int rows = static_cast<int>(app->Main().Editor()->Secrets().size());
    ASSERT_GE(rows, 12);
    QQuickItem *list = WalkTo(QStringLiteral("Rows"), rows);
    ASSERT_NE(list, nullptr);
    const QString last = app->Main().Editor()->Secrets().back()->Name();
    EXPECT_TRUE(
        Inside(InEditorRow(last, QStringLiteral("moreButton")), list->property("currentItem").value<QQuickItem *>()));
    // Beside the dock the row's buttons fold into its "...", whose menu holds every action.
    QQuickItem *eye = InEditorRow(last, QStringLiteral("eyeButton"));
    ASSERT_NE(eye, nullptr);
    EXPECT_FALSE(eye->isVisible());
    TabThroughTheCurrentRow(Window(), list, {QStringLiteral("moreButton")});
    QTest::keyClick(Window(), Qt::Key_Tab, Qt::ShiftModifier);
    Pump(2);
    ASSERT_EQ(Window()->activeFocusItem(), InEditorRow(last, QStringLiteral("moreButton")));
    Key(Qt::Key_Space);
    auto *menu = Find<QObject>(QStringLiteral("rowMenu"));
    ASSERT_TRUE(WaitUntil([&] { return menu->property("opened").toBool(); }));
    QTest::keyClick(Window(), Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !menu->property("visible").toBool(); }));
    SaveScreenshots(QStringLiteral("keyboard-list-editor"), [&] {
        ASSERT_TRUE(WaitUntil([&] { return app->Main().Editor() && !app->Main().Editor()->IsLoading(); }));
        QQuickItem *shown = ShownIn(Window(), QStringLiteral("Rows"));
        ASSERT_NE(shown, nullptr);
        ShowRow(shown, rows - 1);
    });
}

// Fourteen required secrets missing from three vaults: forty-two problems, each one opened from
// the keyboard.
TEST_F(LongListsTest, EveryProblemOfTheRulesCheckIsReachedFromTheKeyboardOnDesktop)
{
    Start();
    SignInThroughThePanel();
    SmallScreenWindow();
    QByteArray required;
    for (int i = 1; i <= 14; ++i)
        required += QStringLiteral("%1\"required-%2\": {\"required\": true}")
                        .arg(i > 1 ? QStringLiteral(", ") : QString())
                        .arg(i, 2, 10, QLatin1Char('0'))
                        .toUtf8();
    UseRulesFile(R"({"vault": {"secrets": {)" + required + "}}}");
    auto &rules = *app->Main().RulesCheck();
    const QStringList checked{QStringLiteral("kv-analytics"), QStringLiteral("kv-payments-dev"),
                              QStringLiteral("kv-payments-prod")};
    for (auto *choice : rules.Choices())
        choice->SetIsChecked(checked.contains(choice->Name()));
    Click(Find(QStringLiteral("tab:Rules check")));
    Click(ShownIn(Window(), QStringLiteral("checkButton")));
    ASSERT_TRUE(WaitUntil([&] { return rules.Summary().has_value() && !rules.IsChecking(); }));
    ASSERT_EQ(rules.Problems().size(), 42u);

    QQuickItem *list = WalkTo(QStringLiteral("problemList"), 42);
    ASSERT_NE(list, nullptr);
    SaveScreenshots(QStringLiteral("keyboard-list-rules-problems"), [&] { ShowRow(list, 41); });
    ShowRow(list, 41);
    const auto *problem = rules.Problems().back();
    TabThroughTheCurrentRow(Window(), list, {QStringLiteral("openButton")});
    // Back to the last problem's Open, which opens its vault filtered to its secret.
    QTest::keyClick(Window(), Qt::Key_Tab, Qt::ShiftModifier);
    Pump(2);
    ASSERT_NE(Window()->activeFocusItem(), nullptr);
    ASSERT_EQ(Window()->activeFocusItem()->objectName(), QStringLiteral("openButton"));
    Key(Qt::Key_Space);
    ASSERT_TRUE(WaitUntil([&] {
        auto *editor = app->Main().Editor();
        return editor && editor->Title() == problem->VaultName() && editor->Filter() == problem->SecretName();
    }));
}

// A secret opened from Find or from a rules problem, with the keyboard: the opened vault's row of
// it takes the keyboard once the rows are read (a vault opened anew) or at once (the vault on
// show), or the filter box when the vault has no such secret.
TEST_F(LongListsTest, TheRowOfASecretOpenedFromAnotherTabHoldsTheKeyboardOnDesktop)
{
    Start();
    SignInThroughThePanel();
    SmallScreenWindow();
    UseRulesFile(R"({"vault": {"secrets": {
            "secret-2": {"allowed": ["not-this"]},
            "required-01": {"required": true}
        }}})");
    auto &rules = *app->Main().RulesCheck();
    for (auto *choice : rules.Choices())
        choice->SetIsChecked(choice->Name() == QLatin1String("kv-analytics"));

    struct Case
    {
        QString tab;
        QString vault;
        QString secret;
        bool listed;
    };
    const std::vector<Case> cases{
        {QStringLiteral("Find"), QStringLiteral("kv-analytics"), QStringLiteral("secret-1"), true},
        {QStringLiteral("Rules check"), QStringLiteral("kv-analytics"), QStringLiteral("secret-2"), true},
        {QStringLiteral("Rules check"), QStringLiteral("kv-analytics"), QStringLiteral("required-01"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab.toStdString() + " " + c.secret.toStdString());
        int row = -1;
        if (c.tab == QLatin1String("Find")) {
            Click(Find(QStringLiteral("tab:Find")));
            ASSERT_TRUE(WaitForLayout(*Window(), [&] { return Shows(QStringLiteral("FindText")); }));
            Key(Qt::Key_F, Qt::ControlModifier);
            ASSERT_TRUE(WaitUntil([&] {
                return Window()->activeFocusItem() && Window()->activeFocusItem()->objectName() == "FindText";
            }));
            Type(c.secret);
            Key(Qt::Key_Return);
            auto *find = app->Main().Find();
            ASSERT_TRUE(WaitUntil([&] { return find->Summary().has_value() && !find->IsSearching(); }));
            for (std::size_t i = 0; i < find->Results().size(); ++i) {
                if (find->Results()[i]->VaultName() == c.vault && find->Results()[i]->SecretName() == c.secret)
                    row = static_cast<int>(i);
            }
            ASSERT_GE(row, 0);
            WalkToRowButton(QStringLiteral("resultList"), row, QStringLiteral("openButton"));
        } else {
            Click(Find(QStringLiteral("tab:Rules check")));
            Click(ShownIn(Window(), QStringLiteral("checkButton")));
            ASSERT_TRUE(WaitUntil([&] { return rules.Summary().has_value() && !rules.IsChecking(); }));
            for (std::size_t i = 0; i < rules.Problems().size(); ++i) {
                if (rules.Problems()[i]->VaultName() == c.vault && rules.Problems()[i]->SecretName() == c.secret)
                    row = static_cast<int>(i);
            }
            ASSERT_GE(row, 0);
            WalkToRowButton(QStringLiteral("problemList"), row, QStringLiteral("openButton"));
        }
        if (HasFatalFailure())
            return;
        // The vault is read anew unless it is the one on show.
        const bool anew = !app->Main().Editor() || app->Main().Editor()->VaultName() != c.vault;
        QTest::keyClick(Window(), Qt::Key_Space);
        ASSERT_EQ(app->Main().SelectedTab(), KeyVault::Desktop::MainViewModel::VaultsTab);
        ASSERT_NE(app->Main().Editor(), nullptr);
        EXPECT_EQ(app->Main().Editor()->IsLoading(), anew);
        ASSERT_TRUE(WaitUntil([&] { return !app->Main().Editor()->IsLoading(); }));
        if (c.listed) {
            ExpectTheKeyboardOnTheRowOf(c.secret);
        } else {
            ASSERT_TRUE(WaitUntil([&] {
                return Window()->activeFocusItem() == ShownIn(Window(), QStringLiteral("SecretFilter"));
            })) << Focused().toStdString();
        }
    }
}

// Delete from the keyboard ("..." > Delete... > Yes) in a list longer than its view: the row after
// the deleted one takes its place with the keyboard, or the one before when it was the last; Undo
// gives the keyboard to the restored row.
TEST_F(LongListsTest, ADeleteFromTheKeyboardLeavesTheKeyboardInTheDeletedRowsPlaceOnDesktop)
{
    Start();
    for (const char *name : {"secret-9", "secret-10", "secret-11"})
        azure->vaults[3]->AddSecret(name, "value");
    SignInThroughThePanel();
    SmallScreenWindow();
    Click(Find(QStringLiteral("vault:kv-analytics")));
    auto *editor = app->Main().Editor();
    ASSERT_TRUE(WaitUntil([&] { return editor && !editor->IsLoading() && editor->Secrets().size() == 11; }));
    Key(Qt::Key_F, Qt::ControlModifier);
    Type(QStringLiteral("secret"));
    QQuickItem *list = nullptr;
    ASSERT_TRUE(WaitForLayout(*Window(), [&] {
        list = ShownIn(Window(), QStringLiteral("Rows"));
        return list && list->property("contentHeight").toDouble() > list->height();
    }));

    struct Case
    {
        QString step;
        int row; // -1 for the last
        bool undo;
    };
    const std::vector<Case> cases{
        {QStringLiteral("the third of eleven, then undone"), 2, true},
        {QStringLiteral("the first"), 0, false},
        {QStringLiteral("the last"), -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step.toStdString());
        const int count = static_cast<int>(editor->Secrets().size());
        const int row = c.row < 0 ? count - 1 : c.row;
        const QString deleted = editor->Secrets()[row]->Name();
        const QString next = editor->Secrets()[row + 1 < count ? row + 1 : row - 1]->Name();
        WalkToRowButton(QStringLiteral("Rows"), row, QStringLiteral("moreButton"));
        if (HasFatalFailure())
            return;
        Key(Qt::Key_Space);
        ChooseFromTheMenu(QStringLiteral("moreMenu"), QStringLiteral("moreDelete"));
        AnswerFromTheKeyboard();
        ASSERT_TRUE(WaitUntil([&] { return static_cast<int>(editor->Secrets().size()) == count - 1; }));
        ExpectTheKeyboardOnTheRowOf(next);
        if (!c.undo)
            continue;
        ASSERT_TRUE(TabOnTo(QStringLiteral("undoLink"))) << Focused().toStdString();
        Key(Qt::Key_Space);
        ASSERT_TRUE(WaitUntil([&] { return static_cast<int>(editor->Secrets().size()) == count; }));
        ExpectTheKeyboardOnTheRowOf(deleted);
    }
}

// Twenty more apps than the harness's three sites.
TEST_F(LongListsTest, EveryAppIsReachedFromTheKeyboardOnDesktop)
{
    Start();
    for (int i = 1; i <= 20; ++i) {
        azure->AddApp({QStringLiteral("app-%1").arg(i, 2, 10, QLatin1Char('0')), std::nullopt, QStringLiteral("app"),
                       QStringLiteral("westeurope"), "/health"});
    }
    SignInThroughThePanel();
    SmallScreenWindow();
    auto *apps = app->Main().Apps();
    const auto loaded = [&] {
        if (!apps->IsLoaded() && !apps->IsLoading())
            Key(Qt::Key_F5);
        return WaitUntil([&] { return apps->IsLoaded() && !apps->IsLoading(); });
    };
    Click(Find(QStringLiteral("tab:Apps")));
    ASSERT_TRUE(loaded());
    const int rows = static_cast<int>(apps->Apps().size());
    ASSERT_EQ(rows, 23);

    QQuickItem *list = WalkTo(QStringLiteral("appList"), rows);
    ASSERT_NE(list, nullptr);
    // The last site, payments-api, restarts in production and in its staging slot.
    TabThroughTheCurrentRow(Window(), list, {QStringLiteral("restart:Production"), QStringLiteral("restart:staging")});
    SaveScreenshots(QStringLiteral("keyboard-list-apps"), [&] {
        ASSERT_TRUE(loaded());
        QQuickItem *shown = ShownIn(Window(), QStringLiteral("appList"));
        ASSERT_NE(shown, nullptr);
        ShowRow(shown, rows - 1);
    });
}

// Two vaults compared with Show all on, thirty-five secrets more in one of them: forty-eight rows,
// each reached and ticked from the keyboard, and Tab goes on from the rows to the copy card.
TEST_F(LongListsTest, EveryRowOfACompareIsReachedAndTickedFromTheKeyboardOnDesktop)
{
    Start();
    for (int i = 1; i <= 35; ++i)
        azure->vaults[0]->AddSecret(QStringLiteral("extra-%1").arg(i, 2, 10, QLatin1Char('0')).toStdString(), "v");
    SignInThroughThePanel();
    SmallScreenWindow();
    auto &compare = *app->Main().Compare();
    TickTwoVaultsInCompare();
    Click(ShownIn(Window(), QStringLiteral("showAllSwitch")));
    Click(ShownIn(Window(), QStringLiteral("compareButton")));
    ASSERT_TRUE(WaitUntil([&] { return compare.Summary().has_value() && !compare.IsBusy(); }));
    const int rows = static_cast<int>(compare.Rows().size());
    ASSERT_EQ(rows, 48);

    QQuickItem *list = WalkTo(QStringLiteral("compareRows"), rows);
    ASSERT_NE(list, nullptr);
    // Space ticks the row under the keyboard, and no other.
    const auto ticked = [&] {
        QStringList names;
        for (const auto *row : compare.Rows()) {
            if (row->IsTicked())
                names << row->Name();
        }
        return names;
    };
    Key(Qt::Key_Space);
    EXPECT_EQ(ticked(), QStringList{compare.Rows().back()->Name()});
    Key(Qt::Key_Up);
    Key(Qt::Key_Space);
    EXPECT_EQ(ticked(), (QStringList{compare.Rows()[rows - 2]->Name(), compare.Rows().back()->Name()}));
    Key(Qt::Key_Space);
    EXPECT_EQ(ticked(), QStringList{compare.Rows().back()->Name()});
    EXPECT_EQ(list->property("currentIndex").toInt(), rows - 2);

    // Tab goes on to the copy card, and Shift+Tab comes back to the rows.
    QQuickItem *card = ShownIn(Window(), QStringLiteral("copyCard"));
    ASSERT_NE(card, nullptr);
    Key(Qt::Key_Tab);
    ASSERT_NE(Window()->activeFocusItem(), nullptr);
    EXPECT_EQ(Window()->activeFocusItem()->objectName(), QStringLiteral("sourceChooser"));
    EXPECT_TRUE(Inside(Window()->activeFocusItem(), card));
    SaveScreenshots(QStringLiteral("keyboard-list-compare-rows"), [&] {
        QQuickItem *shown = ShownIn(Window(), QStringLiteral("compareRows"));
        ASSERT_NE(shown, nullptr);
        ShowRow(shown, rows - 1);
    });
    ShownIn(Window(), QStringLiteral("sourceChooser"))->forceActiveFocus(Qt::TabFocusReason);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(ListHoldsTheKeyboard(Window(), list));

    // Clear, the card's last, takes the card away with the ticks: the rows have the keyboard again.
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    ASSERT_NE(Window()->activeFocusItem(), nullptr);
    ASSERT_EQ(Window()->activeFocusItem()->objectName(), QStringLiteral("clearTicksLink"));
    Key(Qt::Key_Space);
    EXPECT_EQ(ticked(), QStringList());
    EXPECT_TRUE(WaitUntil([&] { return !card->isVisible() && ListHoldsTheKeyboard(Window(), list); }));
    EXPECT_EQ(list->property("currentIndex").toInt(), rows - 1);

    // A card that goes while the keyboard is elsewhere leaves it there, though a control of the card
    // held it once.
    Key(Qt::Key_Space);
    ASSERT_TRUE(WaitUntil([&] { return card->isVisible(); }));
    Key(Qt::Key_Tab);
    ASSERT_TRUE(Inside(Window()->activeFocusItem(), card)) << Focused().toStdString();
    QQuickItem *filter = ShownIn(Window(), QStringLiteral("compareFilter"));
    ASSERT_NE(filter, nullptr);
    filter->forceActiveFocus(Qt::TabFocusReason);
    compare.ClearTicks();
    EXPECT_TRUE(WaitUntil([&] { return !card->isVisible(); }));
    Pump();
    EXPECT_TRUE(filter->hasActiveFocus()) << Focused().toStdString();
}

// Compare and the copy card's "Copy to the other vaults..." are disabled while their command runs.
// Pressed from the keyboard, each shows its ring again once its command ends, unless the keyboard
// went elsewhere meanwhile; a copy whose comparison takes the card away leaves the rows the keyboard.
TEST_F(LongListsTest, AButtonPressedFromTheKeyboardShowsItsRingAgainOnceItsCommandEndsOnDesktop)
{
    Start();
    SignInThroughThePanel();
    SmallScreenWindow();
    auto &compare = *app->Main().Compare();
    TickTwoVaultsInCompare();
    // Every comparison runs a while: the vaults' listings answer late.
    for (auto &vault : azure->vaults)
        vault->SetLatency("GET", "/secrets", std::chrono::milliseconds(600));
    const auto ringed = [](QQuickItem *button) {
        return button->hasActiveFocus() && button->property("visualFocus").toBool();
    };
    const auto compared = [&] { return WaitUntil([&] { return compare.Summary().has_value() && !compare.IsBusy(); }); };

    QQuickItem *compareButton = ShownIn(Window(), QStringLiteral("compareButton"));
    ASSERT_NE(compareButton, nullptr);
    ASSERT_TRUE(TabOnTo(QStringLiteral("compareButton"))) << Focused().toStdString();
    ASSERT_TRUE(ringed(compareButton));
    Key(Qt::Key_Space);
    ASSERT_TRUE(compare.IsBusy());
    EXPECT_FALSE(compareButton->isEnabled());
    ASSERT_TRUE(compared());
    EXPECT_TRUE(WaitUntil([&] { return ringed(compareButton); })) << Focused().toStdString();

    // Tab while it runs: the keyboard stays where Tab put it.
    Key(Qt::Key_Space);
    ASSERT_TRUE(compare.IsBusy());
    Key(Qt::Key_Tab);
    QQuickItem *moved = Window()->activeFocusItem();
    ASSERT_NE(moved, nullptr);
    ASSERT_TRUE(compared());
    Frame();
    EXPECT_EQ(Window()->activeFocusItem(), moved) << Focused().toStdString();
    EXPECT_FALSE(compareButton->property("visualFocus").toBool());

    // "Copy to the other vaults..." asks first: No gives its ring back; Yes copies, and the
    // comparison after the copy takes the ticks and the card, so the rows have the keyboard. On a
    // desktop the main window is active again while the copy runs; offscreen it is not, until the
    // question's answer asks for it, so the card goes while the window is not the active one.
    QQuickItem *rows = ShownIn(Window(), QStringLiteral("compareRows"));
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(TabTo(Window(), rows));
    Key(Qt::Key_Space);
    QQuickItem *card = ShownIn(Window(), QStringLiteral("copyCard"));
    ASSERT_NE(card, nullptr);
    QQuickItem *syncButton = ShownIn(Window(), QStringLiteral("syncButton"));
    ASSERT_NE(syncButton, nullptr);
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        if (Window()->activeFocusItem() != syncButton) {
            ASSERT_TRUE(TabOnTo(QStringLiteral("syncButton"))) << Focused().toStdString();
        }
        ASSERT_TRUE(ringed(syncButton));
        Key(Qt::Key_Space);
        EXPECT_FALSE(syncButton->isEnabled());
        AnswerFromTheKeyboard(yes);
        if (HasFatalFailure())
            return;
        if (!yes) {
            EXPECT_TRUE(WaitUntil([&] { return ringed(syncButton); })) << Focused().toStdString();
            continue;
        }
        ASSERT_TRUE(compared());
        EXPECT_TRUE(WaitUntil([&] { return !card->isVisible() && ListHoldsTheKeyboard(Window(), rows); }))
            << Focused().toStdString();
    }
}

// From the plain tls-cert of kv-payments-dev, the copy dialog shows kv-payments-prod, where it
// belongs to a certificate, as a vault that cannot be written: Space on its row ticks nothing and
// no copy is offered, while Space still ticks a vault that can be written.
TEST_F(LongListsTest, AVaultThatCannotBeWrittenIsNeverTickedFromTheKeyboardOnDesktop)
{
    Start();
    SignInThroughThePanel();
    SmallScreenWindow();
    Click(Find(QStringLiteral("vault:kv-payments-dev")));
    ASSERT_TRUE(WaitUntil([&] { return app->Main().Editor() && !app->Main().Editor()->IsLoading(); }));
    ASSERT_NE(EditorRow(QStringLiteral("tls-cert")), nullptr);
    EditorRow(QStringLiteral("tls-cert"))->CopyToVaultsCommand()->Execute();
    QQuickWindow *dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = Showing(QStringLiteral("Copy to other vaults"))) != nullptr; }));
    dialog->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto *model = qvariant_cast<KeyVault::Desktop::CopyToVaultsViewModel *>(dialog->property("viewModel"));
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !model->IsBusy(); }));
    const auto &targets = model->Targets();
    const auto cert =
        std::find_if(targets.begin(), targets.end(), [](const auto *target) { return !target->CanWrite(); });
    ASSERT_NE(cert, targets.end());
    ASSERT_EQ((*cert)->Name(), QStringLiteral("kv-payments-prod"));
    ASSERT_EQ((*cert)->State(), QStringLiteral("cert"));
    const int certRow = static_cast<int>(cert - targets.begin());
    // A writable row beside it, reached from it with one arrow.
    const int writableRow = certRow > 0 ? certRow - 1 : certRow + 1;
    ASSERT_TRUE(targets[writableRow]->CanWrite());

    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(dialog, key, modifiers);
        Pump(2);
    };
    const auto ticked = [&] {
        QStringList names;
        for (const auto *target : targets) {
            if (target->IsChecked())
                names << target->Name();
        }
        return names;
    };
    QQuickItem *list = In(dialog, QStringLiteral("targetList"));
    ASSERT_NE(list, nullptr);
    Frame(dialog);
    ASSERT_TRUE(TabTo(dialog, list));
    for (int i = 0; i < certRow; ++i)
        press(Qt::Key_Down);
    ASSERT_EQ(list->property("currentIndex").toInt(), certRow);
    press(Qt::Key_Space);
    ASSERT_EQ(ticked(), QStringList());

    // "Copy..." from the keyboard asks nothing: no vault is ticked.
    press(Qt::Key_Tab);
    ASSERT_NE(dialog->activeFocusItem(), nullptr);
    ASSERT_EQ(dialog->activeFocusItem()->objectName(), QStringLiteral("copyButton"));
    QQuickItem *copyButton = dialog->activeFocusItem();
    press(Qt::Key_Space);
    EXPECT_TRUE(WaitUntil([&] { return model->Error() == QStringLiteral("Tick at least one vault to copy to."); }));
    EXPECT_EQ(Showing(QStringLiteral("Tarnwick")), nullptr);
    // Its command ran, disabling it for a moment: it has the keyboard with its ring again.
    EXPECT_TRUE(WaitUntil(
        [&] { return dialog->activeFocusItem() == copyButton && copyButton->property("visualFocus").toBool(); }));

    // Back on the rows, Space ticks the writable vault beside it.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(ListHoldsTheKeyboard(dialog, list));
    press(writableRow < certRow ? Qt::Key_Up : Qt::Key_Down);
    press(Qt::Key_Space);
    EXPECT_EQ(ticked(), QStringList{targets[writableRow]->Name()});
    press(Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return Showing(QStringLiteral("Copy to other vaults")) == nullptr; }));
}

// Every window the main window opens, opened from the keyboard: the keyboard is on show in it at
// once, on a form's first box, on a list window's list (whose first row takes the ring once the
// rows are read, and which rings its whole view while it has none), or else on the default button.
TEST_F(LongListsTest, EveryWindowOpensWithTheKeyboardOnShowOnDesktop)
{
    Start();
    SignInThroughThePanel();
    SmallScreenWindow();
    Click(Find(QStringLiteral("vault:kv-payments-prod")));
    auto *editor = app->Main().Editor();
    ASSERT_TRUE(WaitUntil([&] { return editor && !editor->IsLoading(); }));
    const QString secret = editor->Secrets().front()->Name();
    // The history is still being read when its window takes the keyboard.
    azure->vaults[0]->SetLatency("GET", "/secrets/" + secret.toStdString() + "/versions", std::chrono::seconds(3));

    const auto fromTheMenuBar = [&](Qt::Key letter, const QString &menu, const QString &action) {
        return [=, this] {
            Key(letter, Qt::AltModifier);
            ChooseFromTheMenu(menu, action);
        };
    };
    const auto fromTheRowMenu = [&](const QString &entry) {
        return [=, this] {
            WalkToRowButton(QStringLiteral("Rows"), 0, QStringLiteral("moreButton"));
            Key(Qt::Key_Space);
            ChooseFromTheMenu(QStringLiteral("moreMenu"), entry);
        };
    };
    const auto fromTheDock = [&](const QString &button) {
        return [=, this] {
            if (!Shows(QStringLiteral("assistantDock")))
                Key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
            const QQuickItem *focused = Window()->activeFocusItem();
            if (!focused || focused->objectName() != button) {
                ASSERT_TRUE(TabOnTo(button)) << Focused().toStdString();
            }
            Key(Qt::Key_Space);
        };
    };
    struct Case
    {
        QString title;
        std::function<void()> open;
        QString first;
    };
    const std::vector<Case> cases{
        {QStringLiteral("Settings"),
         fromTheMenuBar(Qt::Key_F, QStringLiteral("fileMenu"), QStringLiteral("settingsAction")),
         QStringLiteral("tenantBox")},
        {QStringLiteral("About Tarnwick Key Vault"),
         fromTheMenuBar(Qt::Key_H, QStringLiteral("helpMenu"), QStringLiteral("aboutAction")),
         QStringLiteral("closeButton")},
        {QStringLiteral("Check for updates"),
         [this] {
             ASSERT_TRUE(TabOnTo(QStringLiteral("accountButton"))) << Focused().toStdString();
             Key(Qt::Key_Return);
             ChooseFromTheMenu(QStringLiteral("accountMenu"), QStringLiteral("updateItem"));
         },
         QStringLiteral("closeButton")},
        {QStringLiteral("Tarnwick Key Vault"),
         [] { Desktop::CrashHandler::OnScreenError(std::make_exception_ptr(std::runtime_error("boom"))); },
         QStringLiteral("closeButton")},
        {QStringLiteral("Recent changes: kv-payments-prod"),
         fromTheMenuBar(Qt::Key_V, QStringLiteral("vaultMenu"), QStringLiteral("showChangesAction")),
         QStringLiteral("changeList")},
        // With no deleted secret, the list rings its whole view.
        {QStringLiteral("Deleted secrets: kv-payments-prod"),
         fromTheMenuBar(Qt::Key_V, QStringLiteral("vaultMenu"), QStringLiteral("showDeletedAction")),
         QStringLiteral("secretList")},
        {QStringLiteral("Deleted secrets: kv-payments-prod"),
         [&, deleted = fromTheMenuBar(Qt::Key_V, QStringLiteral("vaultMenu"), QStringLiteral("showDeletedAction"))] {
             azure->vaults[0]->AddSecret("old-secret", "value");
             azure->vaults[0]->Delete("old-secret");
             deleted();
         },
         QStringLiteral("secretList")},
        {QStringLiteral("History: ") + secret, fromTheRowMenu(QStringLiteral("moreHistory")),
         QStringLiteral("versionList")},
        {QStringLiteral("Copy to other vaults"), fromTheRowMenu(QStringLiteral("moreCopyToVaults")),
         QStringLiteral("targetList")},
        {QStringLiteral("AI Assistant"), fromTheDock(QStringLiteral("settingsButton")), QStringLiteral("providerBox")},
        {QStringLiteral("Tarnwick AI Assistant"), fromTheDock(QStringLiteral("popOutButton")),
         QStringLiteral("setUpButton")},
        // Once a key is kept, there is a question to ask.
        {QStringLiteral("Tarnwick AI Assistant"),
         [&, popOut = fromTheDock(QStringLiteral("popOutButton"))] {
             auto *settings = app->Main().Assistant()->createSettings(nullptr);
             settings->SetKey(QStringLiteral("sk-ant-e2e"));
             ASSERT_TRUE(settings->SaveCore());
             app->Main().Assistant()->SettingsClosed(settings);
             ASSERT_TRUE(app->Main().Assistant()->IsSetUp());
             popOut();
         },
         QStringLiteral("question")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        MainWindowActiveAgain();
        if (HasFatalFailure())
            return;
        c.open();
        if (HasFatalFailure())
            return;
        // The crash window has the main window's title. A window made for one showing is destroyed
        // as it hides.
        QPointer<QQuickWindow> opened;
        ASSERT_TRUE(WaitUntil([&] { return (opened = Showing(c.title, Window())) != nullptr; }));
        // Whether the window's rows were still being read when it took the keyboard.
        auto *model = opened->property("viewModel").value<QObject *>();
        const auto loading = [model] { return model && model->property("isLoading").toBool(); };
        std::optional<bool> tookItLoading;
        const auto taken = [&] {
            if (!tookItLoading && opened->activeFocusItem())
                tookItLoading = loading();
        };
        const auto took = QObject::connect(opened, &QQuickWindow::activeFocusItemChanged, taken);
        taken();
        EXPECT_TRUE(WaitForLayout(*opened, [&] { return !loading() && KeyboardOnShow(opened) == c.first; }))
            << KeyboardOnShow(opened).toStdString();
        QObject::disconnect(took);
        // A list rings its first row; the history's came while the list held the keyboard.
        QQuickItem *first = In(opened, c.first);
        if (first && first->findChild<QQuickItem *>(QStringLiteral("rowFocus")) &&
            first->property("count").toInt() > 0) {
            EXPECT_EQ(first->property("currentIndex").toInt(), 0);
        }
        if (c.first == QLatin1String("versionList")) {
            EXPECT_EQ(tookItLoading, std::optional<bool>(true));
        }

        if (opened->property("cancelButton").value<QObject *>())
            QTest::keyClick(opened, Qt::Key_Escape);
        else
            opened->close();
        ASSERT_TRUE(WaitUntil([&] { return !opened || !opened->isVisible(); }));
    }
}

} // namespace
