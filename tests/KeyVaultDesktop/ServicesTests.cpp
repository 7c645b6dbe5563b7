#include "SpineFixture.h"

#include "support/ScopedEnvironment.h"
#include "support/WindowManager.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultWindows.h"
#include "Tarnwick.KeyVault.Desktop/Services/Labels.h"

#include <QQuickWindow>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace Tarnwick;
using namespace Tarnwick::Testing;
using KeyVault::Desktop::KeyVaultServices;
using KeyVault::Desktop::KeyVaultWindows;
using KeyVault::Desktop::Labels;

namespace {

using HubTest = SpineTest;

TEST_F(HubTest, EveryVaultServiceIsNewOverTheOneCachedCredential)
{
    SignIn();
    auto first = Await(services->GetVaultServiceAsync());
    auto second = Await(services->GetVaultServiceAsync());
    EXPECT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(vaultServicesMade, 2);
    ASSERT_EQ(credentialsUsed.size(), 2u);
    EXPECT_NE(credentialsUsed[0], nullptr);
    EXPECT_EQ(credentialsUsed[0], credentialsUsed[1]);
}

TEST_F(HubTest, WithoutASignInTheCredentialsFailureIsPassedOn)
{
    try {
        Await(services->GetVaultServiceAsync());
        ADD_FAILURE() << "no failure";
    } catch (const Core::Error &e) {
        EXPECT_STREQ(e.what(), "Sign in to Tarnwick first.");
    }
    EXPECT_EQ(vaultServicesMade, 0);
}

TEST_F(HubTest, TenantFollowsTheSavedSettingsAndReferencesCarryNameAndAddressOnly)
{
    EXPECT_FALSE(services->TenantId());
    auto changed = settings->Current();
    changed.TenantId = QStringLiteral("tenant-b");
    settings->Save(changed);
    EXPECT_EQ(services->TenantId(), std::optional<QString>("tenant-b"));

    const Vault::VaultInfo vault{"kv", QUrl("https://kv.vault.azure.net/"), "westeurope", "rg", "sub", "Sub", "t",
                                 "/id"};
    EXPECT_EQ(KeyVaultServices::ToReference(vault), (Vault::VaultReference{"kv", QUrl("https://kv.vault.azure.net/")}));

    QSignalSpy hidden(services.get(), &KeyVaultServices::valuesHidden);
    services->HideValues();
    EXPECT_EQ(hidden.count(), 1);
}

TEST(LabelsTest, Cells)
{
    using Vault::ValueState;
    const std::vector<std::pair<Vault::ValueCell, QString>> cases{
        {{ValueState::Present, 0}, "A"},     {{ValueState::Present, 25}, "Z"}, {{ValueState::Present, 26}, "#27"},
        {{ValueState::Present, 99}, "#100"}, {{ValueState::Missing, -1}, "-"}, {{ValueState::Disabled, -1}, "off"},
        {{ValueState::Unreadable, -1}, "?"},
    };
    for (const auto &[cell, text] : cases) {
        EXPECT_EQ(Labels::Cell(cell), text);
        EXPECT_EQ(Labels::IsMarker(Labels::Cell(cell)), cell.State != ValueState::Present) << text.toStdString();
    }
    EXPECT_FALSE(Labels::IsMarker(std::nullopt));
    EXPECT_FALSE(Labels::IsMarker(QStringLiteral("OFF")));
}

TEST(LabelsTest, OperationsAndMoments)
{
    EXPECT_EQ(Labels::Operation("secretset"), "value set");
    EXPECT_EQ(Labels::Operation("SecretUpdate"), "properties changed");
    EXPECT_EQ(Labels::Operation("SECRETRESTORE"), "restored");
    EXPECT_EQ(Labels::Operation("SecretBackup"), "SecretBackup");

    EXPECT_EQ(Labels::When(std::nullopt), "");
    EXPECT_EQ(Labels::Date(std::nullopt), "");
    {
        const ScopedEnvironment zone("TZ", "Asia/Tokyo");
        tzset();
        const QDateTime lateUtc(QDate(2026, 3, 9), QTime(23, 30), Qt::UTC);
        EXPECT_EQ(Labels::When(lateUtc), "2026-03-10 08:30");
        EXPECT_EQ(Labels::Date(lateUtc), "2026-03-10");
    }
    tzset();
}

class WindowsTest : public ::testing::Test
{
protected:
    KeyVaultWindows Windows(QWindow *owner)
    {
        return KeyVaultWindows([owner] { return owner; },
                               [this](const QString &file, QObject *) {
                                   files << file;
                                   auto *window = new QQuickWindow();
                                   window->resize(600, 400);
                                   made = window;
                                   return window;
                               });
    }

