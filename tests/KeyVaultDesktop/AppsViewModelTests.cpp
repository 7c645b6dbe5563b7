#include "AppsFixture.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/AppsViewModel.h"

#include "Tarnwick.Core/Async/Spawn.h"

#include <QAbstractItemModelTester>
#include <QDir>

using namespace std::chrono_literals;
using namespace Tarnwick;
using namespace Tarnwick::Testing;
using KeyVault::Desktop::AppGroupViewModel;
using KeyVault::Desktop::AppsViewModel;
using KeyVault::Desktop::RestartTargetViewModel;
using Site = AppsWorld::Site;

namespace {

class AppsTest : public ::testing::Test, public AppsHub
{
protected:
    AppsTest()
    {
        model = std::make_unique<AppsViewModel>(*services, 12500ms, 5s);
        tester = std::make_unique<QAbstractItemModelTester>(model->AppsModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::Warning);
    }

    // Four entries: api, batch (a slot alone), shop with two slots, and a second shop of the
    // same resource group name in another subscription.
    void SetStandardSites()
    {
        SetSites({
            {QStringLiteral("shop"), QStringLiteral("staging"), QStringLiteral("rg-shop"), QStringLiteral("s1"),
             QStringLiteral("app"), QStringLiteral("Stopped")},
            {QStringLiteral("shop"), QStringLiteral("Blue")},
            {QStringLiteral("shop")},
            {QStringLiteral("Shop"), std::nullopt, QStringLiteral("rg-shop"), QStringLiteral("s2")},
            {QStringLiteral("api"), std::nullopt, QStringLiteral("rg-api"), QStringLiteral("s1"),
             QStringLiteral("functionapp,linux"), QString(), QStringLiteral("northeurope")},
            {QStringLiteral("batch"), QStringLiteral("nightly"), QStringLiteral("rg-batch"), QStringLiteral("s1"),
             QStringLiteral("app"), QStringLiteral("Stopped")},
        });
    }

    static QStringList Names(const std::vector<AppGroupViewModel *> &groups)
    {
        QStringList names;
        for (const AppGroupViewModel *group : groups)
            names << group->Name() + QLatin1Char('@') + group->Placement();
        return names;
    }

    static QStringList Buttons(const AppGroupViewModel *group)
    {
        QStringList buttons;
        for (const RestartTargetViewModel *target : group->Targets())
            buttons << target->ButtonText();
        return buttons;
    }

    AppGroupViewModel *Group(const QString &name) const
    {
        for (AppGroupViewModel *group : model->AllGroups()) {
            if (group->Name() == name)
                return group;
        }
        ADD_FAILURE() << "no entry " << name.toStdString();
        return nullptr;
    }

    RestartTargetViewModel *Target(const QString &name, const QString &label) const
    {
        AppGroupViewModel *group = Group(name);
        if (!group)
            return nullptr;
        for (RestartTargetViewModel *target : group->Targets()) {
            if (target->Label() == label)
                return target;
        }
        ADD_FAILURE() << "no button " << label.toStdString();
        return nullptr;
    }

    // Starts a restart without waiting for it, as a button does.
    void StartRestart(const QString &name, const QString &label)
    {
        RestartTargetViewModel *target = Target(name, label);
        ASSERT_NE(target, nullptr);
        Core::Async::spawn(target->RestartCommand()->ExecuteAsync(), QStringLiteral("A test's restart"));
    }

    void Restart(const QString &name, const QString &label)
    {
        RestartTargetViewModel *target = Target(name, label);
        ASSERT_NE(target, nullptr);
        Await(target->RestartCommand()->ExecuteAsync());
    }

