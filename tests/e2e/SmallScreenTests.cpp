#include "MainWindowFixture.h"

#include "support/ItemTree.h"
#include "support/RowWalk.h"
#include "support/TestEnvironment.h"
#include "support/ViewHost.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/MainViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/SecretRowViewModel.h"

#include "Tarnwick.Desktop/Settings/SettingsStore.h"

#include "Tarnwick.Core/Update/UpdateClient.h"

#include <QDir>
#include <QFile>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>

#include <functional>
#include <algorithm>

using namespace Tarnwick;
using namespace Tarnwick::Testing;

namespace {

// Sets an X property of a window the way a panel would, through xprop.
bool SetXProperty(WId window, const QString &name, const QString &format, const QString &value)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("-f"), name,
                                          format, QStringLiteral("-set"), name, value});
    return xprop.waitForFinished(5000) && xprop.exitCode() == 0;
}

// A panel along the right and bottom edges of the screen that reserves all of it but the
// top-left corner of the size asked for: what a window manager then offers as the screen's
// available area, as on a small laptop with a panel.
class ReservedEdges
{
public:
    explicit ReservedEdges(QSize corner)
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QRect whole = screen->geometry();
        m_panel.setFlags(Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        m_panel.setGeometry(whole.right() - 10, whole.bottom() - 10, 10, 10);
        m_panel.show();
        (void)QTest::qWaitForWindowExposed(&m_panel);
        const int right = whole.width() - corner.width();
        const int bottom = whole.height() - corner.height();
        // left, right, top, bottom, then the start and end of each edge's reservation.
        const QString strut = QStringLiteral("0, %1, 0, %2, 0, 0, 0, %3, 0, 0, 0, %4")
                                  .arg(right)
                                  .arg(bottom)
                                  .arg(whole.height() - 1)
                                  .arg(whole.width() - 1);
        m_set = SetXProperty(m_panel.winId(), QStringLiteral("_NET_WM_STRUT_PARTIAL"), QStringLiteral("32c"), strut) &&
                WaitUntil([&] { return screen->availableGeometry().size() == corner; });
    }
    ~ReservedEdges()
    {
        m_panel.close();
        m_panel.destroy();
        QScreen *screen = QGuiApplication::primaryScreen();
        (void)WaitUntil([&] { return screen->availableGeometry() == screen->geometry(); });
    }

    bool IsSet() const { return m_set; }

private:
    QRasterWindow m_panel;
    bool m_set = false;
};

// Buttons on show that a user does not see whole: past the window's edges, or cut by a part
// that clips them (a list shows its rows only inside itself). Rows below a list's fold are
// reached by scrolling, so there only the width counts.
void CollectCutButtons(const QQuickItem *item, QStringList &cut)
{
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return;
    if (item->inherits("QQuickAbstractButton")) {
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        QRectF room(0, 0, item->window()->width(), item->window()->height());
        bool scrolled = false;
        for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
            scrolled = scrolled || up->inherits("QQuickFlickable");
            if (up->clip())
                room &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
        }
        const bool across = box.left() < room.left() - 0.5 || box.right() > room.right() + 0.5;
        const bool down = !scrolled && (box.top() < room.top() - 0.5 || box.bottom() > room.bottom() + 0.5);
        if (across || down) {
            cut << QStringLiteral("%1 \"%2\" at %3,%4 %5x%6 in %7,%8 %9x%10")
                       .arg(item->objectName(), item->property("text").toString())
                       .arg(box.left())
                       .arg(box.top())
                       .arg(box.width())
                       .arg(box.height())
                       .arg(room.left())
                       .arg(room.top())
                       .arg(room.width())
                       .arg(room.height());
        }
    }
    for (const QQuickItem *child : item->childItems())
        CollectCutButtons(child, cut);
}

QStringList CutButtons(QQuickWindow *window)
{
    QStringList cut;
    CollectCutButtons(window->contentItem(), cut);
    return cut;
}

class SmallScreenTest : public MainWindowTest
{
};