    QStringList files;
    QPointer<QQuickWindow> made;
};

TEST_F(WindowsTest, ADialogWithoutAnOwnerShowsNothingAndEndsAtOnce)
{
    auto windows = Windows(nullptr);
    QObject viewModel;
    Await(windows.ShowModalAsync(QStringLiteral("Views/AddSecretWindow.qml"), &viewModel),
          std::chrono::milliseconds(100));
    EXPECT_TRUE(files.isEmpty());
}

TEST_F(WindowsTest, ADialogOverTheOwnerEndsWhenItCloses)
{
    QQuickWindow owner;
    owner.show();
    auto windows = Windows(&owner);
    QObject viewModel;
    bool ended = false;
    auto task = [](KeyVaultWindows &w, QObject *vm, bool *done) -> QCoro::Task<void> {
        co_await w.ShowModalAsync(QStringLiteral("Views/CopyToVaultsWindow.qml"), vm);
        *done = true;
    }(windows, &viewModel, &ended);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->transientParent(), &owner);
    EXPECT_EQ(made->modality(), Qt::WindowModal);
    Pump();
    EXPECT_FALSE(ended);
    made->close();
    EXPECT_TRUE(WaitUntil([&] { return ended; }));
}

TEST_F(WindowsTest, OwnedWindowsCloseWithTheOwnerAndTakeTheirViewModel)
{
    QQuickWindow owner;
    owner.show();
    auto windows = Windows(&owner);
    auto *viewModel = new QObject();
    QPointer<QObject> watched(viewModel);
    QQuickWindow *window = windows.ShowModeless(QStringLiteral("Views/HistoryWindow.qml"), viewModel);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->transientParent(), &owner);
    owner.close();
    EXPECT_TRUE(WaitUntil([&] { return !made && !watched; }));
}

TEST_F(WindowsTest, WithoutAnOwnerAWindowStandsOnItsOwn)
{
    auto windows = Windows(nullptr);
    QQuickWindow *window = windows.ShowModeless(QStringLiteral("Views/HistoryWindow.qml"), new QObject());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->transientParent(), nullptr);
    EXPECT_EQ(window->flags() & Qt::WindowType_Mask, Qt::Window);
    window->close();
    EXPECT_TRUE(WaitUntil([&] { return !made; }));
}

// A history or deleted-secrets window belongs to the main window: the window manager is told
// (a transient hint), puts it over the main window's centre and keeps it above the main window
// when the main window is clicked.
TEST_F(WindowsTest, OwnedWindowsAreTransientCentredAndKeptAboveOnDesktop)
{
    QQuickWindow owner;
    // Whole on the screen (offscreen's is 800 by 600), as an owned window keeps to the screen.
    const QPoint corner = QGuiApplication::primaryScreen()->availableGeometry().topLeft();
    owner.setGeometry(QRect(corner + QPoint(50, 50), QSize(700, 500)));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    auto windows = Windows(&owner);
    QQuickWindow *window = windows.ShowModeless(QStringLiteral("Views/HistoryWindow.qml"), new QObject());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->transientParent(), &owner);
    EXPECT_EQ(window->flags() & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(window->flags() & Qt::WindowMinMaxButtonsHint);
    // The window manager places the window in its own time after showing it.
    const auto offCentre = [&] { return (window->geometry().center() - owner.geometry().center()).manhattanLength(); };
    EXPECT_TRUE(WaitUntil([&] { return offCentre() <= 120; }))
        << "window at " << window->geometry().center().x() << "," << window->geometry().center().y();

    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
        EXPECT_TRUE(XProperty(window->winId(), "WM_TRANSIENT_FOR").contains(QString::number(owner.winId(), 16)))
            << XProperty(window->winId(), "WM_TRANSIENT_FOR").toStdString();
        // A click on the main window leaves the owned one above it.
        ASSERT_TRUE(RaiseAndActivate(owner));
        Pump(5);
        EXPECT_TRUE(StackedAbove(*window, owner)) << XProperty(0, "_NET_CLIENT_LIST_STACKING").toStdString();
    }
    window->close();
    EXPECT_TRUE(WaitUntil([&] { return !made; }));
}

} // namespace
