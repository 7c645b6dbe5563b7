#include "MainWindowFixture.h"

#include "support/RowWalk.h"
#include "support/TestEnvironment.h"
#include "support/ViewHost.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/CompareViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/CopyToVaultsViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/FindViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/MainViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/RulesCheckViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/SecretRowViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/VaultChoiceViewModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Tarnwick;
using namespace Tarnwick::Testing;
using KeyVault::Desktop::CopyToVaultsViewModel;
using KeyVault::Desktop::MainViewModel;

namespace {

const QStringList Tabs{"Vaults", "Find", "Compare", "Rules check", "Apps"};

bool InsideFlickable(const QQuickItem *item)
{
    for (const QQuickItem *parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (parent->inherits("QQuickFlickable"))
            return true;
    }
    return false;
}

// Controls that end past the edges of their area (the window, or the part of it left beside the
// assistant's dock): cut off or covered where a user cannot reach them. Rows of a list may lie
// below its fold; they only need to fit across.
void CollectClipped(const QQuickItem *item, const QRectF &area, QStringList &clipped)
{
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return;
    if (item->inherits("QQuickControl")) {
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const bool across = box.left() < area.left() - 0.5 || box.right() > area.right() + 0.5;
        const bool down = !InsideFlickable(item) && box.bottom() > area.bottom() + 0.5;
        if (across || down) {
            clipped << QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
                           .arg(item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                             : item->objectName(),
                                item->property("text").toString())
                           .arg(box.left())
                           .arg(box.top())
                           .arg(box.width())
                           .arg(box.height());
        }
    }
    for (const QQuickItem *child : item->childItems())
        CollectClipped(child, area, clipped);
}

// The vault ticks of the Compare and Rules check lists that are on show.
QList<const QQuickItem *> TicksShown(const QQuickItem *item)
{
    QList<const QQuickItem *> ticks;
    if (!item->isVisible())
        return ticks;
    if (item->objectName().startsWith(QLatin1String("choice:")) ||
        item->objectName().startsWith(QLatin1String("compareChoice:")))
        ticks.push_back(item);
    for (const QQuickItem *child : item->childItems())
        ticks += TicksShown(child);
    return ticks;
}

// Every tab of the main window as a new user meets it over thirty vaults, at the usual, a small
// screen's and the smallest window size, in both themes: a picture of each, no control cut off by the window's
// edges, and how long each tab takes to show.
class MultiVaultPassTest : public MainWindowTest
{
protected:
    void TearDown() override
    {
        QTest::qWait(300);
        MainWindowTest::TearDown();
    }

    // What the tab needs before it can be looked at.
    void Settle(const QString &tab)
    {
        if (tab == QLatin1String("Apps")) {
            auto *apps = app->Main().Apps();
            if (!apps->IsLoaded() && !apps->IsLoading())
                Key(Qt::Key_F5);
            EXPECT_TRUE(WaitUntil([&] { return apps->IsLoaded() && !apps->IsLoading(); }));
        }
        Pump(10);
        // Geometry is settled once the window has laid out for a frame.
        Frame();
    }
};

TEST_F(MultiVaultPassTest, EveryTabOverThirtyVaultsInBothThemesOnDesktop)
{
    Start(25);
    SignInThroughThePanel();
    ASSERT_TRUE(WaitUntil([&] { return app->Main().Vaults()->Vaults().size() == 30; }));
    Click(Find(QStringLiteral("vault:kv-payments-prod")));
    ASSERT_TRUE(WaitUntil([&] { return app->Main().Editor() && !app->Main().Editor()->IsLoading(); }));

    // The usual size, the window a 1024 by 700 screen opens, and the smallest.
    for (const QSize size : {QSize(1280, 780), QSize(1008, 652), QSize(720, 420)}) {
        Window()->resize(size);
        ASSERT_TRUE(WaitUntil([&] { return Window()->size() == size; }));
        for (const QString &tab : Tabs) {
            SCOPED_TRACE(tab.toStdString() + " at " + std::to_string(size.width()));
            QElapsedTimer shown;
            bool painted = false;
            const auto connection =
                QObject::connect(Window(), &QQuickWindow::frameSwapped, Window(), [&painted] { painted = true; });
            shown.start();
            Click(Find(QStringLiteral("tab:") + tab));
            ASSERT_TRUE(WaitUntil([&] { return painted; }));
            const qint64 paintMs = shown.elapsed();
            QObject::disconnect(connection);
            Settle(tab);
            const qint64 readyMs = shown.elapsed();
            std::printf("%s at %dx%d: painted after %lld ms, ready after %lld ms\n", qPrintable(tab), size.width(),
                        size.height(), static_cast<long long>(paintMs), static_cast<long long>(readyMs));

            QStringList clipped;
            EXPECT_TRUE(WaitForLayout(*Window(), [&] {
                clipped.clear();
                CollectClipped(Window()->contentItem(), QRectF(0, 0, Window()->width(), Window()->height()), clipped);
                const QList<const QQuickItem *> ticks = TicksShown(Window()->contentItem());
                return clipped.isEmpty() && std::all_of(ticks.begin(), ticks.end(),
                                                        [](const QQuickItem *tick) { return tick->width() >= 170; });
            }));
            EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QStringLiteral("\n")).toStdString();
            // The tick lists keep room for the vaults' names.
            for (const QQuickItem *tick : TicksShown(Window()->contentItem()))
                EXPECT_GE(tick->width(), 170) << tick->objectName().toStdString();

            QString name = tab.toLower();
            name.replace(QLatin1Char(' '), QLatin1Char('-'));
            SaveScreenshots(QStringLiteral("pass-%1-%2").arg(size.width()).arg(name), [&] { Settle(tab); });
        }
    }
}