    std::unique_ptr<AppsViewModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(AppsTest, OneEntryPerSiteWithItsSlotsInNameOrder)
{
    EXPECT_EQ(model->Summary(), "");
    SetStandardSites();
    Await(model->LoadAsync());

    EXPECT_TRUE(model->IsLoaded());
    EXPECT_FALSE(model->IsLoading());
    // Same-named sites in same-named groups of two subscriptions stay two entries, in the order
    // the service listed them.
    EXPECT_EQ(Names(model->Apps()), QStringList({"api@Sub s1 / rg-api", "batch@Sub s1 / rg-batch",
                                                 "shop@Sub s1 / rg-shop", "Shop@Sub s2 / rg-shop"}));
    EXPECT_EQ(model->Summary(), "4 apps");

    const std::vector<AppGroupViewModel *> &groups = model->Apps();
    EXPECT_EQ(groups[0]->Description(), "function app \u00b7 North Europe");
    // A slot whose site is not listed: no Production button, the slot's state.
    EXPECT_EQ(groups[1]->Description(), "web app \u00b7 Stopped \u00b7 West Europe \u00b7 slots: nightly");
    EXPECT_EQ(Buttons(groups[1]), QStringList({"Restart nightly"}));
    // The production site's state, whatever its slots' are; slots ordered ignoring case.
    EXPECT_EQ(groups[2]->Description(), "web app \u00b7 Running \u00b7 West Europe \u00b7 slots: Blue, staging");
    EXPECT_EQ(Buttons(groups[2]), QStringList({"Restart Production", "Restart Blue", "Restart staging"}));
    EXPECT_EQ(groups[2]->Targets()[2]->Tip(), "shop-staging.azurewebsites.net");
    EXPECT_EQ(groups[3]->Description(), "web app \u00b7 Running \u00b7 West Europe");
    EXPECT_EQ(world.graph->tenants, std::vector<std::optional<QString>>{std::nullopt});

    SetSites({{QStringLiteral("solo")}});
    Await(model->LoadAsync());
    EXPECT_EQ(model->Summary(), "1 app");
    SetSites({});
    Await(model->LoadAsync());
    EXPECT_TRUE(model->Apps().empty());
    EXPECT_EQ(model->Summary(), "0 apps");
}

TEST_F(AppsTest, FilterKeepsWholeEntriesAndCountsThem)
{
    SetStandardSites();
    Await(model->LoadAsync());
    AppGroupViewModel *shop = model->Apps()[2];
    shop->SetResult(QStringLiteral("Restarted shop."), false);

    struct Case
    {
        QString filter;
        QStringList names;
        QString summary;
    };
    const std::vector<Case> cases = {
        {"  STAGING ", {"shop@Sub s1 / rg-shop"}, "1 of 4 apps"},
        {"production", {"api@Sub s1 / rg-api", "shop@Sub s1 / rg-shop", "Shop@Sub s2 / rg-shop"}, "3 of 4 apps"},
        {"north europe", {"api@Sub s1 / rg-api"}, "1 of 4 apps"},
        {"sub s2", {"Shop@Sub s2 / rg-shop"}, "1 of 4 apps"},
        {"rg-b", {"batch@Sub s1 / rg-batch"}, "1 of 4 apps"},
        {"nothing", {}, "0 of 4 apps"},
        {"",
         {"api@Sub s1 / rg-api", "batch@Sub s1 / rg-batch", "shop@Sub s1 / rg-shop", "Shop@Sub s2 / rg-shop"},
         "4 apps"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        model->SetFilter(c.filter);
        EXPECT_EQ(Names(model->Apps()), c.names);
        EXPECT_EQ(model->Summary(), c.summary);
    }
    // Filtering keeps the entries themselves, with their outcomes.
    EXPECT_EQ(model->Apps()[2], shop);
    EXPECT_EQ(shop->Result(), "Restarted shop.");
    EXPECT_EQ(Buttons(shop).size(), 3);
}

TEST_F(AppsTest, OutcomeTexts)
{
    Core::WebAppInfo shop;
    shop.Name = QStringLiteral("shop");
    Core::WebAppInfo staging = shop;
    staging.SlotName = QStringLiteral("staging");
    const auto health = [](bool healthy, std::optional<int> status, std::chrono::milliseconds elapsed, int attempts,
                           std::optional<QString> error = std::nullopt) {
        return std::optional<Core::HealthResult>(Core::HealthResult{healthy, status, elapsed, attempts, error});
    };

    struct Case
    {
        const char *name;
        Core::WebAppInfo app;
        std::optional<Core::HealthResult> health;
        QString text;
        bool isError;
    };
    const std::vector<Case> cases = {
        {"no health path", shop, std::nullopt,
         "Restarted shop. It has no health check path set, so its health was not checked.", false},
        {"healthy at once, halves down to even", staging, health(true, 200, 12500ms, 1),
         "Restarted shop/staging. Healthy: status 200 after 12 seconds (1 check).", false},
        {"healthy later, halves up to even", shop, health(true, 204, 13500ms, 2),
         "Restarted shop. Healthy: status 204 after 14 seconds (2 checks).", false},
        {"below a half", shop, health(true, 200, 499ms, 1),
         "Restarted shop. Healthy: status 200 after 0 seconds (1 check).", false},
        {"unhealthy with a status", staging, health(false, 503, 180200ms, 34),
         "Restarted shop/staging, but it was not healthy after 180 seconds: last status 503.", true},
        {"the last status wins over the last error", shop,
         health(false, 503, 181s, 34, QStringLiteral("The request timed out.")),
         "Restarted shop, but it was not healthy after 181 seconds: last status 503.", true},
        {"unhealthy without any answer", shop,
         health(false, std::nullopt, 180s, 11, QStringLiteral("The request timed out.")),
         "Restarted shop, but it was not healthy after 180 seconds: The request timed out.", true},
        {"a failure without a full stop", shop,
         health(false, std::nullopt, 180s, 36, QStringLiteral("Connection refused")),
         "Restarted shop, but it was not healthy after 180 seconds: Connection refused.", true},
        {"no response at all", shop, health(false, std::nullopt, 180s, 36),
         "Restarted shop, but it was not healthy after 180 seconds: no response.", true},
        {"not probed", shop,
         health(false, std::nullopt, 0ms, 0, QStringLiteral("it has no host name, so its health was not checked")),
         "Restarted shop, but it has no host name, so its health was not checked.", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [text, isError] = AppsViewModel::Outcome(Core::AppRestartReport{c.app, std::nullopt, c.health});
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(isError, c.isError);
    }
}

TEST_F(AppsTest, RestartAsksThenWaitsForTheHealthCheckOnTheEntry)
{
    SetSites({{QStringLiteral("shop")}, {QStringLiteral("shop"), QStringLiteral("staging")}});
    Await(model->LoadAsync());
    AppGroupViewModel *shop = Group(QStringLiteral("shop"));
    ASSERT_NE(shop, nullptr);

    // No: nothing is sent and nothing shows.
    dialogs.answers.push_back(false);
    Restart(QStringLiteral("shop"), QStringLiteral("Production"));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].question, "Restart shop in production?");
    EXPECT_EQ(dialogs.asked[0].detail,
              "This restarts shop in rg-shop, then waits up to 3 minutes for its health check.");
    EXPECT_TRUE(world.arm->Requests().empty());
    EXPECT_FALSE(shop->Result().has_value());

    world.ThenRestarted(QStringLiteral("/health"));
    world.probe->Then(503);
    world.probe->Then(200);
    world.clock->hold = true;
    StartRestart(QStringLiteral("shop"), QStringLiteral("staging"));
    ASSERT_TRUE(WaitUntil([&] { return world.clock->held.size() == 1; }));
    EXPECT_EQ(dialogs.asked.back().question, "Restart shop/staging?");
    EXPECT_TRUE(shop->IsRestarting());
    EXPECT_EQ(shop->Result(), "Restarting shop/staging and waiting for its health check...");
    EXPECT_FALSE(shop->ResultIsError());

    world.clock->hold = false;
    world.clock->ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return !shop->IsRestarting(); }));
    // 12.5 s first, then one 5 s pause: 17.5 s, shown as 18.
    EXPECT_EQ(shop->Result(), "Restarted shop/staging. Healthy: status 200 after 18 seconds (2 checks).");
    EXPECT_FALSE(shop->ResultIsError());
    EXPECT_EQ(world.clock->pauses, (std::vector<std::chrono::milliseconds>{12500ms, 5s}));
    ASSERT_EQ(world.arm->Requests().size(), 2u);
    EXPECT_EQ(world.arm->Requests()[0].method, "POST");
    EXPECT_TRUE(world.arm->Requests()[0].url.path().endsWith("/sites/shop/slots/staging/restart"));
    ASSERT_EQ(world.probe->Requests().size(), 2u);
    EXPECT_EQ(world.probe->Requests()[0].url, QUrl("https://shop-staging.azurewebsites.net/health"));
}

