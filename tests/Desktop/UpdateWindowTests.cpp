#include "ViewTestFixture.h"

#include "fakes/FakeUpdateServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.Desktop/ViewModels/UpdateViewModel.h"

#include "Tarnwick.Core/Errors.h"

#include <QQuickItem>

using namespace Tarnwick::Desktop;
using Tarnwick::Core::UpdateCheckResult;
using Tarnwick::Core::UpdateClient;
using Tarnwick::Testing::FakeResponse;
using Tarnwick::Testing::FakeServerOptions;
using Tarnwick::Testing::FakeUpdateServer;
using Tarnwick::Testing::ScopedEnvironment;
using Tarnwick::Testing::ViewTest;
using Tarnwick::Testing::WaitUntil;

namespace {

TEST(UpdateViewModelTest, TextOfEachResult)
{
    struct Case
    {
        const char *name;
        UpdateCheckResult result;
        QString text;
    };
    UpdateCheckResult newerWithDate{true, "1.0", "9.0", QDate(2030, 1, 31), "https://x", true, std::nullopt};
    UpdateCheckResult newerNoDate{true, "1.0", "9.0", std::nullopt, std::nullopt, true, std::nullopt};
    UpdateCheckResult latest{true, "1.2.0", "1.2.0", QDate(2030, 1, 5), std::nullopt, false, std::nullopt};
    UpdateCheckResult problem{
        false, "1.0", std::nullopt, std::nullopt, std::nullopt, false, "Host could not be reached."};
    UpdateCheckResult bare{false, "1.0", std::nullopt, std::nullopt, std::nullopt, false, std::nullopt};
    const std::vector<Case> cases{
        {"newer with a date", newerWithDate, "Tarnwick 9.0 is out, released 31 January 2030. You have 1.0."},
        {"newer without a date", newerNoDate, "Tarnwick 9.0 is out. You have 1.0."},
        {"the latest", latest, "You have Tarnwick 1.2.0, the latest."},
        {"a problem", problem, "Host could not be reached."},
        {"a failure without a sentence", bare, "The check for updates failed."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UpdateViewModel::TextOf(c.result), c.text);
    }
}

TEST(UpdateViewModelTest, StartsWithTheDownloadHost)
{
    UpdateViewModel viewModel(
        std::make_shared<UpdateClient>(nullptr, QStringLiteral("https://127.0.0.1:1/version.json")));
    EXPECT_EQ(viewModel.Text(), QStringLiteral("Checking ") + UpdateClient::DownloadHost() + QStringLiteral("..."));
    EXPECT_FALSE(viewModel.CanDownload());
    EXPECT_FALSE(viewModel.IsBusy());
}

class UpdateWindowTest : public ViewTest
{
protected:
    UpdateWindowTest() : server(FakeServerOptions::Plain()) {}

    QQuickWindow *Open(const QString &running)
    {
        viewModel = std::make_unique<UpdateViewModel>(
            std::make_shared<UpdateClient>(nullptr, server.Url(QStringLiteral("/version.json")).toString(), running));
        return ShowWindow(QStringLiteral("Views/UpdateWindow.qml"),
                          {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel.get())}});
    }

    FakeUpdateServer server;
    std::unique_ptr<UpdateViewModel> viewModel;
};

TEST_F(UpdateWindowTest, ANewerReleaseOffersDownload)
{
    server.Publish("/version.json", FakeResponse(200, FakeUpdateServer::Manifest("9.0", "2030-01-31")));
    auto *window = Open(QStringLiteral("1.0"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), QStringLiteral("Check for updates"));
    EXPECT_FALSE(window->icon().isNull());
    EXPECT_EQ(window->flags() & Qt::Dialog, Qt::Dialog);
    ASSERT_TRUE(WaitUntil([&] { return !viewModel->IsBusy() && viewModel->CanDownload(); }));
    EXPECT_EQ(Find(window, QStringLiteral("updateText"))->property("text").toString(),
              QStringLiteral("Tarnwick 9.0 is out, released 31 January 2030. You have 1.0."));
    SaveScreenshots(window, QStringLiteral("update-window-newer"));

    // Download opens the page and closes the window.
    Click(Find(window, QStringLiteral("downloadButton")));
    ASSERT_EQ(OpenedUrls().size(), 1);
    EXPECT_EQ(OpenedUrls().front(), QUrl(QString::fromLatin1(UpdateClient::DownloadPage)));
    EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
}

TEST_F(UpdateWindowTest, TheLatestReleaseHidesDownload)
{
    server.Publish("/version.json", FakeResponse(200, FakeUpdateServer::Manifest("1.2.0")));
    auto *window = Open(QStringLiteral("1.2.0"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return viewModel->Text() == QStringLiteral("You have Tarnwick 1.2.0, the latest."); }));
    EXPECT_FALSE(Find(window, QStringLiteral("downloadButton"))->isVisible());
    Key(window, Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
}

TEST_F(UpdateWindowTest, AnUnreachableServerShowsTheNetworkSentence)
{
    server.Stop();
    auto *window = Open(QStringLiteral("1.0"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil(
        [&] { return !viewModel->IsBusy() && viewModel->Text().contains(QStringLiteral("could not be reached")); }));
    EXPECT_FALSE(Find(window, QStringLiteral("downloadButton"))->isVisible());
    SaveScreenshots(window, QStringLiteral("update-window-unreachable"));
}

// Escape while the server has not answered: the check is abandoned, nothing more changes on
// screen and no failure surfaces.
TEST_F(UpdateWindowTest, ClosingWhileCheckingCancels)
{
    server.Publish("/version.json", FakeResponse::Hang());
    auto *window = Open(QStringLiteral("1.0"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return viewModel->IsBusy(); }));
    const QString checking = viewModel->Text();
    Key(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(WaitUntil([&] { return !viewModel->IsBusy(); }));
    EXPECT_EQ(viewModel->Text(), checking);
    EXPECT_FALSE(viewModel->CanDownload());
    server.Stop();
}

// A TARNWICK_UPDATE_URL that the client refuses is the window's sentence, not a crash.
TEST_F(UpdateWindowTest, ARefusedAddressIsShownInTheWindow)
{
    UpdateViewModel *defaults = nullptr;
    {
        const ScopedEnvironment address("TARNWICK_UPDATE_URL", "ftp://example.invalid/version.json");
        defaults = new UpdateViewModel();
    }
    auto *window = ShowWindow(QStringLiteral("Views/UpdateWindow.qml"),
                              {{QStringLiteral("viewModel"), QVariant::fromValue(defaults)}});
    ASSERT_NE(window, nullptr);
    defaults->setParent(window);
    Tarnwick::Testing::Pump();
    EXPECT_TRUE(
        defaults->Text().startsWith(QStringLiteral("TARNWICK_UPDATE_URL must be an https:// address, such as ")));
    EXPECT_EQ(Find(window, QStringLiteral("updateText"))->property("text").toString(), defaults->Text());
    EXPECT_FALSE(defaults->IsBusy());
    SaveScreenshots(window, QStringLiteral("update-window-refused-address"));
}

} // namespace