// The docked assistant takes its room beside the tabs without squeezing them: a small window grows
// to hold both, a wide one keeps the dock's width, and a narrower one narrows the dock first.
TEST_F(MultiVaultPassTest, TheDockedAssistantLeavesEveryTabWholeOnDesktop)
{
    Start();
    SignInThroughThePanel();
    Click(Find(QStringLiteral("vault:kv-payments-prod")));
    ASSERT_TRUE(WaitUntil([&] { return app->Main().Editor() && !app->Main().Editor()->IsLoading(); }));
    Window()->resize(720, 600);
    ASSERT_TRUE(WaitUntil([&] { return Window()->width() == 720; }));
    Key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(Shows(QStringLiteral("assistantDock")));
    auto *dock = Find(QStringLiteral("assistantDock"));
    EXPECT_EQ(Window()->minimumWidth(), 1020);
    // Without a window manager nothing holds the window to its new minimum; do as one would.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        Window()->resize(Window()->minimumWidth(), 600);

    struct Case
    {
        int asked;
        int width; // the window's width once the window manager has placed it
        double dock;
    };
    for (const Case &c : {Case{720, 1020, 300}, Case{1280, 1280, 400}, Case{1100, 1100, 380}}) {
        SCOPED_TRACE(c.asked);
        if (c.asked != 720)
            Window()->resize(c.asked, 600);
        ASSERT_TRUE(WaitUntil([&] { return Window()->width() == c.width && dock->width() == c.dock; }))
            << Window()->width() << " " << dock->width();
        Pump(10);
        for (const QString &tab : Tabs) {
            SCOPED_TRACE(tab.toStdString());
            Click(Find(QStringLiteral("tab:") + tab));
            Settle(tab);
            QRectF beside;
            QStringList clipped;
            EXPECT_TRUE(WaitForLayout(*Window(), [&] {
                beside = QRectF(0, 0, dock->mapToScene(QPointF(0, 0)).x(), Window()->height());
                clipped.clear();
                CollectClipped(Find(QStringLiteral("tabs")), beside, clipped);
                CollectClipped(dock, QRectF(0, 0, Window()->width(), Window()->height()), clipped);
                return beside.width() >= 720 && clipped.isEmpty();
            }));
            EXPECT_GE(beside.width(), 720);
            EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QStringLiteral("\n")).toStdString();
        }
    }
}