TEST_F(AppsTest, ProblemsOfARestartShowOnTheEntry)
{
    Site noHost{QStringLiteral("nohost")};
    SetSites({{QStringLiteral("shop")}, noHost});
    nlohmann::json row = AppsWorld::Row(noHost);
    row.erase("defaultHostName");
    world.graph->rows[1] = row;
    Await(model->LoadAsync());
    AppGroupViewModel *shop = Group(QStringLiteral("shop"));
    ASSERT_NE(shop, nullptr);

    // Refused: the restart failed.
    world.arm->Then(403,
                    QByteArrayLiteral(R"({"error":{"code":"AuthorizationFailed","message":"No restart for you."}})"));
    Restart(QStringLiteral("shop"), QStringLiteral("Production"));
    EXPECT_EQ(shop->Result(),
              "Could not restart shop: Azure request failed (403): AuthorizationFailed: No restart for you.");
    EXPECT_TRUE(shop->ResultIsError());
    EXPECT_FALSE(shop->IsRestarting());

    // Sent, but the health path could not be read: restarted, health unknown.
    world.arm->Then(200);
    world.arm->Then(500, QByteArrayLiteral(R"({"error":{"code":"InternalError","message":"Try later."}})"));
    Restart(QStringLiteral("shop"), QStringLiteral("Production"));
    ASSERT_TRUE(shop->Result());
    EXPECT_TRUE(shop->Result()->startsWith("Restarted shop, but its health check path could not be read: "))
        << shop->Result()->toStdString();
    EXPECT_TRUE(shop->ResultIsError());

    // A health path but no host name: not checked, never "not healthy after 0 seconds".
    world.ThenRestarted(QStringLiteral("health"));
    Restart(QStringLiteral("nohost"), QStringLiteral("Production"));
    EXPECT_EQ(Group(QStringLiteral("nohost"))->Result(),
              "Restarted nohost, but it has no host name, so its health was not checked.");
    EXPECT_TRUE(world.probe->Requests().empty());

    // No health path: restarted, not a failure.
    world.ThenRestarted(std::nullopt);
    Restart(QStringLiteral("shop"), QStringLiteral("Production"));
    EXPECT_EQ(shop->Result(), "Restarted shop. It has no health check path set, so its health was not checked.");
    EXPECT_FALSE(shop->ResultIsError());

    // Signed out meanwhile: the hub fails.
    signIn.account.reset();
    Await(account->RefreshAsync());
    Restart(QStringLiteral("shop"), QStringLiteral("Production"));
    EXPECT_EQ(shop->Result(), "Could not restart shop: Sign in to Tarnwick first.");
    EXPECT_TRUE(shop->ResultIsError());
}

