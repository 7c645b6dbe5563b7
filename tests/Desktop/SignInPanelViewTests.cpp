#include "ViewTestFixture.h"

#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Errors.h"

#include <QQuickItem>

using namespace Tarnwick::Desktop;
using Tarnwick::Testing::AccountWorld;
using Tarnwick::Testing::ViewTest;
using Tarnwick::Testing::WaitUntil;

namespace {

class SignInPanelTest : public ViewTest
{
protected:
    QQuickItem *Open()
    {
        return ShowView(QStringLiteral("Views/SignInPanel.qml"),
                        {{QStringLiteral("account"), QVariant::fromValue(&world.account)}}, QSize(800, 500));
    }

    bool Visible(const char *name) { return Find(Host(), QString::fromLatin1(name))->isVisible(); }

    AccountWorld world;
};

// Sign in, see the browser note and Cancel while it runs, cancel it.
TEST_F(SignInPanelTest, SignInRunsAndCancels)
{
    ASSERT_NE(Open(), nullptr);
    EXPECT_FALSE(Visible("cancelButton"));
    EXPECT_FALSE(Visible("browserNote"));
    EXPECT_FALSE(Visible("errorText"));
    SaveScreenshots(Host(), QStringLiteral("sign-in-panel"));

    world.signIn.signInWaiter.Close();
    Click(Find(Host(), QStringLiteral("signInButton")));
    ASSERT_TRUE(WaitUntil([&] { return world.account.IsBusy(); }));
    EXPECT_EQ(world.signIn.signIns, 1);
    EXPECT_TRUE(Visible("cancelButton"));
    EXPECT_TRUE(Visible("browserNote"));
    EXPECT_FALSE(Find(Host(), QStringLiteral("signInButton"))->isEnabled());
    SaveScreenshots(Host(), QStringLiteral("sign-in-panel-busy"));

    Click(Find(Host(), QStringLiteral("cancelButton")));
    ASSERT_TRUE(WaitUntil([&] { return !world.account.IsBusy(); }));
    EXPECT_FALSE(Visible("cancelButton"));
    EXPECT_FALSE(Visible("errorText"));
    EXPECT_FALSE(world.account.IsSignedIn());
    world.signIn.signInWaiter.Open();
}

TEST_F(SignInPanelTest, AFailedSignInShowsItsError)
{
    ASSERT_NE(Open(), nullptr);
    world.signIn.signInFailure = std::make_exception_ptr(Tarnwick::Core::Error(QStringLiteral("The browser closed.")));
    Click(Find(Host(), QStringLiteral("signInButton")));
    ASSERT_TRUE(WaitUntil([&] { return Visible("errorText"); }));
    EXPECT_EQ(Find(Host(), QStringLiteral("errorText"))->property("text").toString(),
              QStringLiteral("Sign in failed: The browser closed."));
    SaveScreenshots(Host(), QStringLiteral("sign-in-panel-error"));
}

} // namespace
