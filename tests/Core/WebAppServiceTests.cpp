#include "fakes/FakeAzureResourceManager.h"
#include "fakes/FakeWebApp.h"
#include "fakes/TestCa.h"
#include "support/ScriptedTransport.h"
#include "support/StubCredential.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Async/Delay.h"
#include "Tarnwick.Core/Azure/ResourceGraphService.h"
#include "Tarnwick.Core/Azure/WebAppService.h"
#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Http/HttpClient.h"
#include "Tarnwick.Core/Http/HttpErrors.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using namespace Tarnwick::Core;
using std::chrono::milliseconds;
using Tarnwick::Testing::Await;
using Tarnwick::Testing::FakeAzureResourceManager;
using Tarnwick::Testing::FakeResponse;
using Tarnwick::Testing::FakeWebApp;
using Tarnwick::Testing::ScriptedTransport;
using Tarnwick::Testing::StubCredential;
using Tarnwick::Testing::TestCa;

namespace {

const QString Endpoint = QStringLiteral("https://management.example");
const QString ShopId = QStringLiteral("/subscriptions/s1/resourceGroups/rg/providers/Microsoft.Web/sites/shop");

WebAppInfo Shop()
{
    WebAppInfo app;
    app.Name = QStringLiteral("shop");
    app.Kind = QStringLiteral("app");
    app.State = QStringLiteral("Running");
    app.ResourceGroup = QStringLiteral("rg");
    app.DefaultHostName = QStringLiteral("shop.azurewebsites.net");
    app.ResourceId = ShopId;
    return app;
}

// A stopwatch that only the waits move, so minutes of waiting pass at once.
struct FakeTime
{
    std::chrono::steady_clock::time_point now{};
    std::vector<milliseconds> waits;
};

QCoro::Task<void> Advance(std::shared_ptr<FakeTime> time, milliseconds duration, std::stop_token stop)
{
    if (stop.stop_requested())
        throw OperationCanceled();
    time->now += duration;
    time->waits.push_back(duration);
    co_return;
}

class RecordingGraph final : public IResourceGraphService
{
public:
    QCoro::Task<std::vector<nlohmann::json>> QueryAsync(QString query, std::optional<QString> tenantId,
                                                        std::stop_token) override
    {
        queries.push_back(query);
        tenants.push_back(tenantId);
        co_return rows;
    }

    std::vector<nlohmann::json> rows;
    std::vector<QString> queries;
    std::vector<std::optional<QString>> tenants;
};

struct WebAppServiceTest : ::testing::Test
{
    std::shared_ptr<StubCredential> credential = std::make_shared<StubCredential>();
    std::shared_ptr<RecordingGraph> graph = std::make_shared<RecordingGraph>();
    std::shared_ptr<ScriptedTransport> arm = std::make_shared<ScriptedTransport>();
    std::shared_ptr<ScriptedTransport> probe = std::make_shared<ScriptedTransport>();
    std::shared_ptr<FakeTime> time = std::make_shared<FakeTime>();

    WebAppServiceOptions Options()
    {
        WebAppServiceOptions options;
        options.resourceManager = Endpoint;
        options.delay = [time = time](milliseconds d, std::stop_token s) { return Advance(time, d, std::move(s)); };
        options.clock = [time = time] { return time->now; };
        return options;
    }

    WebAppService service{credential, graph, std::make_shared<AzureRestClient>(credential, arm), probe, Options()};

