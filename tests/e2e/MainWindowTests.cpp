#include "MainWindowFixture.h"

#include "support/TestEnvironment.h"
#include "support/UrlCatcher.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/MainViewModel.h"

#include "Tarnwick.Desktop/Crash/CrashHandler.h"
#include "Tarnwick.Desktop/Settings/SettingsStore.h"

#include "Tarnwick.Core/Platform/ClipboardWriter.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace Tarnwick;
using namespace Tarnwick::Testing;
using KeyVault::Desktop::KeyVaultServices;

namespace {

TEST_F(MainWindowTest, StartsSignedOutWithTheSignInPanelAndPaintsWithinASecond)
{
    Start();
    RecordProperty("paintedAfterMs", static_cast<int>(paintedAfterMs));
    std::printf("Main window painted %lld ms after the composition began.\n", static_cast<long long>(paintedAfterMs));
    EXPECT_LT(paintedAfterMs, 1000);
    EXPECT_EQ(Window()->title(), "Tarnwick Key Vault");
    EXPECT_TRUE(Shows("signInPanel"));
    EXPECT_FALSE(Shows("vaultsTab"));
    EXPECT_FALSE(Shows("headerError"));
    // Signed out, Ctrl+F is left alone.
    EXPECT_FALSE(Find<QObject>("findShortcut")->property("enabled").toBool());
    SaveScreenshots("main-window-signed-out");
}

TEST_F(MainWindowTest, SignInListsTheVaultsWithCountsAndSignOutEmptiesThem)
{
    Start();
    SignInThroughThePanel();
    EXPECT_FALSE(Shows("signInPanel"));
    EXPECT_TRUE(Shows("vaultsTab"));
    EXPECT_EQ(azure->browser.Opened(), 1);
    ASSERT_TRUE(WaitUntil([&] { return Lines().size() == 5; }));
    EXPECT_EQ(Lines(), QStringList({
                           QStringLiteral("kv-analytics | East US \u00b7 8 secrets"),
                           QStringLiteral("KV-Identity | North Europe \u00b7 1 secret"),
                           QStringLiteral("kv-legacy | West US 2"),
                           QStringLiteral("kv-payments-dev | West Europe \u00b7 6 secrets"),
                           QStringLiteral("kv-payments-prod | West Europe \u00b7 12 secrets"),
                       }));
    EXPECT_EQ(TextOf("vaultsSummary"), "5 vaults");
    EXPECT_TRUE(Shows("pickVault"));
    ASSERT_TRUE(WaitUntil([&] { return app->Main().Account().HasPhoto(); }));
    Pump(10);
    SaveScreenshots("main-window-signed-in");

    Click(Find("accountButton"));
    ASSERT_TRUE(WaitUntil([&] { return Find<QObject>("accountMenu")->property("opened").toBool(); }));
    Click(Find("signOutItem"));
    ASSERT_TRUE(WaitUntil([&] { return !app->Main().Account().IsSignedIn(); }));
    Pump();
    EXPECT_TRUE(Shows("signInPanel"));
    EXPECT_TRUE(app->Main().Vaults()->Vaults().empty());
    EXPECT_EQ(app->Main().Editor(), nullptr);
}

TEST_F(MainWindowTest, TheFiveTabsFollowTheViewModelBothWays)
{
    Start();
    SignInThroughThePanel();
    auto *bar = Find<QQuickItem>("tabBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->property("count").toInt(), 5);
    const QStringList titles{"Vaults", "Find", "Compare", "Rules check", "Apps"};
    for (const QString &title : titles)
        EXPECT_EQ(Find<QQuickItem>("tab:" + title)->property("text").toString(), title);
    EXPECT_TRUE(Shows("vaultsTab"));

    Click(Find("tab:Compare"));
    EXPECT_EQ(app->Main().SelectedTab(), KeyVault::Desktop::MainViewModel::CompareTab);
    EXPECT_TRUE(Shows("compareTab"));
    EXPECT_FALSE(Shows("vaultsTab"));

    // A change made in code moves the bar and the page, after a click broke nothing.
    app->Main().SetSelectedTab(KeyVault::Desktop::MainViewModel::RulesCheckTab);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->property("currentIndex").toInt(), 3);
    EXPECT_TRUE(Shows("rulesCheckTab"));
    app->Main().SetSelectedTab(KeyVault::Desktop::MainViewModel::VaultsTab);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->property("currentIndex").toInt(), 0);
    EXPECT_TRUE(Shows("vaultsTab"));
}