// On a screen whose available area is 1024 by 700 the main window opens inside it, frame and
// all: its title bar, menu and status bar on the screen.
TEST_F(SmallScreenTest, TheFirstWindowFitsASmallScreenOnDesktop)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "the available area is the window manager's";
    ReservedEdges edges(QSize(1024, 700));
    ASSERT_TRUE(edges.IsSet());
    Start();
    const QRect available = Window()->screen()->availableGeometry();
    // The window manager frames the window and places it in its own time.
    EXPECT_TRUE(WaitUntil([&] {
        return Window()->frameGeometry() != Window()->geometry() && available.contains(Window()->frameGeometry());
    }));
    const QRect frame = Window()->frameGeometry();
    EXPECT_TRUE(available.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_GE(Window()->width(), 720);
    EXPECT_GE(Window()->height(), 420);
    // As large as the area allows, not the smallest window.
    EXPECT_GE(Window()->width(), 1024 - 20);
    EXPECT_GE(Window()->height(), 700 - 70);
}

// The Compare tab with six vaults in the smallest window: every heading readable and told
// apart from its neighbours, no cell printed over the next, the columns reached by scrolling
// sideways while the ticks and names stay and the scroll bar keeps below the rows, and the copy
// card wrapped inside the tab.
TEST_F(SmallScreenTest, CompareInTheSmallestWindowOverprintsNoCellOnDesktop)
{
    Start(25);
    SignInThroughThePanel();
    ASSERT_TRUE(WaitUntil([&] { return app->Main().Compare()->Choices().size() == 30; }));
    Window()->resize(720, 420);
    ASSERT_TRUE(WaitUntil([&] { return Window()->width() == 720 && Window()->height() == 420; }));
    Click(Find("tab:Compare"));
    const QStringList vaults{"kv-payments-prod", "kv-payments-dev", "KV-Identity",
                             "kv-analytics",     "kv-team0-0",      "kv-team1-1"};
    for (auto *choice : app->Main().Compare()->Choices())
        choice->SetIsChecked(vaults.contains(choice->Name()));
    ASSERT_EQ(app->Main().Compare()->ChoicesModel()->CheckedVaults().size(), 6u);
    Click(ShownIn(Window(), QStringLiteral("compareButton")));
    auto &compare = *app->Main().Compare();
    ASSERT_TRUE(WaitUntil([&] { return !compare.IsBusy() && !compare.CompareCommand()->IsRunning(); }));
    ASSERT_TRUE(WaitUntil([&] { return !compare.Rows().empty(); }));
    const auto cellsShown = [&] {
        int shown = 0;
        for (QQuickItem *cell : AllIn(Window(), QStringLiteral("cell")))
            shown += cell->isVisible() && !cell->property("text").toString().isEmpty();
        return shown;
    };
    EXPECT_TRUE(WaitForLayout(*Window(), [&] {
        return cellsShown() > 6 && std::all_of(vaults.begin(), vaults.end(), [&](const QString &vault) {
                   return ShownIn(Window(), QStringLiteral("heading:") + vault) != nullptr;
               });
    }));

    // Headings: room for a name, elided in the middle, a gap on each side.
    QStringList shown;
    for (const QString &vault : vaults) {
        SCOPED_TRACE(vault.toStdString());
        QQuickItem *heading = ShownIn(Window(), QStringLiteral("heading:") + vault);
        ASSERT_NE(heading, nullptr);
        const qreal room =
            heading->width() - heading->property("leftPadding").toReal() - heading->property("rightPadding").toReal();
        EXPECT_GE(heading->width() - room, 8);
        EXPECT_LE(heading->property("contentWidth").toReal(), room + 0.5);
        const QString elided =
            QFontMetricsF(heading->property("font").value<QFont>())
                .elidedText(vault, static_cast<Qt::TextElideMode>(heading->property("elide").toInt()), room);
        EXPECT_GE(elided.size(), 6) << elided.toStdString();
        shown << elided;
    }
    EXPECT_NE(shown[0], shown[1]) << shown.join(QStringLiteral(" | ")).toStdString();

    // Cells: each text inside its share with a gap to the next.
    int cells = 0;
    for (QQuickItem *cell : AllIn(Window(), QStringLiteral("cell"))) {
        if (!cell->isVisible() || cell->property("text").toString().isEmpty())
            continue;
        ++cells;
        EXPECT_LE(cell->property("contentWidth").toReal() + 8, cell->width())
            << cell->property("text").toString().toStdString();
    }
    EXPECT_GT(cells, 6);

    // The last column comes into view by scrolling sideways, and the headings follow.
    auto *rows = qobject_cast<QQuickItem *>(ShownIn(Window(), QStringLiteral("compareRows")));
    ASSERT_NE(rows, nullptr);
    const qreal contentWidth = rows->property("contentWidth").toReal();
    EXPECT_GT(contentWidth, rows->width());
    rows->setProperty("contentX", contentWidth - rows->width());
    QQuickItem *last = nullptr;
    QRectF lastBox;
    EXPECT_TRUE(WaitForLayout(*Window(), [&] {
        last = ShownIn(Window(), QStringLiteral("heading:") + vaults.last());
        lastBox = last ? last->mapRectToItem(rows, QRectF(0, 0, last->width(), last->height())) : QRectF();
        return last && lastBox.left() >= 0 && lastBox.right() <= rows->width() + 0.5;
    }));
    EXPECT_GE(lastBox.left(), 0);
    EXPECT_LE(lastBox.right(), rows->width() + 0.5);

    // Scrolled sideways, every row in view keeps its name across the list, no vault's cell or
    // heading is drawn over a name or SECRET, and the sideways bar lies over no row.
    const auto box = [](const QQuickItem *item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    // What an item shows: its box as far as the frames that cut their content let it.
    const auto visiblePart = [&](const QQuickItem *item) {
        QRectF area = box(item);
        for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
            if (up->clip())
                area = area.intersected(box(up));
        }
        return area;
    };
    QQuickItem *sideways = ShownIn(Window(), QStringLiteral("compareSideways"));
    ASSERT_NE(sideways, nullptr);
    // Still the list's own bar, at its end.
    EXPECT_NEAR(sideways->property("position").toReal() + sideways->property("size").toReal(), 1.0, 0.01);
    QQuickItem *secret = ShownIn(Window(), QStringLiteral("secretHeading"));
    ASSERT_NE(secret, nullptr);
    EXPECT_GE(box(secret).left(), box(rows).left());
    for (const QString &vault : vaults) {
        QQuickItem *heading = ShownIn(Window(), QStringLiteral("heading:") + vault);
        EXPECT_FALSE(visiblePart(heading).intersects(box(secret))) << vault.toStdString();
    }
    int named = 0;
    for (const auto *row : compare.Rows()) {
        QQuickItem *line = ShownIn(Window(), QStringLiteral("compareRow:") + row->Name());
        if (!line || visiblePart(line).isEmpty())
            continue;
        SCOPED_TRACE(row->Name().toStdString());
        ++named;
        EXPECT_FALSE(visiblePart(line).intersects(box(sideways)));
        QQuickItem *name = Under(line, QStringLiteral("nameText"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->property("text").toString(), row->Name());
        EXPECT_GE(box(name).left(), box(rows).left());
        EXPECT_LE(box(name).right(), box(rows).right());
        for (QQuickItem *cell : AllNamed(line, QStringLiteral("cell")))
            EXPECT_FALSE(visiblePart(cell).intersects(box(name))) << cell->property("text").toString().toStdString();
    }
    EXPECT_GE(named, 2);
    SaveScreenshots(QStringLiteral("compare-smallest-sideways"));

    // The keyboard walks the ticks where they stay: Tab from the filter reaches the list, whose
    // current row keeps its tick inside the list, and Space ticks that row.
    Window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    ShownIn(Window(), QStringLiteral("compareFilter"))->forceActiveFocus(Qt::TabFocusReason);
    for (int i = 0; i < 10 && !ListHoldsTheKeyboard(Window(), rows); ++i)
        Key(Qt::Key_Tab);
    ASSERT_TRUE(ListHoldsTheKeyboard(Window(), rows));
    QQuickItem *line = rows->property("currentItem").value<QQuickItem *>();
    ASSERT_NE(line, nullptr);
    QQuickItem *tick = Under(line, QStringLiteral("rowTick"));
    ASSERT_NE(tick, nullptr);
    EXPECT_GE(box(tick).left(), box(rows).left());
    Key(Qt::Key_Space);
    QStringList ticked;
    for (const auto *row : compare.Rows()) {
        if (row->IsTicked())
            ticked << QStringLiteral("compareRow:") + row->Name();
    }
    EXPECT_EQ(ticked, QStringList{line->objectName()});
    compare.ClearTicks();
    rows->setProperty("contentX", 0);

    // The copy card that a tick brings wraps inside the tab.
    compare.Rows().front()->SetIsTicked(true);
    const QStringList cardParts{"tickedText", "sourceChooser", "syncButton", "clearTicksLink"};
    const auto sceneBox = [](const QQuickItem *item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    EXPECT_TRUE(WaitForLayout(*Window(), [&] {
        const QQuickItem *shown = ShownIn(Window(), QStringLiteral("copyCard"));
        return shown && sceneBox(shown).right() <= Window()->width() &&
               std::all_of(cardParts.begin(), cardParts.end(), [&](const QString &name) {
                   const QQuickItem *part = ShownIn(Window(), name);
                   return part && sceneBox(part).right() <= sceneBox(shown).right() + 0.5;
               });
    }));
    QQuickItem *card = ShownIn(Window(), QStringLiteral("copyCard"));
    ASSERT_NE(card, nullptr);
    const QRectF cardBox = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    EXPECT_LE(cardBox.right(), Window()->width());
    for (const QString &name : cardParts) {
        QQuickItem *part = ShownIn(Window(), name);
        ASSERT_NE(part, nullptr) << name.toStdString();
        const QRectF box = part->mapRectToScene(QRectF(0, 0, part->width(), part->height()));
        EXPECT_LE(box.right(), cardBox.right() + 0.5) << name.toStdString();
    }
    SaveScreenshots(QStringLiteral("compare-smallest"));
}

// The Rules check's problem sentence keeps a readable width in the smallest window: the vault and
// the secret stand above it there, and beside it in a wide one.
TEST_F(SmallScreenTest, RulesCheckKeepsTheProblemSentenceReadableOnDesktop)
{
    Start();
    SignInThroughThePanel();
    UseRulesFile(R"({"vault": {"secrets": {"secret-5": {"required": true}, "secret-2": {"allowed": ["not-this"]}}}})");
    auto &rules = *app->Main().RulesCheck();
    for (auto *choice : rules.Choices())
        choice->SetIsChecked(choice->Name() == QLatin1String("kv-payments-dev") ||
                             choice->Name() == QLatin1String("KV-Identity"));
    Click(Find("tab:Rules check"));
    Click(ShownIn(Window(), QStringLiteral("checkButton")));
    ASSERT_TRUE(WaitUntil([&] { return rules.Summary().has_value() && !rules.IsChecking(); }));
    ASSERT_EQ(rules.Problems().size(), 2u);

    struct Case
    {
        QSize window;
        bool stacked;
    };
    for (const Case c : {Case{QSize(720, 420), true}, Case{QSize(1280, 780), false}}) {
        SCOPED_TRACE(c.window.width());
        Window()->resize(c.window);
        QList<QQuickItem *> messages;
        const auto laidOut = [&] {
            messages = AllIn(Window(), QStringLiteral("messageText"));
            // The status bar's message goes by the same name.
            messages.removeIf([](const QQuickItem *item) {
                const QQuickItem *up = item;
                while (up && up->objectName() != QLatin1String("problemList"))
                    up = up->parentItem();
                return !item->isVisible() || !up;
            });
            return Window()->size() == c.window && messages.size() == 2 &&
                   std::all_of(messages.begin(), messages.end(), [&](const QQuickItem *message) {
                       const QQuickItem *vault = Under(message->parentItem(), QStringLiteral("vaultText"));
                       return message->width() >= 240 && vault && vault->width() >= 100 &&
                              (vault->y() + vault->height() <= message->y()) == c.stacked;
                   });
        };
        EXPECT_TRUE(WaitForLayout(*Window(), laidOut));
        ASSERT_EQ(messages.size(), 2);
        for (QQuickItem *message : messages) {
            EXPECT_GE(message->width(), 240) << message->property("text").toString().toStdString();
            QQuickItem *vault = Under(message->parentItem(), QStringLiteral("vaultText"));
            ASSERT_NE(vault, nullptr);
            EXPECT_GE(vault->width(), 100);
            EXPECT_EQ(vault->y() + vault->height() <= message->y(), c.stacked);
        }
        SaveScreenshots(QStringLiteral("rules-check-%1").arg(c.window.width()));
    }
}

// The editor in the smallest window: the row's buttons fold into "...", whose menu holds every
// action; a shown value goes under the name across the row, readable; and more than one row is
// in view.
TEST_F(SmallScreenTest, TheEditorInTheSmallestWindowKeepsAShownValueReadableOnDesktop)
{
    Start();
    const std::string value(96, 'x');
    azure->vaults[0]->AddSecret("a-long-one", value);
    SignInThroughThePanel();
    Window()->resize(720, 420);
    ASSERT_TRUE(WaitUntil([&] { return Window()->size() == QSize(720, 420); }));
    Click(Find(QStringLiteral("vault:kv-payments-prod")));
    ASSERT_TRUE(WaitUntil([&] { return app->Main().Editor() && !app->Main().Editor()->IsLoading(); }));

    // Rows wholly in view.
    auto *rows = Find(QStringLiteral("Rows"));
    ASSERT_NE(rows, nullptr);
    int whole = 0;
    const auto wholeRows = [&] {
        whole = 0;
        for (QQuickItem *row :
             AllIn(Window(), QStringLiteral("row:a-long-one")) + AllIn(Window(), QStringLiteral("row:secret-1")) +
                 AllIn(Window(), QStringLiteral("row:secret-10")) + AllIn(Window(), QStringLiteral("row:secret-11"))) {
            const QRectF box = row->mapRectToItem(rows, QRectF(0, 0, row->width(), row->height()));
            if (row->isVisible() && box.top() >= 0 && box.bottom() <= rows->height() + 0.5)
                ++whole;
        }
        return whole >= 3;
    };
    EXPECT_TRUE(WaitForLayout(*Window(), wholeRows));
    EXPECT_GE(whole, 3);

    // The strip is folded: "..." alone, its menu with Show.
    EXPECT_FALSE(InEditorRow(QStringLiteral("a-long-one"), QStringLiteral("eyeButton"))->isVisible());
    Click(InEditorRow(QStringLiteral("a-long-one"), QStringLiteral("moreButton")));
    QQuickItem *toggle = ShownIn(Window(), QStringLiteral("menuToggle"));
    ASSERT_NE(toggle, nullptr);
    Click(toggle);
    ASSERT_TRUE(WaitUntil([&] { return EditorRow(QStringLiteral("a-long-one"))->IsShown(); }));
    QQuickItem *shown = InEditorRow(QStringLiteral("a-long-one"), QStringLiteral("rowValueText"));
    ASSERT_NE(shown, nullptr);
    QQuickItem *name = InEditorRow(QStringLiteral("a-long-one"), QStringLiteral("rowNameCell"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(WaitForLayout(*Window(), [&] {
        return shown->width() >= 250 && shown->property("lineCount").toInt() <= 3 &&
               shown->mapToScene(QPointF(0, 0)).y() >= name->mapToScene(QPointF(0, name->height())).y();
    }));
    EXPECT_GE(shown->width(), 250);
    EXPECT_LE(shown->property("lineCount").toInt(), 3);
    EXPECT_GE(shown->mapToScene(QPointF(0, 0)).y(), name->mapToScene(QPointF(0, name->height())).y());
    SaveScreenshots(QStringLiteral("editor-smallest"));
}

// On a screen whose available area is 1024 by 700 the windows that the editor opens fit inside
// it, frame and all, their own size where it fits and the screen's otherwise, with every button
// whole; the history window keeps "Roll back" whole at its smallest width too.
TEST_F(SmallScreenTest, TheEditorsWindowsFitASmallScreenOnDesktop)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "the available area is the window manager's";
    ReservedEdges edges(QSize(1024, 700));
    ASSERT_TRUE(edges.IsSet());
    Start();
    azure->vaults[0]->AddSecret("secret-3", "a newer value");
    azure->vaults[0]->Delete("secret-12");
    SignInThroughThePanel();
    Click(Find(QStringLiteral("vault:kv-payments-prod")));
    ASSERT_TRUE(WaitUntil([&] { return app->Main().Editor() && !app->Main().Editor()->IsLoading(); }));
    const QRect available = Window()->screen()->availableGeometry();

    struct Opening
    {
        QString title;
        std::function<void()> open;
        // The window's content is in once this holds.
        QString shown;
    };
    const std::vector<Opening> openings{
        {QStringLiteral("History: secret-3"),
         [&] { EditorRow(QStringLiteral("secret-3"))->ShowHistoryCommand()->Execute(); },
         QStringLiteral("rollBackButton")},
        {QStringLiteral("Deleted secrets: kv-payments-prod"), [&] { app->Main().ShowDeletedCommand()->Execute(); },
         QStringLiteral("recoverButton")},
        {QStringLiteral("Recent changes: kv-payments-prod"), [&] { app->Main().ShowChangesCommand()->Execute(); },
         QStringLiteral("historyLink")},
        {QStringLiteral("Copy to other vaults"),
         [&] { EditorRow(QStringLiteral("secret-3"))->CopyToVaultsCommand()->Execute(); },
         QStringLiteral("targetCheck")},
    };
    for (const Opening &opening : openings) {
        SCOPED_TRACE(opening.title.toStdString());
        opening.open();
        QQuickWindow *window = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (window = Showing(opening.title)) != nullptr; }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_TRUE(WaitUntil([&] { return ShownIn(window, opening.shown) != nullptr; }));
        EXPECT_TRUE(WaitUntil([&] {
            return window->frameGeometry() != window->geometry() && available.contains(window->frameGeometry());
        })) << window->frameGeometry().x()
            << "," << window->frameGeometry().y() << " " << window->frameGeometry().width() << "x"
            << window->frameGeometry().height();
        EXPECT_TRUE(WaitUntil([&] { return CutButtons(window).isEmpty(); }))
            << CutButtons(window).join(QStringLiteral("\n")).toStdString();
        QString name = opening.title.section(QLatin1Char(':'), 0, 0).toLower();
        name.replace(QLatin1Char(' '), QLatin1Char('-'));
        SaveScreenshots(QStringLiteral("small-screen-") + name, {}, window);
        if (opening.title.startsWith(QLatin1String("History"))) {
            window->resize(window->minimumWidth(), window->height());
            ASSERT_TRUE(WaitUntil([&] { return window->contentItem()->width() == window->minimumWidth(); }));
            EXPECT_TRUE(WaitUntil([&] { return CutButtons(window).isEmpty(); }))
                << CutButtons(window).join(QStringLiteral("\n")).toStdString();
            SaveScreenshots(QStringLiteral("small-screen-history-760"), {}, window);
        }
        window->close();
        ASSERT_TRUE(WaitUntil([&] { return Showing(opening.title) == nullptr; }));
    }
}

// "Check for updates..." asks the address the application was given: the harness's loopback fake.
TEST_F(SmallScreenTest, TheUpdateCheckAsksTheGivenAddress)
{
    Start();
    Click(Find("accountButton"));
    Click(Find("updateItem"));
    QQuickWindow *update = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (update = Showing(QStringLiteral("Check for updates"))) != nullptr; }));
    QQuickItem *text = In(update, QStringLiteral("updateText"));
    const QString latest =
        QStringLiteral("You have Tarnwick ") + Core::UpdateClient::RunningVersion() + QStringLiteral(", the latest.");
    EXPECT_TRUE(WaitUntil([&] { return text->property("text").toString() == latest; }))
        << text->property("text").toString().toStdString();
    EXPECT_EQ(azure->updates.Requests("GET", "/version.json").size(), 1u);
    update->close();
    EXPECT_TRUE(WaitUntil([&] { return Showing(QStringLiteral("Check for updates")) == nullptr; }));
}

} // namespace