    AppRestartReport Restart(WebAppInfo app, std::optional<QString> healthPath = std::nullopt, bool skip = false,
                             milliseconds timeout = 3min, std::stop_token stop = {})
    {
        return Await(service.RestartAndCheckAsync(std::move(app), std::move(healthPath), skip, 15s, 5s, timeout,
                                                  QStringLiteral("tenant-1"), std::move(stop)));
    }
};

TEST(WebAppInfo, RowsBecomeSitesAndSlots)
{
    struct Case
    {
        const char *name;
        nlohmann::json row;
        QString appName;
        std::optional<QString> slot;
        QString display;
    };
    const std::vector<Case> cases = {
        {"site", {{"name", "shop"}, {"type", "microsoft.web/sites"}}, "shop", std::nullopt, "shop"},
        {"slot in capitals",
         {{"name", "shop/staging"}, {"type", "Microsoft.Web/SITES/SLOTS"}},
         "shop",
         "staging",
         "shop/staging"},
        {"slot name without a site",
         {{"name", "/staging"}, {"type", "microsoft.web/sites/slots"}},
         "/staging",
         std::nullopt,
         "/staging"},
        {"slot row without a slash",
         {{"name", "shop"}, {"type", "microsoft.web/sites/slots"}},
         "shop",
         std::nullopt,
         "shop"},
        {"slash in a site's name", {{"name", "a/b"}, {"type", "microsoft.web/sites"}}, "a/b", std::nullopt, "a/b"},
        {"slot splits at the first slash",
         {{"name", "shop/a/b"}, {"type", "microsoft.web/sites/slots"}},
         "shop",
         "a/b",
         "shop/a/b"},
        {"not an object", nlohmann::json::array({"shop"}), "", std::nullopt, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const WebAppInfo app = WebAppService::ToWebApp(c.row);
        EXPECT_EQ(app.Name, c.appName);
        EXPECT_EQ(app.SlotName, c.slot);
        EXPECT_EQ(app.DisplayName(), c.display);
    }
}

TEST(WebAppInfo, MissingOrNonTextColumnsAreEmpty)
{
    const nlohmann::json row = {
        {"id", "/x"},       {"name", "shop"}, {"type", "microsoft.web/sites"}, {"kind", "functionapp"},
        {"state", nullptr}, {"location", 7},  {"resourceGroup", "rg"},         {"subscriptionName", "Prod"}};
    const WebAppInfo app = WebAppService::ToWebApp(row);
    WebAppInfo expected;
    expected.Name = "shop";
    expected.Kind = "functionapp";
    expected.ResourceGroup = "rg";
    expected.SubscriptionName = "Prod";
    expected.ResourceId = "/x";
    EXPECT_EQ(app, expected) << app.ToString().toStdString();
}

TEST_F(WebAppServiceTest, ListsTheTenantsAppsInRowOrder)
{
    graph->rows = {{{"name", "b-site"}, {"type", "microsoft.web/sites"}, {"defaultHostName", "b.example"}},
                   {{"name", "a-site/slot"}, {"type", "microsoft.web/sites/slots"}}};
    const auto apps = Await(service.GetWebAppsAsync(QStringLiteral("tenant-1"), {}));
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].DisplayName(), "b-site");
    EXPECT_EQ(apps[0].DefaultHostName, "b.example");
    EXPECT_EQ(apps[1].DisplayName(), "a-site/slot");

    ASSERT_EQ(graph->queries.size(), 1u);
    EXPECT_EQ(graph->tenants[0], QStringLiteral("tenant-1"));
    const QStringList lines = graph->queries[0].split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "resources");
    EXPECT_TRUE(lines[1].contains(R"(type =~ "microsoft.web/sites/slots")"));
    EXPECT_EQ(lines[4], "| order by name asc");
}

TEST_F(WebAppServiceTest, RestartReadsTheHealthPathAndProbesIt)
{
    arm->Then(200);
    arm->Then(200, R"({"id":"x","properties":{"healthCheckPath":"/healthz","alwaysOn":true}})");
    probe->Then(200, "OK");

    const auto report = Restart(Shop());

    ASSERT_EQ(arm->Requests().size(), 2u);
    const auto &restart = arm->Requests()[0];
    EXPECT_EQ(restart.method, "POST");
    EXPECT_EQ(restart.url.toString(), Endpoint + ShopId + "/restart?api-version=2023-12-01");
    EXPECT_TRUE(restart.body.isEmpty());
    EXPECT_FALSE(restart.Header("Content-Type"));
    const auto &config = arm->Requests()[1];
    EXPECT_EQ(config.method, "GET");
    EXPECT_EQ(config.url.toString(), Endpoint + ShopId + "/config/web?api-version=2023-12-01");
    for (const auto &request : credential->requests)
        EXPECT_EQ(request, (TokenRequestContext{QStringList{Endpoint + "/.default"}, QStringLiteral("tenant-1")}));

    ASSERT_EQ(probe->Requests().size(), 1u);
    EXPECT_EQ(probe->Requests()[0].method, "GET");
    EXPECT_EQ(probe->Requests()[0].url.toString(), "https://shop.azurewebsites.net/healthz");
    EXPECT_TRUE(probe->Requests()[0].headers.isEmpty()); // no token goes to the app

    EXPECT_EQ(report.App, Shop());
    EXPECT_EQ(report.HealthUrl, QUrl("https://shop.azurewebsites.net/healthz"));
    ASSERT_TRUE(report.Health);
    EXPECT_EQ(*report.Health, (HealthResult{true, 200, 15s, 1, std::nullopt}));
    EXPECT_EQ(time->waits, std::vector<milliseconds>{15s});
}