TEST_F(MainWindowTest, TheHubsVaultServiceReadsTheAuditPath)
{
    Start();
    SignInThroughThePanel();
    ASSERT_TRUE(WaitUntil([&] { return Lines().size() == 5; }));
    auto service = Await(app->Services().GetVaultServiceAsync());
    const auto vaults = Await(service->GetVaultsAsync(std::nullopt));
    ASSERT_FALSE(vaults.empty());
    // The fake vaults share one host, so every vault reads the first one's audit logs through
    // Resource Manager and Log Analytics: the service has been given its REST client and the
    // Log Analytics address.
    const auto changes =
        Await(service->GetVaultChangesAsync(KeyVaultServices::ToReference(vaults.front()), 7, std::nullopt));
    EXPECT_EQ(changes.Note, std::nullopt);
    EXPECT_EQ(changes.Changes.size(), 4u);
}

TEST_F(MainWindowTest, FilterOpenRefreshAndFindFocus)
{
    Start();
    SignInThroughThePanel();

    // Ctrl+F on the Vaults tab with no vault open: the vault filter.
    Key(Qt::Key_F, Qt::ControlModifier);
    auto *filter = Find("VaultFilter");
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->hasActiveFocus());
    Type("  WEST ");
    EXPECT_EQ(app->Main().Vaults()->Filter(), "  WEST ");
    EXPECT_EQ(TextOf("vaultsSummary"), "3 of 5 vaults");
    EXPECT_EQ(Lines().size(), 3);
    // The Vault menu's items for one vault wait for a vault to be open.
    EXPECT_FALSE(Find<QObject>("addSecretAction")->property("enabled").toBool());
    EXPECT_FALSE(Find<QObject>("showDeletedAction")->property("enabled").toBool());

    Click(Find("vault:kv-payments-prod"));
    EXPECT_TRUE(WaitUntil([&] { return Find<QObject>("addSecretAction")->property("enabled").toBool(); }));
    EXPECT_TRUE(Find<QObject>("showDeletedAction")->property("enabled").toBool());
    ASSERT_NE(app->Main().Editor(), nullptr);
    EXPECT_EQ(app->Main().Editor()->VaultName(), "kv-payments-prod");
    EXPECT_FALSE(Shows("pickVault"));
    EXPECT_EQ(TextOf("editorTitle"), "kv-payments-prod");
    SaveScreenshots("main-window-vault-open");

    // Filtering the open vault away closes it.
    Click(filter);
    Key(Qt::Key_A, Qt::ControlModifier);
    Type("legacy");
    EXPECT_EQ(Lines(), QStringList({QStringLiteral("kv-legacy | West US 2")}));
    EXPECT_EQ(app->Main().Editor(), nullptr);
    EXPECT_TRUE(Shows("pickVault"));

    // F5 with no vault open reloads the list.
    const auto queries = azure->resourceManager.RequestCount();
    Click(Find("vault:kv-legacy"));
    Click(filter);
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_Backspace);
    app->Main().Vaults()->SetSelected(nullptr);
    Pump();
    Key(Qt::Key_F5);
    EXPECT_TRUE(WaitUntil([&] { return azure->resourceManager.RequestCount() > queries; }));
    WaitSettled();
    EXPECT_EQ(Lines().size(), 5);

    // The Refresh button does the same; while the list loads, the status bar says so.
    azure->resourceManager.SetLatency("POST", FakeAzureResourceManager::GraphPath, std::chrono::milliseconds(400));
    const auto again = azure->resourceManager.RequestCount();
    Click(Find("refreshButton"));
    EXPECT_TRUE(WaitUntil([&] { return Shows("doingText"); }));
    EXPECT_EQ(TextOf("doingText"), "Finding your vaults...");
    EXPECT_FALSE(Shows("vaultsBusy"));
    EXPECT_FALSE(Find<QObject>("refreshButton")->property("enabled").toBool());
    EXPECT_TRUE(WaitUntil([&] { return azure->resourceManager.RequestCount() > again; }));
    WaitSettled();
    EXPECT_FALSE(Shows("doingText"));
    EXPECT_TRUE(Find<QObject>("refreshButton")->property("enabled").toBool());
}

