#include "MainWindowFixture.h"

#include "support/RowWalk.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/DeletedSecretsViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/HistoryViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/MainViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/RecentChangesViewModel.h"

#include "Tarnwick.Desktop/Settings/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QTest>

using namespace Tarnwick;
using namespace Tarnwick::Testing;
using KeyVault::Desktop::DeletedSecretsViewModel;
using KeyVault::Desktop::HistoryViewModel;
using KeyVault::Desktop::RecentChangesViewModel;

namespace {

// The lists of the windows the main window owns (a secret's history, a vault's deleted secrets and
// its recent changes), each longer than its window, walked from the keyboard alone.
class OwnedListsTest : public MainWindowTest
{
protected:
    // The window of that title once it shows and has the keyboard.
    QQuickWindow *Opened(const QString &title)
    {
        QQuickWindow *window = nullptr;
        EXPECT_TRUE(WaitUntil([&] { return (window = Showing(title)) != nullptr; })) << title.toStdString();
        if (!window)
            return nullptr;
        window->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }

    static void Press(QQuickWindow *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window, key, modifiers);
        Pump(2);
    }

    // Tab reaches the list, Down brings each of its rows into view with the ring, Tab goes through
    // the last row's own buttons in order and then leaves the list; Shift+Tab comes back to it.
    void WalkFromTheKeyboard(QQuickWindow *window, const QString &name, int rows, const QStringList &buttons)
    {
        Frame(window);
        QQuickItem *list = In(window, name);
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(TabTo(window, list));
        WalkEveryRow(window, list, rows);
        auto *row = list->property("currentItem").value<QQuickItem *>();
        for (const QString &button : buttons) {
            SCOPED_TRACE(button.toStdString());
            Press(window, Qt::Key_Tab);
            ASSERT_NE(window->activeFocusItem(), nullptr);
            EXPECT_EQ(window->activeFocusItem()->objectName(), button);
            EXPECT_TRUE(Inside(window->activeFocusItem(), row));
        }
        Press(window, Qt::Key_Tab);
        EXPECT_FALSE(Inside(window->activeFocusItem(), list)) << "Tab stays in the list";
        for (int i = 0; i <= buttons.size(); ++i)
            Press(window, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(window->activeFocusItem(), list);
        EXPECT_EQ(list->property("currentIndex").toInt(), rows - 1);
        // Back on the row left through Shift+Tab, the list keeps the keyboard.
        Press(window, Qt::Key_Up);
        Press(window, Qt::Key_Down);
        EXPECT_EQ(list->property("currentIndex").toInt(), rows - 1);
        EXPECT_TRUE(Inside(window->activeFocusItem(), list));
        EXPECT_FALSE(buttons.contains(window->activeFocusItem()->objectName()));
        // Up from a row's button goes on with the list; coming back by Tab after leaving from a
        // button, the list itself has the keyboard.
        Press(window, Qt::Key_Tab);
        ASSERT_EQ(window->activeFocusItem()->objectName(), buttons.front());
        Press(window, Qt::Key_Up);
        EXPECT_TRUE(Inside(window->activeFocusItem(), list));
        EXPECT_FALSE(buttons.contains(window->activeFocusItem()->objectName()));
        EXPECT_EQ(list->property("currentIndex").toInt(), rows - 2);
        for (int i = 0; i <= buttons.size(); ++i)
            Press(window, Qt::Key_Tab);
        ASSERT_FALSE(Inside(window->activeFocusItem(), list));
        ASSERT_TRUE(TabTo(window, list));
        EXPECT_EQ(window->activeFocusItem(), list);
    }

    // <name>-light.png and <name>-dark.png of the owned window, the list's current row ringed.
    void SaveWindowScreenshots(QQuickWindow *window, const QString &name)
    {
        SaveScreenshots(name + QStringLiteral("-main"), [&] {
            Frame(window);
            const bool dark = app->Settings().Current().Theme == Desktop::ThemeChoice::Dark;
            const QString file = name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
            EXPECT_TRUE(window->grabWindow().save(QDir(ScreenshotFolder()).absoluteFilePath(file)));
        });
    }
};

TEST_F(OwnedListsTest, EveryVersionOfALongHistoryIsReachedFromTheKeyboardOnDesktop)
{
    Start();
    SignInThroughThePanel();
    FakeKeyVault &dev = *azure->vaults[1];
    for (int i = 1; i <= 30; ++i)
        dev.AddSecret("Api-Key", "value-" + std::to_string(i % 4));
    app->Services().Windows().OpenHistory(app->Services(), VaultNamed(QStringLiteral("kv-payments-dev")),
                                          QStringLiteral("Api-Key"), [] {});
    QQuickWindow *window = Opened(QStringLiteral("History: Api-Key"));
    ASSERT_NE(window, nullptr);
    auto *model = qvariant_cast<HistoryViewModel *>(window->property("viewModel"));
    ASSERT_TRUE(WaitUntil([&] { return !model->IsLoading() && model->Versions().size() == 30; }));

    // The oldest version, last in the list, can be shown and rolled back.
    WalkFromTheKeyboard(window, QStringLiteral("versionList"), 30,
                        {QStringLiteral("eyeButton"), QStringLiteral("rollBackButton")});
    SaveWindowScreenshots(window, QStringLiteral("keyboard-list-history"));

    // Rolled back from the keyboard: the history reloads and the list keeps the keyboard.
    QQuickItem *list = In(window, QStringLiteral("versionList"));
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Press(window, Qt::Key_Up);
    Press(window, Qt::Key_Tab);
    Press(window, Qt::Key_Tab);
    ASSERT_EQ(window->activeFocusItem()->objectName(), QStringLiteral("rollBackButton"));
    Press(window, Qt::Key_Space);
    Confirm(true);
    ASSERT_TRUE(WaitUntil([&] { return !model->IsLoading() && model->Versions().size() == 31; }));
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Frame(window);
    EXPECT_TRUE(list->hasActiveFocus());
    EXPECT_GE(list->property("currentIndex").toInt(), 0);
    window->close();
}

TEST_F(OwnedListsTest, EveryDeletedSecretOfALongListIsReachedFromTheKeyboardOnDesktop)
{
    Start();
    SignInThroughThePanel();
    FakeKeyVault &dev = *azure->vaults[1];
    for (int i = 1; i <= 30; ++i) {
        const std::string name = QStringLiteral("Old-%1").arg(i, 2, 10, QLatin1Char('0')).toStdString();
        dev.AddSecret(name, "value");
        dev.Delete(name);
    }
    app->Services().Windows().OpenDeleted(app->Services(), VaultNamed(QStringLiteral("kv-payments-dev")), [] {});
    QQuickWindow *window = Opened(QStringLiteral("Deleted secrets: kv-payments-dev"));
    ASSERT_NE(window, nullptr);
    auto *model = qvariant_cast<DeletedSecretsViewModel *>(window->property("viewModel"));
    ASSERT_TRUE(WaitUntil([&] { return !model->IsLoading() && model->Secrets().size() == 30; }));

    WalkFromTheKeyboard(window, QStringLiteral("secretList"), 30, {QStringLiteral("recoverButton")});
    SaveWindowScreenshots(window, QStringLiteral("keyboard-list-deleted"));

    // Recovered from the keyboard: the row goes and the list keeps the keyboard.
    QQuickItem *list = In(window, QStringLiteral("secretList"));
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const int current = list->property("currentIndex").toInt();
    const std::string name = model->Secrets()[current]->Name().toStdString();
    Press(window, Qt::Key_Tab);
    ASSERT_EQ(window->activeFocusItem()->objectName(), QStringLiteral("recoverButton"));
    Press(window, Qt::Key_Space);
    Confirm(true);
    ASSERT_TRUE(WaitUntil([&] { return model->Secrets().size() == 29; }));
    EXPECT_TRUE(dev.Exists(name));
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(window->activeFocusItem(), list);
    EXPECT_EQ(list->property("currentIndex").toInt(), current);
    Press(window, Qt::Key_Up);
    EXPECT_EQ(list->property("currentIndex").toInt(), current - 1);
    window->close();
}

TEST_F(OwnedListsTest, EveryChangeOfALongListIsReachedFromTheKeyboardOnDesktop)
{
    Start();
    SignInThroughThePanel();
    nlohmann::json rows = nlohmann::json::array();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 1; i <= 40; ++i) {
        rows.push_back({now.addSecs(-600 * i).toString(Qt::ISODate).toStdString(), "ada@contoso.example", "SecretSet",
                        "secret-" + std::to_string(i)});
    }
    azure->SetAuditRows(rows);
    app->Services().Windows().OpenChanges(app->Services(), VaultNamed(QStringLiteral("kv-payments-prod")));
    QQuickWindow *window = Opened(QStringLiteral("Recent changes: kv-payments-prod"));
    ASSERT_NE(window, nullptr);
    auto *model = qvariant_cast<RecentChangesViewModel *>(window->property("viewModel"));
    ASSERT_TRUE(WaitUntil([&] { return !model->IsLoading() && model->Changes().size() == 40; }));

    WalkFromTheKeyboard(window, QStringLiteral("changeList"), 40, {QStringLiteral("historyLink")});
    SaveWindowScreenshots(window, QStringLiteral("keyboard-list-changes"));

    // The current row's History opens from the keyboard.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Press(window, Qt::Key_Tab);
    ASSERT_EQ(window->activeFocusItem()->objectName(), QStringLiteral("historyLink"));
    Press(window, Qt::Key_Space);
    const int current = In(window, QStringLiteral("changeList"))->property("currentIndex").toInt();
    QQuickWindow *history = Opened(QStringLiteral("History: ") + model->Changes()[current]->SecretName());
    ASSERT_NE(history, nullptr);
    history->close();
    window->close();
}

} // namespace
