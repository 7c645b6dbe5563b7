#include "MainWindowFixture.h"

#include "support/RowWalk.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/AppsViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/CompareViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/CopyToVaultsViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/MainViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/RulesCheckViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/SecretRowViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/VaultChoiceViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/VaultEditorViewModel.h"

#include <QTest>

#include <algorithm>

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
    Click(Find(QStringLiteral("tab:Compare")));
    Frame();
    for (const QString vault : {"kv-payments-prod", "kv-payments-dev"})
        Click(ShownIn(Window(), QStringLiteral("compareChoice:") + vault));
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
    press(Qt::Key_Space);
    EXPECT_TRUE(WaitUntil([&] { return model->Error() == QStringLiteral("Tick at least one vault to copy to."); }));
    EXPECT_EQ(Showing(QStringLiteral("Tarnwick")), nullptr);

    // Back on the rows, Space ticks the writable vault beside it.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(ListHoldsTheKeyboard(dialog, list));
    press(writableRow < certRow ? Qt::Key_Up : Qt::Key_Down);
    press(Qt::Key_Space);
    EXPECT_EQ(ticked(), QStringList{targets[writableRow]->Name()});
    press(Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return Showing(QStringLiteral("Copy to other vaults")) == nullptr; }));
}

} // namespace