TEST_F(MainWindowTest, MinimisingHidesShownValues)
{
    Start();
    SignInThroughThePanel();
    Click(Find("vault:kv-analytics"));
    ASSERT_NE(app->Main().Editor(), nullptr);
    QSignalSpy hidden(&app->Services(), &KeyVaultServices::valuesHidden);
    app->Main().Editor()->SetShowValues(true);
    Window()->showMinimized();
    Pump();
    if (Window()->visibility() != QWindow::Minimized)
        GTEST_SKIP() << "this platform does not minimise windows";
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_FALSE(app->Main().Editor()->ShowValues());
}

TEST_F(MainWindowTest, ASecondRunRemembersTheSignIn)
{
    Start();
    SignInThroughThePanel();
    Restart();
    ASSERT_TRUE(WaitUntil([&] { return app->Main().Account().IsSignedIn(); }));
    ASSERT_TRUE(WaitUntil([&] { return Lines().size() == 5; }));
    EXPECT_EQ(azure->browser.Opened(), 1);
}

TEST_F(MainWindowTest, AtExitAValueStillOnTheClipboardIsCleared)
{
    Start();
    Core::ClipboardWriter::SetText(QStringLiteral("copied value"));
    app.reset();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

TEST_F(MainWindowTest, FiveHundredVaultsFilterWithinTwentyMillisecondsAKeystroke)
{
    Start(495);
    SignInThroughThePanel();
    ASSERT_EQ(app->Main().Vaults()->Vaults().size(), 500u);
    Click(Find("VaultFilter"));
    std::vector<qint64> times;
    const QString typed = QStringLiteral("team3-west");
    for (int round = 0; round < 3; ++round) {
        for (QChar c : typed) {
            QElapsedTimer clock;
            clock.start();
            QTest::keyClick(Window(), c.toLatin1());
            // The keystroke counts until the window has painted its result.
            QCoreApplication::sendPostedEvents();
            Window()->grabWindow();
            times.push_back(clock.nsecsElapsed() / 1000);
        }
        for (int i = 0; i < typed.size(); ++i)
            QTest::keyClick(Window(), Qt::Key_Backspace);
        Pump();
    }
    std::sort(times.begin(), times.end());
    const qint64 median = times[times.size() / 2];
    const qint64 worst = times.back();
    std::printf("Filtering 500 vaults: median %lld us, worst %lld us per keystroke, painting included.\n",
                static_cast<long long>(median), static_cast<long long>(worst));
    RecordProperty("filterMedianUs", static_cast<int>(median));
    EXPECT_LT(median, 20000);
}

} // namespace

namespace {

QQuickWindow *ShowingWindow(const QString &title)
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->title() == title)
            return qobject_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

TEST_F(MainWindowTest, MenuOpensSettingsAboutAndHelpAndExitClosesTheWindow)
{
    Start();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");

    QMetaObject::invokeMethod(Find<QObject>("helpAction"), "trigger");
    Pump();
    EXPECT_EQ(catcher.opened, QList<QUrl>({QUrl("https://www.tarnwick.com/help/keyvault")}));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    QMetaObject::invokeMethod(Find<QObject>("aboutAction"), "trigger");
    ASSERT_TRUE(WaitUntil([] { return ShowingWindow(QStringLiteral("About Tarnwick Key Vault")) != nullptr; }));
    QQuickWindow *about = ShowingWindow(QStringLiteral("About Tarnwick Key Vault"));
    EXPECT_EQ(about->transientParent(), Window());
    about->close();
    Pump();

    QMetaObject::invokeMethod(Find<QObject>("settingsAction"), "trigger");
    ASSERT_TRUE(WaitUntil([] { return ShowingWindow(QStringLiteral("Settings")) != nullptr; }));
    QQuickWindow *settings = ShowingWindow(QStringLiteral("Settings"));
    EXPECT_EQ(settings->transientParent(), Window());
    settings->close();
    Pump();

    QMetaObject::invokeMethod(Find<QObject>("exitAction"), "trigger");
    Pump();
    EXPECT_FALSE(Window()->isVisible());
}

