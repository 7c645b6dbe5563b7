#include "MainWindowFixture.h"

#include "support/TestEnvironment.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/MainViewModel.h"

#include <QGuiApplication>
#include <QTest>

using namespace Tarnwick;
using namespace Tarnwick::Testing;
using KeyVault::Desktop::AppGroupViewModel;
using KeyVault::Desktop::AppsViewModel;
using KeyVault::Desktop::MainViewModel;

namespace {

// The Apps tab of the real application over the fake Resource Manager and a loopback app whose
// health path answers 503 twice, then 200; the health wait starts at once and probes every 10 ms.
class AppsEndToEndTest : public MainWindowTest
{
protected:
    void TearDown() override
    {
        // Let every request under way end before the application goes.
        QTest::qWait(300);
        MainWindowTest::TearDown();
    }

    AppsViewModel &Apps() const { return *app->Main().Apps(); }

    AppGroupViewModel *Entry(const QString &name) const
    {
        for (AppGroupViewModel *group : Apps().Apps()) {
            if (group->Name() == name)
                return group;
        }
        return nullptr;
    }

    QQuickItem *InEntry(const QString &entry, const QString &name)
    {
        auto *row = Find(QStringLiteral("app:") + entry);
        return row ? Under(row, name) : nullptr;
    }

    // Answers the confirmation window that shows.
    void Answer(const QString &button)
    {
        QQuickItem *found = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            for (QWindow *window : QGuiApplication::topLevelWindows()) {
                auto *quick = qobject_cast<QQuickWindow *>(window);
                if (quick && quick != Window() && quick->isVisible()) {
                    QQuickItem *root = quick->contentItem();
                    while (root->parentItem())
                        root = root->parentItem();
                    found = Under(root, button);
                    if (found && found->isVisible())
                        return true;
                }
            }
            return false;
        }));
        Click(found);
        // Offscreen, nothing gives the focus back to the main window as a window manager does;
        // its shortcuts (F5) need it.
        Window()->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Window()));
    }

    // Clicks an entry's restart button, answers Yes and waits for the outcome.
    QString Restart(const QString &entry, const QString &label)
    {
        Click(InEntry(entry, QStringLiteral("restart:") + label));
        Answer(QStringLiteral("yesButton"));
        EXPECT_TRUE(WaitUntil([&] {
            AppGroupViewModel *group = Entry(entry);
            return group && !group->IsRestarting() && group->Result() &&
                   !group->Result()->startsWith(QStringLiteral("Restarting"));
        }));
        Pump();
        QQuickItem *result = InEntry(entry, QStringLiteral("result"));
        return result && result->isVisible() ? result->property("text").toString() : QString();
    }

    void ShowAppsTab()
    {
        Click(Find(QStringLiteral("tab:Apps")));
        ASSERT_TRUE(WaitUntil([&] { return Apps().IsLoaded() && !Apps().IsLoading(); }));
        Pump();
    }
};

TEST_F(AppsEndToEndTest, RestartASlotAndWaitForItsHealthThroughTheWindow)
{
    Start();
    SignInThroughThePanel();
    ShowAppsTab();
    EXPECT_TRUE(Shows(QStringLiteral("appsTab")));
    EXPECT_EQ(TextOf(QStringLiteral("appsSummary")), "3 apps");
    ASSERT_NE(Entry(QStringLiteral("payments-api")), nullptr);
    EXPECT_EQ(Entry(QStringLiteral("payments-api"))->Description(),
              "web app \u00b7 Running \u00b7 West Europe \u00b7 slots: staging");
    EXPECT_EQ(Entry(QStringLiteral("analytics-jobs"))->Description(), "function app \u00b7 Running \u00b7 East US");

    azure->webApp.ThenAnswer(503, 2);
    EXPECT_EQ(Restart(QStringLiteral("payments-api"), QStringLiteral("staging")),
              "Restarted payments-api/staging. Healthy: status 200 after 0 seconds (3 checks).");
    EXPECT_EQ(azure->webApp.Probes(), 3u);
    EXPECT_EQ(azure->resourceManager.Restarts(),
              std::vector<std::string>{
                  FakeAzure::AppId({QStringLiteral("payments-api"), QStringLiteral("staging"), {}, {}, {}})});

    EXPECT_EQ(Restart(QStringLiteral("identity-portal"), QStringLiteral("Production")),
              "Restarted identity-portal. It has no health check path set, so its health was not checked.");

    // No: nothing restarts.
    Click(InEntry(QStringLiteral("analytics-jobs"), QStringLiteral("restart:Production")));
    Answer(QStringLiteral("noButton"));
    Pump(20);
    EXPECT_EQ(azure->resourceManager.Restarts().size(), 2u);
    EXPECT_FALSE(Entry(QStringLiteral("analytics-jobs"))->Result().has_value());

    // The filter, then F5 on the tab: a new list, so the outcomes on show go.
    Click(Find(QStringLiteral("AppFilter")));
    Type(QStringLiteral("staging"));
    EXPECT_EQ(TextOf(QStringLiteral("appsSummary")), "1 of 3 apps");
    const auto queries = azure->resourceManager.RequestCount();
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitUntil([&] {
        return azure->resourceManager.RequestCount() > queries && !Apps().IsLoading() &&
               Entry(QStringLiteral("payments-api"));
    }));
    EXPECT_FALSE(Entry(QStringLiteral("payments-api"))->Result().has_value());

    // Signing out empties the tab.
    Await(app->Main().Account().SignOutAsync());
    EXPECT_TRUE(Apps().Apps().empty());
    EXPECT_FALSE(Apps().IsLoaded());
}

TEST_F(AppsEndToEndTest, PicturesOfTheAppsTab)
{
    Start();
    SignInThroughThePanel();
    ShowAppsTab();
    // A saved theme empties the tab, as any saved setting does: load it again and restart one
    // app for each picture.
    SaveScreenshots(QStringLiteral("apps-tab"), [this] {
        Key(Qt::Key_F5);
        ASSERT_TRUE(WaitUntil([&] { return Apps().IsLoaded() && !Apps().IsLoading(); }));
        Pump();
        Restart(QStringLiteral("payments-api"), QStringLiteral("Production"));
        QTest::mouseMove(Window(), QPoint(5, Window()->height() - 40));
        Pump();
    });
}

} // namespace
