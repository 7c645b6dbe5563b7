#include "ViewTestFixture.h"

#include "support/TestEnvironment.h"

#include "Tarnwick.Desktop/Crash/CrashHandler.h"
#include "Tarnwick.Desktop/ViewModels/CrashViewModel.h"
#include "Tarnwick.Desktop/Views/WindowPresenter.h"

#include "Tarnwick.Core/MakerInfo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

using namespace Tarnwick::Desktop;
using Tarnwick::Testing::Await;
using Tarnwick::Testing::ViewTest;
using Tarnwick::Testing::WaitUntil;

namespace {

const QString AppName = QStringLiteral("Tarnwick Key Vault");
const QString Report =
    QStringLiteral("Tarnwick Key Vault 0.1.0\r\nWhere: the screen's thread; the app kept going\r\n\r\n"
                   "std::runtime_error: boom\r\n   at somewhere\r\n");

class AboutAndCrashWindowTest : public ViewTest
{
protected:
    QString Text(QQuickWindow *window, const char *name)
    {
        return Find<QObject>(window, QString::fromLatin1(name))->property("text").toString();
    }
};

TEST_F(AboutAndCrashWindowTest, AboutShowsTheNameVersionAndLinks)
{
    // Made as the presenter makes it: the window owns its texts.
    auto *viewModel = new AboutViewModel(AppName, QStringLiteral("Looks after the secrets of many vaults."));
    auto *window = ShowWindow(QStringLiteral("Views/AboutWindow.qml"),
                              {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel)}});
    ASSERT_NE(window, nullptr);
    viewModel->setParent(window);
    const AboutViewModel &about = *viewModel;
    EXPECT_EQ(window->title(), QStringLiteral("About Tarnwick Key Vault"));
    EXPECT_EQ(Text(window, "nameText"), AppName);
    EXPECT_TRUE(Text(window, "versionText").startsWith(QStringLiteral("Version ")));
    EXPECT_EQ(Text(window, "supportLink"), QString::fromLatin1(Tarnwick::Core::MakerInfo::SupportAddress));
    SaveScreenshots(window, QStringLiteral("about-window"));

    Click(Find(window, QStringLiteral("supportLink")));
    Click(Find(window, QStringLiteral("websiteLink")));
    ASSERT_EQ(OpenedUrls().size(), 2);
    EXPECT_EQ(OpenedUrls()[0], QUrl(about.SupportLink()));
    EXPECT_EQ(OpenedUrls()[1], QUrl(about.WebsiteAddress()));

    Key(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(AboutAndCrashWindowTest, TheCrashWindowCopiesMailsAndCloses)
{
    auto *viewModel = new CrashViewModel(AppName, Report, false);
    auto *window = ShowWindow(QStringLiteral("Views/CrashWindow.qml"),
                              {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel)}});
    ASSERT_NE(window, nullptr);
    viewModel->setParent(window);
    const CrashViewModel &crash = *viewModel;
    EXPECT_EQ(window->title(), AppName);
    EXPECT_EQ(window->width(), 680);
    EXPECT_EQ(Text(window, "headingText"), QStringLiteral("Tarnwick Key Vault hit a problem it did not expect"));
    EXPECT_EQ(Text(window, "detailsBox"), QString(Report).remove(QLatin1Char('\r')));
    SaveScreenshots(window, QStringLiteral("crash-window"));

    Click(Find(window, QStringLiteral("copyButton")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Report);
    EXPECT_EQ(Text(window, "statusText"), QStringLiteral("Copied."));

    Click(Find(window, QStringLiteral("emailButton")));
    ASSERT_EQ(OpenedUrls().size(), 1);
    EXPECT_EQ(OpenedUrls().front(), QUrl(crash.EmailLink()));
    EXPECT_EQ(OpenedUrls().front().scheme(), QStringLiteral("mailto"));

    // Enter closes even from inside the details box.
    Find(window, QStringLiteral("detailsBox"))->forceActiveFocus();
    Key(window, Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
}

// The keyboard gets out of the details box: Tab on to "Copy details", Shift+Tab back.
TEST_F(AboutAndCrashWindowTest, TabAndShiftTabLeaveTheCrashDetails)
{
    auto *viewModel = new CrashViewModel(AppName, Report, false);
    auto *window = ShowWindow(QStringLiteral("Views/CrashWindow.qml"),
                              {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel)}});
    ASSERT_NE(window, nullptr);
    viewModel->setParent(window);
    QQuickItem *details = Find(window, QStringLiteral("detailsBox"));
    details->forceActiveFocus();
    const std::vector<std::pair<Qt::Key, QString>> steps{
        {Qt::Key_Tab, QStringLiteral("copyButton")},
        {Qt::Key_Backtab, QStringLiteral("detailsBox")},
        {Qt::Key_Backtab, QString()},
    };
    for (const auto &[key, focused] : steps) {
        QTest::keyClick(window, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        Tarnwick::Testing::Pump();
        QQuickItem *now = window->activeFocusItem();
        ASSERT_NE(now, nullptr);
        if (focused.isEmpty())
            EXPECT_NE(now, details) << "Shift+Tab stays in the details box";
        else
            EXPECT_EQ(now->objectName(), focused);
        EXPECT_EQ(Text(window, "detailsBox"), QString(Report).remove(QLatin1Char('\r')));
    }
}

// The crash handling shows its report through the presenter, modal over the owner, and waits.
TEST_F(AboutAndCrashWindowTest, ThePresenterShowsTheLastCrash)
{
    QQuickWindow owner;
    owner.show();
    WindowPresenter presenter(Engine());
    auto shown = presenter.ShowCrashAsync(&owner, AppName, Report, true);
    QQuickWindow *window = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (window = ShowingWindow(AppName)) != nullptr; }));
    EXPECT_EQ(window->transientParent(), &owner);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(Text(window, "headingText"), QStringLiteral("Tarnwick Key Vault closed unexpectedly last time"));
    EXPECT_TRUE(Text(window, "noteText").startsWith(QStringLiteral("Here is what happened.")));
    QPointer<QQuickWindow> closing(window);
    Key(window, Qt::Key_Escape);
    // Closed, and then deleted by the presenter.
    EXPECT_TRUE(!closing || !closing->isVisible());
    Await(std::move(shown));
    EXPECT_TRUE(WaitUntil([&] { return closing.isNull(); }));
    EXPECT_EQ(ShowingWindow(AppName), nullptr);
}

} // namespace