TEST_F(MainWindowTest, TheLastRunsCrashShowsOverTheMainWindowWhileTheAccountIsRead)
{
    Start();
    SignInThroughThePanel();
    app.reset();
    Pump();
    // The last run ended with a failure: its report and the marker naming it are in the logs.
    const QString report = Desktop::CrashHandler::Save(QStringLiteral("Tarnwick Key Vault"),
                                                       std::make_exception_ptr(std::runtime_error("boom")), false);
    ASSERT_FALSE(report.isEmpty());
    Restart();
    const auto crashWindow = [this]() -> QQuickWindow * {
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (window != Window() && window->isVisible() && window->title() == QLatin1String("Tarnwick Key Vault"))
                return qobject_cast<QQuickWindow *>(window);
        }
        return nullptr;
    };
    ASSERT_TRUE(WaitUntil([&] { return crashWindow() != nullptr; }));
    EXPECT_EQ(crashWindow()->transientParent(), Window());
    // The account is read meanwhile; nobody waits for the crash window to close.
    EXPECT_TRUE(WaitUntil([&] { return app->Main().Account().IsSignedIn() && Lines().size() == 5; }));
    EXPECT_NE(crashWindow(), nullptr);
    crashWindow()->close();
    Pump();
}

} // namespace

namespace {

// A keyboard-only user reaches every vault and every menu: Tab reaches the vault list, Down in
// the vault filter moves into it, Enter opens the vault and moves on into its editor, Alt with
// a menu's letter and F10 open the menus, and the menus show their key gestures.
TEST_F(MainWindowTest, KeyboardOnlyReachesTheVaultsAndTheMenusOnDesktop)
{
    Start();
    SignInThroughThePanel();
    WaitSettled();
    auto *list = Find("vaultList");
    ASSERT_NE(list, nullptr);
    Window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));

    // Tab reaches the list, with its frame on show.
    bool reached = false;
    for (int i = 0; i < 20 && !reached; ++i) {
        Key(Qt::Key_Tab);
        reached = list->hasActiveFocus();
    }
    ASSERT_TRUE(reached);
    EXPECT_TRUE(Find("vaultListFocus")->isVisible());

    // Down in the filter moves into the list onto the first vault; Enter moves into its editor.
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(Find("VaultFilter")->hasActiveFocus());
    Key(Qt::Key_Down);
    EXPECT_TRUE(list->hasActiveFocus());
    ASSERT_NE(app->Main().Editor(), nullptr);
    const QString first = app->Main().Editor()->VaultName();
    Key(Qt::Key_Down);
    ASSERT_NE(app->Main().Editor(), nullptr);
    EXPECT_NE(app->Main().Editor()->VaultName(), first);
    EXPECT_TRUE(list->hasActiveFocus()) << (Window()->activeFocusItem()
                                                ? Window()->activeFocusItem()->objectName().toStdString()
                                                : "none");
    Key(Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return Find("SecretFilter") && Find("SecretFilter")->hasActiveFocus(); }));

    // Meta+F answers as Ctrl+F does.
    list->forceActiveFocus();
    Key(Qt::Key_F, Qt::MetaModifier);
    EXPECT_TRUE(Find("SecretFilter")->hasActiveFocus());

    // Alt+V opens the Vault menu, which shows Refresh's F5; Escape closes it. F10 opens File.
    auto *vaultMenu = Find<QObject>("vaultMenu");
    Key(Qt::Key_V, Qt::AltModifier);
    ASSERT_TRUE(WaitUntil([&] { return vaultMenu->property("opened").toBool(); }));
    QStringList gestures;
    for (QObject *text : vaultMenu->findChildren<QObject *>(QStringLiteral("shortcutText"))) {
        if (text->property("visible").toBool())
            gestures << text->property("text").toString();
    }
    EXPECT_EQ(gestures, QStringList({"F5"}));
    QTest::keyClick(Window(), Qt::Key_Escape);
    Pump();
    EXPECT_TRUE(WaitUntil([&] { return !vaultMenu->property("visible").toBool(); }));
    Key(Qt::Key_F10);
    auto *fileMenu = Find<QObject>("fileMenu");
    EXPECT_TRUE(WaitUntil([&] { return fileMenu->property("opened").toBool(); }));
    QTest::keyClick(Window(), Qt::Key_Escape);
    Pump();
}