// A keyboard user reaches every row of the long lists over thirty vaults: Tab reaches the list,
// Down brings each row into view with its ring, Space ticks the row under the keyboard (and no
// other), and Tab leaves the list.
TEST_F(MultiVaultPassTest, EveryRowOfTheLongListsIsReachedFromTheKeyboardOnDesktop)
{
    Start(25);
    SignInThroughThePanel();
    ASSERT_TRUE(WaitUntil([&] { return app->Main().Vaults()->Vaults().size() == 30; }));
    Window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));

    struct TickList
    {
        QString tab;
        QString list;
        std::function<const std::vector<KeyVault::Desktop::VaultChoiceViewModel *> &()> choices;
    };
    const std::vector<TickList> tickLists{
        {QStringLiteral("Compare"),
         QStringLiteral("compareChoices"), [&]() -> const auto &{return app->Main().Compare()->Choices();
}
} // namespace
, {QStringLiteral("Rules check"),
   QStringLiteral("choiceList"), [&]() -> const auto &{return app->Main().RulesCheck()->Choices();
}
}
,
}
;
for (const TickList &tickList : tickLists) {
    SCOPED_TRACE(tickList.tab.toStdString());
    Click(Find(QStringLiteral("tab:") + tickList.tab));
    Settle(tickList.tab);
    auto *list = ShownIn(Window(), tickList.list);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(TabTo(Window(), list));
    WalkEveryRow(Window(), list, 30);
    Key(Qt::Key_Space);
    QStringList ticked;
    for (const auto *choice : tickList.choices()) {
        if (choice->IsChecked())
            ticked << choice->Name();
    }
    EXPECT_EQ(ticked, QStringList{tickList.choices().back()->Name()});
    QString name = tickList.tab.toLower();
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    SaveScreenshots(QStringLiteral("keyboard-list-") + name, [&] {
        list->forceActiveFocus(Qt::TabFocusReason);
        QMetaObject::invokeMethod(list, "moveTo", Q_ARG(QVariant, 22));
        Frame();
    });
    Key(Qt::Key_Tab);
    EXPECT_FALSE(Inside(Window()->activeFocusItem(), list));
}

// Find: an empty search lists every secret of every vault.
Click(Find(QStringLiteral("tab:Find")));
Settle(QStringLiteral("Find"));
Key(Qt::Key_F, Qt::ControlModifier);
Key(Qt::Key_Return);
auto *find = app->Main().Find();
ASSERT_TRUE(WaitUntil([&] { return find->Summary().has_value() && !find->IsSearching(); }));
QQuickItem *results = nullptr;
// The list shows and lays out its rows in its own time.
ASSERT_TRUE(WaitForLayout(*Window(), [&] {
    results = ShownIn(Window(), QStringLiteral("resultList"));
    return results && results->property("contentHeight").toDouble() > results->height();
}));
ASSERT_TRUE(TabTo(Window(), results));
WalkEveryRow(Window(), results, static_cast<int>(find->Results().size()));
SaveScreenshots(QStringLiteral("keyboard-list-find"), [&] {
    results->forceActiveFocus(Qt::TabFocusReason);
    QMetaObject::invokeMethod(results, "moveTo", Q_ARG(QVariant, 40));
    Frame();
});
results->forceActiveFocus(Qt::TabFocusReason);
Key(Qt::Key_Tab);
EXPECT_EQ(Window()->activeFocusItem()->objectName(), QStringLiteral("openButton"));
EXPECT_TRUE(Inside(Window()->activeFocusItem(), results->property("currentItem").value<QQuickItem *>()));

// Copy to other vaults: twenty-nine targets.
Click(Find(QStringLiteral("tab:Vaults")));
Click(Find(QStringLiteral("vault:kv-payments-prod")));
ASSERT_TRUE(WaitUntil([&] { return app->Main().Editor() && !app->Main().Editor()->IsLoading(); }));
ASSERT_NE(EditorRow(QStringLiteral("secret-1")), nullptr);
EditorRow(QStringLiteral("secret-1"))->CopyToVaultsCommand()->Execute();
QQuickWindow *dialog = nullptr;
ASSERT_TRUE(WaitUntil([&] { return (dialog = Showing(QStringLiteral("Copy to other vaults"))) != nullptr; }));
dialog->requestActivate();
ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
auto *model = qvariant_cast<CopyToVaultsViewModel *>(dialog->property("viewModel"));
ASSERT_TRUE(WaitUntil([&] { return !model->IsBusy(); }));
auto *targets = In(dialog, QStringLiteral("targetList"));
ASSERT_NE(targets, nullptr);
ASSERT_TRUE(WaitForLayout(*dialog, [&] { return targets->property("contentHeight").toDouble() > targets->height(); }));
ASSERT_TRUE(TabTo(dialog, targets));
WalkEveryRow(dialog, targets, 29);
QTest::keyClick(dialog, Qt::Key_Space);
Pump();
Frame(dialog);
dialog->grabWindow().save(QDir(ScreenshotFolder()).absoluteFilePath(QStringLiteral("keyboard-list-copy.png")));
QStringList ticked;
for (const auto *target : model->Targets()) {
    if (target->IsChecked())
        ticked << target->Name();
}
EXPECT_EQ(ticked, QStringList{model->Targets().back()->Name()});
QTest::keyClick(dialog, Qt::Key_Escape);
EXPECT_TRUE(WaitUntil([&] { return Showing(QStringLiteral("Copy to other vaults")) == nullptr; }));
}

} // namespace