TEST_F(WebAppServiceTest, GivenHealthPathsLoseTheirLeadingSlashesAndSkipTheConfiguration)
{
    for (const QString &path : {QStringLiteral("health"), QStringLiteral("/health"), QStringLiteral("//health")}) {
        SCOPED_TRACE(path.toStdString());
        arm->Then(204);
        probe->Then(204);
        const auto report = Restart(Shop(), path);
        EXPECT_EQ(report.HealthUrl, QUrl("https://shop.azurewebsites.net/health"));
        EXPECT_EQ(probe->Requests().back().url.toString(), "https://shop.azurewebsites.net/health");
        ASSERT_TRUE(report.Health);
        EXPECT_TRUE(report.Health->Healthy);
        EXPECT_EQ(report.Health->StatusCode, 204);
    }
    EXPECT_EQ(arm->Requests().size(), 3u); // restarts only
}

TEST_F(WebAppServiceTest, NoHealthCheckWithoutAPathOrWhenSkipped)
{
    struct Case
    {
        const char *name;
        std::optional<QByteArray> config; // none: the configuration must not be read
        std::optional<QString> given;
        bool skip;
    };
    const std::vector<Case> cases = {
        {"skipped, even with a path", std::nullopt, QStringLiteral("/health"), true},
        {"given empty path", std::nullopt, QString(), false},
        {"empty configured path", R"({"properties":{"healthCheckPath":""}})", std::nullopt, false},
        {"null configured path", R"({"properties":{"healthCheckPath":null}})", std::nullopt, false},
        {"path that is not text", R"({"properties":{"healthCheckPath":["/h"]}})", std::nullopt, false},
        {"no properties", R"({"id":"x"})", std::nullopt, false},
        {"empty answer", "", std::nullopt, false},
        {"answer of another shape", R"(["/health"])", std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = arm->Requests().size();
        arm->Then(200);
        if (c.config)
            arm->Then(200, *c.config);
        const auto report = Restart(Shop(), c.given, c.skip);
        EXPECT_EQ(arm->Requests().size() - before, c.config ? 2u : 1u);
        EXPECT_FALSE(report.HealthUrl);
        EXPECT_FALSE(report.Health);
    }
    EXPECT_TRUE(probe->Requests().empty());
    EXPECT_TRUE(time->waits.empty());
}

TEST_F(WebAppServiceTest, UnhealthyProbesAreRetriedUntilOneMoreIntervalWouldPassTheTimeOut)
{
    arm->Then(200);
    for (int i = 0; i < 34; ++i)
        probe->Then(503);
    const auto report = Restart(Shop(), QStringLiteral("/health"));
    ASSERT_TRUE(report.Health);
    // Probes at 15, 20, ... 180 seconds; at 180 another 5 seconds would pass 3 minutes.
    EXPECT_EQ(*report.Health, (HealthResult{false, 503, 180s, 34, std::nullopt}));
    EXPECT_EQ(probe->Requests().size(), 34u);
    ASSERT_EQ(time->waits.size(), 34u);
    EXPECT_EQ(time->waits.front(), 15s);
    EXPECT_EQ(time->waits.back(), 5s);
}

TEST_F(WebAppServiceTest, HealthWaitOutcomes)
{
    using Step = std::function<void(ScriptedTransport &)>;
    const Step answered503 = [](ScriptedTransport &t) { t.Then(503); };
    const Step answered200 = [](ScriptedTransport &t) { t.Then(200); };
    const Step timedOut = [](ScriptedTransport &t) { t.ThenFail(Http::HttpTimeoutException(QStringLiteral("late"))); };
    const Step refused = [](ScriptedTransport &t) {
        t.ThenFail(Http::HttpRequestException(QStringLiteral("Connection refused")));
    };
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        HealthResult expected;
    };
    // A 30-second wait: probes at 15, 20, 25 and 30 seconds.
    const std::vector<Case> cases = {
        {"503 then 200", {answered503, answered200}, {true, 200, 20s, 2, std::nullopt}},
        {"503 then time-outs",
         {answered503, timedOut, timedOut, timedOut},
         {false, 503, 30s, 4, "The request timed out."}},
        {"refused then 503", {refused, refused, refused, answered503}, {false, 503, 30s, 4, std::nullopt}},
        {"never answered", {refused, refused, timedOut, refused}, {false, std::nullopt, 30s, 4, "Connection refused"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto transport = std::make_shared<ScriptedTransport>();
        for (const auto &step : c.steps)
            step(*transport);
        auto clock = std::make_shared<FakeTime>();
        WebAppServiceOptions options = Options();
        options.delay = [clock](milliseconds d, std::stop_token s) { return Advance(clock, d, std::move(s)); };
        options.clock = [clock] { return clock->now; };
        WebAppService health(credential, graph, std::make_shared<AzureRestClient>(credential, arm), transport, options);
        const HealthResult result =
            Await(health.WaitForHealthAsync(QUrl("https://shop.azurewebsites.net/health"), 15s, 5s, 30s, {}));
        EXPECT_EQ(result, c.expected) << "attempts " << result.Attempts << ", error "
                                      << result.LastError.value_or("none").toStdString();
        EXPECT_EQ(transport->Remaining(), 0u);
    }
}

TEST_F(WebAppServiceTest, RedirectToAnotherHostIsNotFollowed)
{
    // A sign-in page in front of the app answers 200 itself; it must not count as healthy.
    arm->Then(200);
    for (int i = 0; i < 4; ++i)
        probe->Then(302, {}, {{"Location", "https://login.microsoftonline.com/common/oauth2/authorize?x=1"}});
    const auto report = Restart(Shop(), QStringLiteral("/health"), false, 30s);
    ASSERT_TRUE(report.Health);
    EXPECT_EQ(*report.Health, (HealthResult{false, 302, 30s, 4, std::nullopt}));
    for (const auto &request : probe->Requests())
        EXPECT_EQ(request.url.host(), "shop.azurewebsites.net");
}

TEST_F(WebAppServiceTest, RedirectOnTheSameHostIsFollowedWithinOneAttempt)
{
    arm->Then(200);
    probe->Then(301, {}, {{"Location", "/health/"}});
    probe->Then(200);
    const auto report = Restart(Shop(), QStringLiteral("health"));
    ASSERT_TRUE(report.Health);
    EXPECT_EQ(*report.Health, (HealthResult{true, 200, 15s, 1, std::nullopt}));
    ASSERT_EQ(probe->Requests().size(), 2u);
    EXPECT_EQ(probe->Requests()[1].url.toString(), "https://shop.azurewebsites.net/health/");
}

TEST_F(WebAppServiceTest, AcceptedRestartWithABodyThatIsNotJsonStillCounts)
{
    arm->Then(202, "Accepted");
    const auto report = Restart(Shop(), std::nullopt, true);
    EXPECT_EQ(report.App, Shop());
    EXPECT_FALSE(report.Health);
}

TEST_F(WebAppServiceTest, RefusedRestartFailsAndReadsNothingMore)
{
    arm->Then(403, R"({"error":{"code":"AuthorizationFailed","message":"No restart for you."}})");
    try {
        Restart(Shop());
        ADD_FAILURE() << "no failure";
    } catch (const AzureRestException &e) {
        EXPECT_EQ(e.Status(), 403);
        EXPECT_EQ(e.Message(), "Azure request failed (403): AuthorizationFailed: No restart for you.");
    }
    EXPECT_EQ(arm->Requests().size(), 1u);
    EXPECT_TRUE(probe->Requests().empty());
}

TEST_F(WebAppServiceTest, AfterTheRestartWasSentAProblemIsReportedNotThrown)
{
    // Reading the configuration fails: the app did restart, and the report must say so.
    arm->Then(200);
    arm->Then(500, R"({"error":{"code":"InternalError","message":"Try again."}})");
    auto report = Restart(Shop());
    EXPECT_FALSE(report.HealthUrl);
    ASSERT_TRUE(report.Health);
    EXPECT_EQ(*report.Health, (HealthResult{false, std::nullopt, 0ms, 0,
                                            "its health check path could not be read: Azure request failed (500): "
                                            "InternalError: Try again."}));

    // No host name: nothing to probe, so no three minutes of waiting for nothing.
    WebAppInfo nameless = Shop();
    nameless.DefaultHostName.clear();
    arm->Then(200);
    report = Restart(nameless, QStringLiteral("/health"));
    EXPECT_FALSE(report.HealthUrl);
    ASSERT_TRUE(report.Health);
    EXPECT_EQ(report.Health->Attempts, 0);
    EXPECT_EQ(report.Health->LastError, "it has no host name, so its health was not checked");

    EXPECT_TRUE(probe->Requests().empty());
    EXPECT_TRUE(time->waits.empty());
}

TEST_F(WebAppServiceTest, AResourceIdThatCouldNameAnotherResourceIsNeverSent)
{
    // The address parser resolves "." and ".." segments, so these would reach another resource.
    for (const char *id :
         {"/subscriptions/s1/resourceGroups/rg/providers/Microsoft.Web/sites/shop/../../../../providers/"
          "Microsoft.Authorization/roleAssignments/x",
          "/subscriptions/s1/./resourceGroups/rg/providers/Microsoft.Web/sites/shop", "@evil.example/sites/a?b#c",
          "/subscriptions/s1/sites/a%2F..%2Fb"}) {
        SCOPED_TRACE(id);
        WebAppInfo odd = Shop();
        odd.ResourceId = QString::fromLatin1(id);
        EXPECT_THROW(Restart(odd, std::nullopt, true), Error);
        EXPECT_THROW(Await(service.GetHealthCheckPathAsync(odd, std::nullopt, {})), Error);
    }
    EXPECT_TRUE(arm->Requests().empty());

    // Dots inside a name are the name's own.
    WebAppInfo dotted = Shop();
    dotted.ResourceId = QStringLiteral("/subscriptions/s1/resourceGroups/rg..1/providers/Microsoft.Web/sites/shop");
    arm->Then(200);
    Restart(dotted, std::nullopt, true);
    const QUrl url = arm->Requests()[0].url;
    EXPECT_EQ(url.host(), "management.example");
    EXPECT_EQ(url.query(), "api-version=2023-12-01");
    EXPECT_EQ(url.path(), dotted.ResourceId + "/restart");
}

TEST_F(WebAppServiceTest, CancellationEndsTheWait)
{
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(Await(service.WaitForHealthAsync(QUrl("https://shop.azurewebsites.net/health"), 15s, 5s, 3min,
                                                  stop.get_token())),
                 OperationCanceled);
    EXPECT_TRUE(probe->Requests().empty());

    // A probe whose own time-out fires while the caller cancels ends as a cancellation.
    struct TimesOutWhileCanceling final : Http::IHttpTransport
    {
        std::stop_source *source;
        QCoro::Task<Http::HttpResponse> SendAsync(Http::HttpRequest, std::stop_token) override
        {
            source->request_stop();
            throw Http::HttpTimeoutException(QStringLiteral("late"));
            co_return Http::HttpResponse{};
        }
    };
    std::stop_source second;
    auto transport = std::make_shared<TimesOutWhileCanceling>();
    transport->source = &second;
    WebAppService canceled(credential, graph, std::make_shared<AzureRestClient>(credential, arm), transport, Options());
    EXPECT_THROW(Await(canceled.WaitForHealthAsync(QUrl("https://shop.azurewebsites.net/health"), 15s, 5s, 3min,
                                                   second.get_token())),
                 OperationCanceled);
}

TEST_F(WebAppServiceTest, OutlivesTheServiceThatStartedIt)
{
    WebAppServiceOptions options = Options();
    options.delay = [](milliseconds, std::stop_token stop) { return Async::Delay(1ms, std::move(stop)); };
    auto owned = std::make_unique<WebAppService>(credential, graph, std::make_shared<AzureRestClient>(credential, arm),
                                                 probe, options);
    arm->Then(200);
    probe->Then(200);
    auto task = owned->RestartAndCheckAsync(Shop(), QStringLiteral("/health"), false, 15s, 5s, 3min, std::nullopt, {});
    owned.reset();
    const auto report = Await(std::move(task));
    ASSERT_TRUE(report.Health);
    EXPECT_TRUE(report.Health->Healthy);
}

// The whole path over loopback HTTPS: Resource Graph, Resource Manager and the app itself, with
// real (short) waits.
struct WebAppServiceOverHttps : ::testing::Test
{
    FakeAzureResourceManager azure;
    FakeWebApp app{200};
    std::shared_ptr<StubCredential> credential = std::make_shared<StubCredential>();

    static std::shared_ptr<Http::HttpClient> Client(milliseconds timeout)
    {
        return std::make_shared<Http::HttpClient>(Http::HttpClientOptions{timeout, TestCa::TrustedRoots()});
    }

    WebAppService Service(milliseconds probeTimeout = 5s)
    {
        WebAppServiceOptions options;
        options.resourceManager = azure.BaseUrl();
        auto arm = Client(10s);
        return WebAppService(credential, std::make_shared<ResourceGraphService>(credential, arm, azure.BaseUrl()),
                             std::make_shared<AzureRestClient>(credential, arm), Client(probeTimeout), options);
    }

    // Lists the apps as the screen does and gives the one with this display name.
    WebAppInfo Listed(WebAppService &service, const QString &displayName)
    {
        for (const WebAppInfo &info : Await(service.GetWebAppsAsync(std::nullopt, {}))) {
            if (info.DisplayName() == displayName)
                return info;
        }
        ADD_FAILURE() << "not listed: " << displayName.toStdString();
        return {};
    }

    void AddShop(std::optional<std::string> healthPath)
    {
        const std::string site = "/subscriptions/s1/resourceGroups/rg/providers/Microsoft.Web/sites/shop";
        for (const auto &[id, name, type] :
             {std::tuple{site, "shop", "microsoft.web/sites"},
              std::tuple{site + "/slots/staging", "shop/staging", "Microsoft.Web/sites/slots"}}) {
            azure.AddSite({{"id", id},
                           {"name", name},
                           {"type", type},
                           {"kind", "app,linux"},
                           {"location", "westeurope"},
                           {"resourceGroup", "rg"},
                           {"subscriptionName", "Production"},
                           {"defaultHostName", app.HostName().toStdString()},
                           {"state", "Running"}},
                          healthPath);
        }
    }
};

TEST_F(WebAppServiceOverHttps, RestartsASlotAndWaitsUntilItIsHealthy)
{
    AddShop("/health");
    app.ThenAnswer(503, 2);
    WebAppService service = Service();
    const WebAppInfo staging = Listed(service, QStringLiteral("shop/staging"));
    EXPECT_EQ(staging.SubscriptionName, "Production");

    const auto report = Await(
        service.RestartAndCheckAsync(staging, std::nullopt, false, 10ms, 10ms, 10s, QStringLiteral("tenant-1"), {}));
    EXPECT_EQ(azure.Restarts(), std::vector<std::string>{staging.ResourceId.toStdString()});
    EXPECT_EQ(report.HealthUrl, QUrl(QStringLiteral("https://%1/health").arg(app.HostName())));
    ASSERT_TRUE(report.Health);
    EXPECT_TRUE(report.Health->Healthy);
    EXPECT_EQ(report.Health->StatusCode, 200);
    EXPECT_EQ(report.Health->Attempts, 3);
    EXPECT_GE(report.Health->Elapsed, 30ms);
    EXPECT_EQ(app.Probes(), 3u);
}

TEST_F(WebAppServiceOverHttps, TheStatusDecidesWithoutTheBodyBeingRead)
{
    AddShop("/health");
    WebAppService service = Service();
    const WebAppInfo shop = Listed(service, QStringLiteral("shop"));
    // A large page, and one whose connection drops part-way through its body.
    for (auto answer :
         {FakeResponse(200, std::string(2 * 1024 * 1024, 'x'), {}, "text/html"), FakeResponse::Cut(200, 100'000, 10)}) {
        app.Script("GET", FakeWebApp::HealthPath, answer);
        const auto report =
            Await(service.RestartAndCheckAsync(shop, std::nullopt, false, 0ms, 10ms, 10s, std::nullopt, {}));
        ASSERT_TRUE(report.Health);
        EXPECT_TRUE(report.Health->Healthy);
        EXPECT_EQ(report.Health->StatusCode, 200);
        EXPECT_EQ(report.Health->Attempts, 1);
    }
}

TEST_F(WebAppServiceOverHttps, HungProbeCountsAsTimedOut)
{
    AddShop("health");
    app.ThenAnswer(503);
    app.ThenHang();
    WebAppService service = Service(1200ms);
    const WebAppInfo shop = Listed(service, QStringLiteral("shop"));
    // A 503 at once, then a probe that hangs past the whole wait's time-out.
    const auto report = Await(service.RestartAndCheckAsync(shop, std::nullopt, false, 0ms, 10ms, 1s, std::nullopt, {}));
    app.ReleaseHung();
    ASSERT_TRUE(report.Health);
    EXPECT_FALSE(report.Health->Healthy);
    EXPECT_EQ(report.Health->StatusCode, 503);
    EXPECT_EQ(report.Health->LastError, "The request timed out.");
    EXPECT_EQ(report.Health->Attempts, 2);
}

TEST_F(WebAppServiceOverHttps, RedirectToAnotherHostIsNotFollowed)
{
    FakeWebApp signIn(200);
    AddShop("/health");
    app.ThenRedirect(signIn.BaseUrl().toStdString() + "/health?return=shop");
    WebAppService service = Service();
    const WebAppInfo shop = Listed(service, QStringLiteral("shop"));
    // One probe only: another interval would pass the time-out at once.
    const auto report = Await(service.RestartAndCheckAsync(shop, std::nullopt, false, 0ms, 10s, 1ms, std::nullopt, {}));
    ASSERT_TRUE(report.Health);
    EXPECT_EQ(*report.Health, (HealthResult{false, 302, report.Health->Elapsed, 1, std::nullopt}));
    EXPECT_EQ(signIn.Probes(), 0u);
}

TEST_F(WebAppServiceOverHttps, RefusalsCarryAzuresStatusAndMessage)
{
    AddShop("/health");
    WebAppService service = Service();
    WebAppInfo gone = Listed(service, QStringLiteral("shop"));
    gone.ResourceId += QStringLiteral("-deleted");
    try {
        Await(service.RestartAsync(gone, std::nullopt, {}));
        ADD_FAILURE() << "no failure";
    } catch (const AzureRestException &e) {
        EXPECT_EQ(e.Status(), 404);
        EXPECT_TRUE(e.Message().startsWith("Azure request failed (404): ResourceNotFound: The Resource '"))
            << e.Message().toStdString();
    }

    // A proxy's page in place of Azure's error body still gives the status and the reason.
    const WebAppInfo shop = Listed(service, QStringLiteral("shop"));
    azure.Script("GET", FakeAzureResourceManager::SitePath(shop.ResourceId.toStdString(), "/config/web"),
                 Tarnwick::Testing::FakeResponse(502, "<html>Bad gateway</html>", {}, "text/html"));
    try {
        Await(service.GetHealthCheckPathAsync(shop, std::nullopt, {}));
        ADD_FAILURE() << "no failure";
    } catch (const AzureRestException &e) {
        EXPECT_EQ(e.Status(), 502);
        EXPECT_EQ(e.Message(), "Azure request failed (502): Bad Gateway");
    }
    EXPECT_TRUE(azure.Restarts().empty());
}

TEST_F(WebAppServiceOverHttps, EveryAzureRequestIsLoggedButNotTheProbes)
{
    struct LogOff
    {
        ~LogOff() { DiagnosticLog::TurnOff(); }
    } off;
    const auto log = DiagnosticLog::TurnOn(QDir(Tarnwick::Testing::DataFolder()).filePath(QStringLiteral("logs")));
    ASSERT_TRUE(log);
    AddShop("/health");
    WebAppService service = Service();
    const WebAppInfo shop = Listed(service, QStringLiteral("shop"));
    Await(service.RestartAndCheckAsync(shop, std::nullopt, false, 0ms, 10ms, 10s, std::nullopt, {}));
    DiagnosticLog::TurnOff();

    QFile file(*log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QStringList azure;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (const auto at = line.indexOf(QLatin1String("[Azure] ")); at >= 0)
            azure << line.mid(at + 8).section(QStringLiteral(" in "), 0, 0);
    }
    const QString host = QStringLiteral("127.0.0.1");
    EXPECT_EQ(azure, (QStringList{"POST " + host + "/providers/Microsoft.ResourceGraph/resources 200",
                                  "POST " + host + shop.ResourceId + "/restart 200",
                                  "GET " + host + shop.ResourceId + "/config/web 200"}));
    EXPECT_FALSE(text.contains(QLatin1String("stub-token")));
}

} // namespace