// The window opens with the keyboard on "Sign in with browser", ringed. Signing in hides the button
// that held the keyboard, another account in place of the last closes the editor, and signing out
// hides the tabs: the keyboard goes on to the vault filter, and back to "Sign in with browser" with
// its ring.
TEST_F(MainWindowTest, TheKeyboardGoesOnToWhatShowsAfterSigningInAndOutOnDesktop)
{
    Start();
    Window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    auto *signIn = Find("signInButton");
    const auto ringed = [signIn] { return signIn->hasActiveFocus() && signIn->property("visualFocus").toBool(); };
    ASSERT_TRUE(WaitUntil(ringed));
    Key(Qt::Key_Space);
    ASSERT_TRUE(WaitUntil([&] { return app->Main().Account().IsSignedIn(); }));
    EXPECT_TRUE(WaitUntil([&] {
        auto *filter = Find("VaultFilter");
        return filter && filter->hasActiveFocus();
    }));

    // Another tenant saved while the keyboard is in the editor's rows, which go with the editor.
    ASSERT_TRUE(WaitUntil([&] { return Lines().size() == 5; }));
    Click(Find("vault:kv-analytics"));
    ASSERT_TRUE(WaitUntil([&] {
        auto *rows = Find("Rows");
        return app->Main().Editor() && !app->Main().Editor()->IsLoading() && rows && rows->isVisible();
    }));
    Find("Rows")->forceActiveFocus(Qt::TabFocusReason);
    Desktop::DesktopSettings settings = app->Services().Settings().Current();
    settings.TenantId = QStringLiteral("contoso-other");
    app->Services().Settings().Save(settings);
    ASSERT_TRUE(WaitUntil([&] { return app->Main().Editor() == nullptr; }));
    EXPECT_TRUE(WaitUntil([&] {
        auto *filter = Find("VaultFilter");
        return filter && filter->hasActiveFocus();
    }));

    // Signed out while the keyboard is in the vault list.
    ASSERT_TRUE(WaitUntil([&] { return Lines().size() == 5; }));
    Find("vaultList")->forceActiveFocus(Qt::TabFocusReason);
    app->Main().Account().SignOutCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return !app->Main().Account().IsSignedIn(); }));
    EXPECT_TRUE(WaitUntil(ringed));
}

} // namespace

