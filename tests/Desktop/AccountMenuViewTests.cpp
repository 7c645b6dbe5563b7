#include "ViewTestFixture.h"

#include "fakes/FakeUpdateServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.Desktop/ViewModels/UpdateViewModel.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace Tarnwick::Desktop;
using Tarnwick::Testing::AccountWorld;
using Tarnwick::Testing::FakeResponse;
using Tarnwick::Testing::FakeServerOptions;
using Tarnwick::Testing::FakeUpdateServer;
using Tarnwick::Testing::PhotoStandIn;
using Tarnwick::Testing::ScopedEnvironment;
using Tarnwick::Testing::ViewTest;
using Tarnwick::Testing::WaitUntil;

namespace {

const QStringList ItemNames{"accountDetails", "detailsSeparator", "signInItem", "cancelSignInItem",
                            "updateItem",     "settingsItem",     "signOutItem"};

class AccountMenuTest : public ViewTest
{
protected:
    QQuickItem *Open()
    {
        menu = ShowView(QStringLiteral("Views/AccountMenu.qml"),
                        {{QStringLiteral("account"), QVariant::fromValue(&world.account)}}, QSize(300, 340));
        return menu;
    }

    void OpenMenu()
    {
        Click(Find(Host(), QStringLiteral("accountButton")));
        ASSERT_TRUE(WaitUntil(
            [&] { return Find<QObject>(Host(), QStringLiteral("accountMenu"))->property("opened").toBool(); }));
    }

    // The menu's items that show, in menu order.
    QStringList ShownItems()
    {
        QStringList shown;
        for (const QString &name : ItemNames) {
            auto *item = Find(Host(), name);
            if (item && item->isVisible())
                shown.push_back(name);
        }
        return shown;
    }

    void SignIn()
    {
        world.signIn.account =
            Tarnwick::Core::SignInAccount{QStringLiteral("ada@contoso.com"), QStringLiteral("tenant-1")};
        Tarnwick::Testing::Await(world.account.RefreshAsync());
    }