TEST_F(AppsTest, TheNewestLoadWinsAndAFailureKeepsTheEntriesOnShow)
{
    // A first load that fails leaves the list not loaded, so the next visit tries again.
    world.graph->failure = QStringLiteral("Resource Graph is not reachable.");
    Await(model->LoadAsync());
    EXPECT_EQ(model->Error(), "Resource Graph is not reachable.");
    EXPECT_FALSE(model->IsLoaded());
    world.graph->failure.reset();

    SetSites({{QStringLiteral("old")}});
    world.graph->Hold();
    Core::Async::spawn(model->LoadAsync(), QStringLiteral("The older load"));
    EXPECT_FALSE(model->Error().has_value());
    SetSites({{QStringLiteral("new")}});
    world.graph->Hold();
    Core::Async::spawn(model->LoadAsync(), QStringLiteral("The newer load"));
    ASSERT_TRUE(WaitUntil([&] { return world.graph->HeldCount() == 2; }));

    world.graph->Release(1);
    ASSERT_TRUE(WaitUntil([&] { return !model->IsLoading(); }));
    EXPECT_EQ(Names(model->Apps()), QStringList({"new@Sub s1 / rg-shop"}));
    world.graph->Release(0);
    Pump(20);
    EXPECT_EQ(Names(model->Apps()), QStringList({"new@Sub s1 / rg-shop"}));
    EXPECT_FALSE(model->IsLoading());

    // A later failure shows beside the entries of the last success.
    world.graph->failure = QStringLiteral("Access denied.");
    Await(model->LoadAsync());
    EXPECT_EQ(model->Error(), "Access denied.");
    EXPECT_TRUE(model->IsLoaded());
    EXPECT_EQ(Names(model->Apps()), QStringList({"new@Sub s1 / rg-shop"}));
}

