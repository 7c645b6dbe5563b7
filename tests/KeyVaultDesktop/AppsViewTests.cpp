#include "AppsFixture.h"

#include "KeyVaultViewTest.h"

#include "support/ItemTree.h"
#include "support/RowWalk.h"
#include "support/ViewHost.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/AppsViewModel.h"

#include <QQuickItem>
#include <QTest>

using namespace std::chrono_literals;
using namespace Tarnwick;
using namespace Tarnwick::Testing;
using KeyVault::Desktop::AppsViewModel;
using Site = AppsWorld::Site;

namespace {

// The Apps tab's view in a themed window over a real view model and the scripted web-app world.
class AppsViewTest : public KeyVaultViewTest, public AppsHub
{
protected:
    void SetUp() override
    {
        KeyVaultViewTest::SetUp();
        model = std::make_unique<AppsViewModel>(*services, 12500ms, 5s);
    }

    void TearDown() override
    {
        KeyVaultViewTest::TearDown();
        model.reset();
    }

    QQuickWindow *ShowApps(QSize size = QSize(1000, 600))
    {
        QQuickItem *view = ShowView(QStringLiteral("Views/AppsView.qml"), model.get(), size);
        if (!view)
            return nullptr;
        Pump();
        return view->window();
    }

    QQuickItem *InEntry(QQuickWindow *window, const QString &entry, const QString &name)
    {
        QQuickItem *row = FirstNamed(window->contentItem(), QStringLiteral("app:") + entry);
        EXPECT_NE(row, nullptr) << "no entry " << entry.toStdString();
        QQuickItem *found = FirstNamed(row, name);
        EXPECT_NE(found, nullptr) << "no " << name.toStdString() << " in " << entry.toStdString();
        return found;
    }