    AccountWorld world;
    QQuickItem *menu = nullptr;
};

TEST_F(AccountMenuTest, ItemsFollowTheSignInState)
{
    ASSERT_NE(Open(), nullptr);
    auto *button = Find(Host(), QStringLiteral("accountButton"));
    EXPECT_EQ(button->property("highlighted"), QVariant(false));
    EXPECT_TRUE(Find(Host(), QStringLiteral("personIcon"))->isVisible());
    EXPECT_FALSE(Find(Host(), QStringLiteral("photo"))->isVisible());

    OpenMenu();
    EXPECT_EQ(ShownItems(), QStringList({"signInItem", "updateItem", "settingsItem"}));
    SaveScreenshots(Host(), QStringLiteral("account-menu-signed-out"));

    // While a browser sign-in runs, it can be cancelled from the menu.
    world.signIn.signInWaiter.Close();
    Click(Find(Host(), QStringLiteral("signInItem")));
    ASSERT_TRUE(WaitUntil([&] { return world.account.IsBusy(); }));
    OpenMenu();
    EXPECT_EQ(ShownItems(), QStringList({"signInItem", "cancelSignInItem", "updateItem", "settingsItem"}));
    Click(Find(Host(), QStringLiteral("cancelSignInItem")));
    ASSERT_TRUE(WaitUntil([&] { return !world.account.IsBusy(); }));
    world.signIn.signInWaiter.Open();

    SignIn();
    EXPECT_EQ(button->property("highlighted"), QVariant(true));
    // On the accent the person takes the accent's text colour.
    EXPECT_EQ(Find(Host(), QStringLiteral("personIcon"))->property("color").value<QColor>(), QColor(Qt::white));
    OpenMenu();
    EXPECT_EQ(ShownItems(),
              QStringList({"accountDetails", "detailsSeparator", "updateItem", "settingsItem", "signOutItem"}));
    SaveScreenshots(Host(), QStringLiteral("account-menu-signed-in"));

    Click(Find(Host(), QStringLiteral("signOutItem")));
    ASSERT_TRUE(WaitUntil([&] { return !world.account.IsSignedIn(); }));
    EXPECT_EQ(button->property("highlighted"), QVariant(false));
}

// A long user name and a tenant id fit the menu whole; past the widest menu they elide and the
// details' tool tip holds them whole.
TEST_F(AccountMenuTest, TheDetailsFitOrElideWithATip)
{
    const QString tenant = QStringLiteral("72f988bf-86f1-41af-91ab-2d7cd011db47");
    const std::vector<std::pair<QString, bool>> cases{
        {QStringLiteral("ada.lovelace-byron@contoso-engineering.onmicrosoft.com"), false},
        {QStringLiteral("a-user-name-far-longer-than-any-menu-should-ever-be-made-wide-for@contoso-engineering-and-"
                        "operations.onmicrosoft.com"),
         true},
    };
    ASSERT_NE(Open(), nullptr);
    Host()->resize(700, 340);
    for (const auto &[user, elided] : cases) {
        SCOPED_TRACE(user.toStdString());
        world.signIn.account = Tarnwick::Core::SignInAccount{user, tenant};
        Tarnwick::Testing::Await(world.account.RefreshAsync());
        OpenMenu();
        auto *popup = Find<QObject>(Host(), QStringLiteral("accountMenu"));
        const double width = popup->property("width").toDouble();
        EXPECT_LE(width, 640);
        for (const char *name : {"accountLine", "tenantLine"}) {
            auto *line = Find(Host(), QString::fromLatin1(name));
            EXPECT_LE(
                line->mapToItem(Find(Host(), QStringLiteral("accountDetailsArea")), QPointF(line->width(), 0)).x(),
                width);
        }
        EXPECT_EQ(Find(Host(), QStringLiteral("accountLine"))->property("truncated").toBool(), elided);
        EXPECT_FALSE(Find(Host(), QStringLiteral("tenantLine"))->property("truncated").toBool());
        if (elided)
            SaveScreenshots(Host(), QStringLiteral("account-menu-long-name"));
        Key(Host(), Qt::Key_Escape);
        EXPECT_TRUE(WaitUntil([&] { return !popup->property("visible").toBool(); }));
    }
}

// The keyboard opens the menu from the focused button, moves through its items with the arrows,
// presses one with Enter and closes it with Escape.
TEST_F(AccountMenuTest, TheKeyboardOpensMovesAndCloses)
{
    ASSERT_NE(Open(), nullptr);
    SignIn();
    QSignalSpy settings(menu, SIGNAL(settingsClicked()));
    auto *button = Find(Host(), QStringLiteral("accountButton"));
    Host()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Host()));
    button->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasActiveFocus());
    Key(Host(), Qt::Key_Return);
    auto *popup = Find<QObject>(Host(), QStringLiteral("accountMenu"));
    ASSERT_TRUE(WaitUntil([&] { return popup->property("opened").toBool(); }));
    EXPECT_TRUE(Find(Host(), QStringLiteral("updateItem"))->hasActiveFocus());
    Key(Host(), Qt::Key_Down);
    EXPECT_TRUE(Find(Host(), QStringLiteral("settingsItem"))->hasActiveFocus());
    Key(Host(), Qt::Key_Up);
    Key(Host(), Qt::Key_Up); // round the top to Sign out
    EXPECT_TRUE(Find(Host(), QStringLiteral("signOutItem"))->hasActiveFocus());
    Key(Host(), Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !popup->property("visible").toBool(); }));

    // Every opening starts on the first item, wherever the last one was left.
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE(opening);
        Key(Host(), Qt::Key_Space);
        ASSERT_TRUE(WaitUntil([&] { return popup->property("opened").toBool(); }));
        EXPECT_TRUE(Find(Host(), QStringLiteral("updateItem"))->hasActiveFocus());
        Key(Host(), Qt::Key_Down);
        Key(Host(), Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([&] { return !popup->property("visible").toBool(); }));
    }

    Key(Host(), Qt::Key_Space);
    ASSERT_TRUE(WaitUntil([&] { return popup->property("opened").toBool(); }));
    Key(Host(), Qt::Key_Down);
    Key(Host(), Qt::Key_Return);
    EXPECT_EQ(settings.count(), 1);
}

TEST_F(AccountMenuTest, APhotoReplacesThePerson)
{
    world.photos.photo = PhotoStandIn::SamplePhoto();
    ASSERT_NE(Open(), nullptr);
    SignIn();
    ASSERT_TRUE(WaitUntil([&] { return world.account.HasPhoto(); }));
    EXPECT_FALSE(Find(Host(), QStringLiteral("personIcon"))->isVisible());
    auto *photo = Find(Host(), QStringLiteral("photo"));
    EXPECT_TRUE(photo->isVisible());
    EXPECT_TRUE(photo->property("valid").toBool());
    const QImage picture = SaveScreenshots(Host(), QStringLiteral("account-button-photo"));
    // The circle keeps the photo's colour at its centre and leaves the corners to the button.
    const QPointF centre = photo->mapToScene(QPointF(photo->width() / 2, photo->height() / 2 + 8));
    const QPointF corner = photo->mapToScene(QPointF(1, 1));
    EXPECT_EQ(picture.pixelColor(centre.toPoint()), QColor(0xe0, 0xac, 0x69));
    EXPECT_NE(picture.pixelColor(corner.toPoint()), QColor(0xe0, 0xac, 0x69));
}