namespace {

// Left and Right on the tab bar switch the page with the header, and the header the keyboard is
// on keeps its ring: the selected header always matches the page on show.
TEST_F(MainWindowTest, TheTabBarArrowsSwitchThePageWithTheHeader)
{
    Start();
    SignInThroughThePanel();
    Window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    const QStringList tabs{"Vaults", "Find", "Compare", "Rules check", "Apps"};
    auto *bar = Find("tabBar");
    auto *pages = Find("tabPages");
    Find(QStringLiteral("tab:Vaults"))->forceActiveFocus(Qt::TabFocusReason);

    struct Step
    {
        Qt::Key key;
        int tab;
    };
    const std::vector<Step> steps{{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Right, 3}, {Qt::Key_Right, 4},
                                  {Qt::Key_Right, 4}, {Qt::Key_Left, 3},  {Qt::Key_Left, 2},  {Qt::Key_Left, 1},
                                  {Qt::Key_Left, 0},  {Qt::Key_Left, 0}};
    for (const Step &step : steps) {
        SCOPED_TRACE(std::to_string(step.tab) + (step.key == Qt::Key_Left ? " after Left" : " after Right"));
        Key(step.key);
        EXPECT_EQ(app->Main().SelectedTab(), step.tab);
        EXPECT_EQ(bar->property("currentIndex").toInt(), step.tab);
        EXPECT_EQ(pages->property("currentIndex").toInt(), step.tab);
        auto *header = Find(QStringLiteral("tab:") + tabs[step.tab]);
        EXPECT_TRUE(header->hasActiveFocus());
        EXPECT_TRUE(Under(header, QStringLiteral("focusFrame"))->isVisible());
    }
}

} // namespace

namespace {

QQuickItem *MenuTitle(QQuickItem *menuBar, int index)
{
    QQuickItem *title = nullptr;
    QMetaObject::invokeMethod(menuBar, "itemAt", Q_RETURN_ARG(QQuickItem *, title), Q_ARG(int, index));
    return title;
}

// A menu closed with Escape leaves no title lit, whether it was opened with the mouse or the
// keyboard, and a click elsewhere after it leaves none either; the menu opens again either way.
// Offscreen the pointer never rests on the title as the menu closes.
TEST_F(MainWindowTest, EscapeLeavesNoMenuTitleLitOnDesktop)
{
    Start();
    SignInThroughThePanel();
    Window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    auto *bar = Find("menuBar");
    auto *vaultMenu = Find<QObject>("vaultMenu");
    auto *vaultTitle = MenuTitle(bar, 1);
    ASSERT_NE(vaultTitle, nullptr);

    for (const bool mouse : {true, false, true}) {
        SCOPED_TRACE(mouse ? "opened with the mouse" : "opened with Alt+V");
        if (mouse)
            Click(vaultTitle);
        else
            Key(Qt::Key_V, Qt::AltModifier);
        ASSERT_TRUE(WaitUntil([&] { return vaultMenu->property("opened").toBool(); }));
        EXPECT_TRUE(vaultTitle->property("highlighted").toBool());
        QTest::keyClick(Window(), Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([&] { return !vaultMenu->property("visible").toBool(); }));
        QTest::mouseMove(Window(), QPoint(Window()->width() / 2, Window()->height() / 2));
        Pump();
        Click(Find("vaultsSummary"));
        Pump();
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(MenuTitle(bar, i)->property("highlighted").toBool()) << i;
    }
}

} // namespace

namespace {

// Every menu is as wide as its widest entry with its key gesture: no entry is cut short.
TEST_F(MainWindowTest, MenusShowEveryEntryWhole)
{
    Start();
    SignInThroughThePanel();
    Window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    const QStringList menus{"fileMenu", "vaultMenu", "viewMenu", "helpMenu"};
    for (int i = 0; i < menus.size(); ++i) {
        const QString &name = menus[i];
        SCOPED_TRACE(name.toStdString());
        auto *menu = Find<QObject>(name);
        Click(MenuTitle(Find("menuBar"), i));
        ASSERT_TRUE(WaitUntil([&] { return menu->property("opened").toBool(); }));
        Frame();
        const QList<QQuickItem *> texts = menu->findChildren<QQuickItem *>(QStringLiteral("entryText"));
        EXPECT_FALSE(texts.isEmpty());
        for (const QQuickItem *text : texts) {
            if (text->isVisible()) {
                EXPECT_FALSE(text->property("truncated").toBool()) << text->property("text").toString().toStdString();
            }
        }
        Window()->grabWindow().save(QDir(ScreenshotFolder()).absoluteFilePath(QStringLiteral("menu-%1.png").arg(name)));
        QTest::keyClick(Window(), Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([&] { return !menu->property("visible").toBool(); }));
        Pump();
    }
}

} // namespace