TEST_F(AppsTest, ClearVoidsTheLoadUnderWayAndKeepsTheError)
{
    world.graph->failure = QStringLiteral("Access denied.");
    Await(model->LoadAsync());
    world.graph->failure.reset();
    SetSites({{QStringLiteral("shop")}});
    Await(model->LoadAsync());
    world.graph->failure = QStringLiteral("Access denied.");
    Await(model->LoadAsync());
    world.graph->failure.reset();

    world.graph->Hold();
    Core::Async::spawn(model->LoadAsync(), QStringLiteral("A load that is cleared"));
    ASSERT_TRUE(WaitUntil([&] { return world.graph->HeldCount() == 1; }));
    model->Clear();
    EXPECT_TRUE(model->Apps().empty());
    EXPECT_FALSE(model->IsLoading());
    EXPECT_FALSE(model->IsLoaded());
    EXPECT_EQ(model->Summary(), "0 apps");
    world.graph->Release(0);
    Pump(20);
    EXPECT_TRUE(model->Apps().empty());
    EXPECT_FALSE(model->IsLoaded());
    EXPECT_FALSE(model->IsLoading());
}

TEST_F(AppsTest, ARunningRestartKeepsItsEntryAcrossReloadsUntilItsSiteIsGone)
{
    SetSites({{QStringLiteral("shop")}, {QStringLiteral("shop"), QStringLiteral("staging")}, {QStringLiteral("web")}});
    Await(model->LoadAsync());
    QPointer<AppGroupViewModel> shop = Group(QStringLiteral("shop"));
    QPointer<AppGroupViewModel> web = Group(QStringLiteral("web"));

    world.ThenRestarted(QStringLiteral("/health"));
    world.probe->Then(200);
    world.clock->hold = true;
    StartRestart(QStringLiteral("shop"), QStringLiteral("Production"));
    ASSERT_TRUE(WaitUntil([&] { return world.clock->held.size() == 1; }));

    // The entry's other buttons do nothing while it restarts.
    Restart(QStringLiteral("shop"), QStringLiteral("staging"));
    EXPECT_EQ(dialogs.asked.size(), 1u);

    // A reload keeps the restarting entry (matched by its site, whatever the case of its id)
    // and makes new ones for the others.
    for (nlohmann::json &row : world.graph->rows)
        row["id"] = QString::fromStdString(row["id"].get<std::string>()).toUpper().toStdString();
    Await(model->LoadAsync());
    EXPECT_EQ(Group(QStringLiteral("shop")), shop.data());
    EXPECT_NE(Group(QStringLiteral("web")), web.data());
    EXPECT_TRUE(shop->IsRestarting());
    world.clock->ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return !shop->IsRestarting(); }));
    EXPECT_EQ(shop->Result(), "Restarted shop. Healthy: status 200 after 12 seconds (1 check).");

    // Cleared while it runs: the outcome has nowhere to go and is dropped.
    world.ThenRestarted(QStringLiteral("/health"));
    world.probe->Then(200);
    world.clock->held.clear();
    StartRestart(QStringLiteral("shop"), QStringLiteral("staging"));
    ASSERT_TRUE(WaitUntil([&] { return world.clock->held.size() == 1; }));
    model->Clear();
    EXPECT_TRUE(model->Apps().empty());
    world.clock->ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return !shop->IsRestarting(); }));
    EXPECT_EQ(world.probe->Remaining(), 0u);
    EXPECT_EQ(shop->Result(), "Restarting shop/staging and waiting for its health check...");
    Await(model->LoadAsync());
    ASSERT_NE(Group(QStringLiteral("shop")), nullptr);
    EXPECT_NE(Group(QStringLiteral("shop")), shop.data());
    EXPECT_FALSE(Group(QStringLiteral("shop"))->Result().has_value());
    // Replaced entries go once the view has had time to let go of them.
    Await(model->LoadAsync());
    ASSERT_TRUE(WaitUntil([&] { return shop.isNull(); }));
}

} // namespace