// The keyboard's ring stays on show over the photo, which fills the circle.
TEST_F(AccountMenuTest, TheFocusRingShowsOverThePhoto)
{
    world.photos.photo = PhotoStandIn::SamplePhoto();
    ASSERT_NE(Open(), nullptr);
    SignIn();
    ASSERT_TRUE(WaitUntil([&] { return world.account.HasPhoto(); }));
    Host()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Host()));
    auto *button = Find(Host(), QStringLiteral("accountButton"));
    button->forceActiveFocus(Qt::TabFocusReason);
    Tarnwick::Testing::Pump();
    const QImage picture = SaveScreenshots(Host(), QStringLiteral("account-button-photo-focus"));
    // The ring takes the text's colour on the signed-in (accent) button: black in the light theme.
    const QPointF edge = button->mapToScene(QPointF(1, button->height() / 2));
    EXPECT_EQ(picture.pixelColor(edge.toPoint()), QColor(Qt::black));
}

TEST_F(AccountMenuTest, SettingsIsTheWindowsToOpen)
{
    ASSERT_NE(Open(), nullptr);
    QSignalSpy settings(menu, SIGNAL(settingsClicked()));
    OpenMenu();
    Click(Find(Host(), QStringLiteral("settingsItem")));
    EXPECT_EQ(settings.count(), 1);
}

// "Check for updates..." opens the update window over the menu's window, which checks at once.
TEST_F(AccountMenuTest, CheckForUpdatesOpensTheUpdateWindow)
{
    FakeUpdateServer server(FakeServerOptions::Plain());
    server.Publish("/version.json", FakeResponse(200, FakeUpdateServer::Manifest("99.0", "2030-01-31")));
    {
        const ScopedEnvironment address("TARNWICK_UPDATE_URL",
                                        server.Url(QStringLiteral("/version.json")).toString().toUtf8());
        ASSERT_NE(Open(), nullptr);
        OpenMenu();
        Click(Find(Host(), QStringLiteral("updateItem")));
    }
    QQuickWindow *update = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (update = ShowingWindow(QStringLiteral("Check for updates"))) != nullptr; }));
    EXPECT_EQ(update->transientParent(), Host());
    EXPECT_EQ(update->modality(), Qt::WindowModal);
    auto *text = Find(update, QStringLiteral("updateText"));
    ASSERT_TRUE(WaitUntil(
        [&] { return text->property("text").toString().startsWith(QStringLiteral("Tarnwick 99.0 is out")); }));
    EXPECT_TRUE(Find(update, QStringLiteral("downloadButton"))->isVisible());
    Key(update, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return ShowingWindow(QStringLiteral("Check for updates")) == nullptr; }));
}

TEST_F(AccountMenuTest, ABadUpdateAddressIsShownNotCrashed)
{
    {
        const ScopedEnvironment address("TARNWICK_UPDATE_URL", "http://example.com/version.json");
        ASSERT_NE(Open(), nullptr);
        OpenMenu();
        Click(Find(Host(), QStringLiteral("updateItem")));
    }
    QQuickWindow *update = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (update = ShowingWindow(QStringLiteral("Check for updates"))) != nullptr; }));
    EXPECT_TRUE(Find(update, QStringLiteral("updateText"))
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("TARNWICK_UPDATE_URL must be an https:// address")));
    update->close();
}

TEST_F(AccountMenuTest, OutsideAWindowCheckForUpdatesDoesNothing)
{
    QQmlComponent component(&Engine(), QUrl(QStringLiteral("qrc:/qt/qml/Tarnwick/Desktop/Views/AccountMenu.qml")));
    std::unique_ptr<QObject> loose(
        component.createWithInitialProperties({{QStringLiteral("account"), QVariant::fromValue(&world.account)}}));
    ASSERT_NE(loose, nullptr) << component.errorString().toStdString();
    const auto before = QGuiApplication::topLevelWindows().size();
    QMetaObject::invokeMethod(loose.get(), "openUpdate");
    Tarnwick::Testing::Pump();
    EXPECT_EQ(QGuiApplication::topLevelWindows().size(), before);
}

} // namespace