    std::unique_ptr<AppsViewModel> model;
};

TEST_F(AppsViewTest, EntriesShowTheirButtonsAndTheRestartsOutcomes)
{
    QQuickWindow *window = ShowApps();
    ASSERT_NE(window, nullptr);

    world.graph->failure = QStringLiteral("Resource Graph is not reachable.");
    Await(model->LoadAsync());
    Pump();
    EXPECT_TRUE(Find(window, QStringLiteral("appsError"))->isVisible());
    world.graph->failure.reset();

    SetSites({
        {QStringLiteral("shop")},
        {QStringLiteral("shop"), QStringLiteral("staging")},
        {QStringLiteral("shop"), QStringLiteral("blue")},
        {QStringLiteral("api"), std::nullopt, QStringLiteral("rg-api"), QStringLiteral("s1"),
         QStringLiteral("functionapp")},
        {QStringLiteral("batch"), QStringLiteral("nightly"), QStringLiteral("rg-batch")},
        {QStringLiteral("orders-service-with-a-name-long-enough-to-need-cutting-in-a-narrow-window")},
    });
    Await(model->LoadAsync());
    Pump();
    EXPECT_FALSE(Find(window, QStringLiteral("appsError"))->isVisible());
    EXPECT_EQ(Find(window, QStringLiteral("appsSummary"))->property("text").toString(), "4 apps");
    EXPECT_EQ(InEntry(window, QStringLiteral("shop"), QStringLiteral("restart:staging"))->property("text").toString(),
              "Restart staging");
    EXPECT_FALSE(InEntry(window, QStringLiteral("shop"), QStringLiteral("result"))->isVisible());

    // Healthy after the wait.
    world.ThenRestarted(QStringLiteral("/health"));
    world.probe->Then(200);
    Click(InEntry(window, QStringLiteral("shop"), QStringLiteral("restart:Production")));
    ASSERT_TRUE(WaitUntil([&] { return model->Apps()[3]->Result() && !model->Apps()[3]->IsRestarting(); }));
    Pump();
    QQuickItem *result = InEntry(window, QStringLiteral("shop"), QStringLiteral("result"));
    EXPECT_TRUE(result->isVisible());
    EXPECT_EQ(result->property("text").toString(), "Restarted shop. Healthy: status 200 after 12 seconds (1 check).");
    EXPECT_EQ(dialogs.asked.back().question, "Restart shop in production?");

    // Refused.
    world.arm->Then(403,
                    QByteArrayLiteral(R"({"error":{"code":"AuthorizationFailed","message":"No restart for you."}})"));
    Click(InEntry(window, QStringLiteral("api"), QStringLiteral("restart:Production")));
    ASSERT_TRUE(WaitUntil([&] { return model->Apps()[0]->Result().has_value(); }));

    // Under way: the busy note shows and the entry's buttons are off.
    world.ThenRestarted(QStringLiteral("/health"));
    world.probe->Then(200);
    world.clock->hold = true;
    Click(InEntry(window, QStringLiteral("batch"), QStringLiteral("restart:nightly")));
    ASSERT_TRUE(WaitUntil([&] { return world.clock->held.size() == 1; }));
    Pump();
    EXPECT_TRUE(InEntry(window, QStringLiteral("batch"), QStringLiteral("restartBusy"))->isVisible());
    EXPECT_FALSE(InEntry(window, QStringLiteral("batch"), QStringLiteral("targets"))->isEnabled());
    EXPECT_TRUE(InEntry(window, QStringLiteral("shop"), QStringLiteral("targets"))->isEnabled());

    // No tooltip in the pictures.
    QTest::mouseMove(window, QPoint(5, window->height() - 5));
    Pump();
    SaveScreenshots(window, QStringLiteral("apps-view"));
    // A narrow window cuts long names instead of pushing the buttons out.
    window->resize(720, 600);
    QQuickItem *longButton =
        InEntry(window, QStringLiteral("orders-service-with-a-name-long-enough-to-need-cutting-in-a-narrow-window"),
                QStringLiteral("restart:Production"));
    ASSERT_NE(longButton, nullptr);
    const auto buttonEnd = [&] { return longButton->mapToScene(QPointF(longButton->width(), 0)).x(); };
    EXPECT_TRUE(WaitForLayout(*window, [&] { return window->width() == 720 && buttonEnd() <= window->width(); }));
    EXPECT_LE(buttonEnd(), window->width());
    SaveScreenshots(window, QStringLiteral("apps-view-narrow"));

    world.clock->hold = false;
    world.clock->ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return !model->Apps()[1]->IsRestarting(); }));

    // The filter keeps whole entries.
    QQuickItem *filter = Find(window, QStringLiteral("AppFilter"));
    filter->forceActiveFocus();
    for (const QChar c : QStringLiteral("stag"))
        QTest::keyClick(window, c.toLatin1());
    Pump();
    EXPECT_EQ(model->Filter(), "stag");
    EXPECT_EQ(Find(window, QStringLiteral("appList"))->property("count").toInt(), 1);
    EXPECT_EQ(Find(window, QStringLiteral("appsSummary"))->property("text").toString(), "1 of 4 apps");
}

// More entries than the tab shows: the keyboard reaches each through the list, and the current
// one's restart buttons with Tab.
TEST_F(AppsViewTest, EveryEntryIsReachedFromTheKeyboard)
{
    std::vector<Site> sites;
    for (int i = 1; i <= 24; ++i)
        sites.push_back({QStringLiteral("app-%1").arg(i, 2, 10, QLatin1Char('0'))});
    sites.push_back({QStringLiteral("app-24"), QStringLiteral("staging")});
    SetSites(sites);
    Await(model->LoadAsync());
    QQuickWindow *window = ShowApps(QSize(1000, 500));
    ASSERT_NE(window, nullptr);
    auto *list = Find(window, QStringLiteral("appList"));
    list->forceActiveFocus(Qt::TabFocusReason);
    WalkEveryRow(window, list, 24);
    TabThroughTheCurrentRow(window, list, {QStringLiteral("restart:Production"), QStringLiteral("restart:staging")});
}

} // namespace
