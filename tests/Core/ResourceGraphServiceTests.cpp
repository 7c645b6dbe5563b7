#include "fakes/FakeAzureResourceManager.h"
#include "fakes/TestCa.h"
#include "support/ScriptedTransport.h"
#include "support/StubCredential.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Azure/AzureRestClient.h"
#include "Tarnwick.Core/Azure/ResourceGraphService.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Http/HttpClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Tarnwick::Core;
using namespace std::chrono_literals;
using Tarnwick::Testing::Await;
using Tarnwick::Testing::FakeAzureResourceManager;
using Tarnwick::Testing::FakeResponse;
using Tarnwick::Testing::ScriptedTransport;
using Tarnwick::Testing::StubCredential;
using Tarnwick::Testing::TestCa;

namespace {

const QString Endpoint = QStringLiteral("https://management.example");

// A page of rows numbered from `first`, with the token of the next page if any.
QByteArray Page(int first, int count, std::optional<std::string> token = std::nullopt)
{
    nlohmann::json data = nlohmann::json::array();
    for (int i = 0; i < count; ++i)
        data.push_back({{"n", first + i}});
    nlohmann::json page = {
        {"totalRecords", 2500}, {"count", count}, {"data", data}, {"facets", nlohmann::json::array()}};
    if (token)
        page["$skipToken"] = *token;
    return QByteArray::fromStdString(page.dump());
}

struct ResourceGraphServiceTest : ::testing::Test
{
    std::shared_ptr<StubCredential> credential = std::make_shared<StubCredential>();
    std::shared_ptr<ScriptedTransport> http = std::make_shared<ScriptedTransport>();
    // A trailing slash on the endpoint must not double up in the address.
    ResourceGraphService service{credential, http, Endpoint + QLatin1Char('/')};

    std::vector<nlohmann::json> Query(std::optional<QString> tenant = std::nullopt)
    {
        return Await(service.QueryAsync(QStringLiteral("resources | project id"), std::move(tenant), {}));
    }
};

TEST_F(ResourceGraphServiceTest, APlainHttpEndpointGetsNoToken)
{
    ResourceGraphService plain(credential, http, QStringLiteral("http://management.example"));
    EXPECT_THROW(Await(plain.QueryAsync(QStringLiteral("resources"), std::nullopt, {})), Error);
    EXPECT_TRUE(credential->requests.empty());
    EXPECT_TRUE(http->Requests().empty());
}

TEST_F(ResourceGraphServiceTest, SinglePageIsOneExactRequest)
{
    http->Then(200, Page(0, 3));
    const auto rows = Query(QStringLiteral("tenant-1"));
    EXPECT_EQ(rows.size(), 3u);

    ASSERT_EQ(http->Requests().size(), 1u);
    const auto &request = http->Requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url.toString(), Endpoint + "/providers/Microsoft.ResourceGraph/resources?api-version=2022-10-01");
    EXPECT_EQ(request.body,
              R"({"query":"resources | project id","options":{"$top":1000,"resultFormat":"objectArray"}})");
    EXPECT_EQ(request.Header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(request.Header("Authorization"), "Bearer stub-token:" + Endpoint.toUtf8() + "/.default:tenant-1");
}

TEST_F(ResourceGraphServiceTest, FollowsSkipTokensWithOneTokenForAllPages)
{
    http->Then(200, Page(0, 1000, "page-2"));
    http->Then(200, Page(1000, 1000, "page-3"));
    http->Then(200, Page(2000, 500));

    const auto rows = Query();
    ASSERT_EQ(rows.size(), 2500u);
    for (int i = 0; i < 2500; ++i)
        ASSERT_EQ(rows[i]["n"], i) << "row " << i;

    ASSERT_EQ(http->Requests().size(), 3u);
    EXPECT_EQ(
        http->Requests()[1].body,
        R"({"query":"resources | project id","options":{"$skipToken":"page-2","$top":1000,"resultFormat":"objectArray"}})");
    EXPECT_TRUE(http->Requests()[2].body.contains(R"("$skipToken":"page-3")"));
    EXPECT_EQ(credential->requests.size(), 1u);
    EXPECT_EQ(credential->requests[0].Scopes, QStringList{Endpoint + "/.default"});
}

TEST_F(ResourceGraphServiceTest, PagesEndOnAnEmptyOrNullTokenAndMissingDataAddsNoRows)
{
    http->Then(200, R"({"data":[{"n":1}],"$skipToken":"next"})");
    http->Then(200, R"({"count":0,"$skipToken":"last"})");
    http->Then(200, R"({"data":null,"$skipToken":""})");
    EXPECT_EQ(Query().size(), 1u);
    EXPECT_EQ(http->Requests().size(), 3u);

    http->Then(200, R"({"data":[{"n":1},{"n":2}],"$skipToken":null})");
    EXPECT_EQ(Query().size(), 2u);
    EXPECT_EQ(http->Requests().size(), 4u);
}

TEST_F(ResourceGraphServiceTest, RepeatedTokenStopsWithASentenceInsteadOfLooping)
{
    struct Case
    {
        const char *name;
        std::vector<QByteArray> pages;
    };
    const std::vector<Case> cases = {
        {"same token again", {Page(0, 2, "a"), Page(2, 2, "a")}},
        {"a circle of tokens", {Page(0, 2, "a"), Page(2, 2, "b"), Page(4, 2, "a")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto transport = std::make_shared<ScriptedTransport>();
        for (const auto &page : c.pages)
            transport->Then(200, page);
        ResourceGraphService graph(credential, transport, Endpoint);
        try {
            Await(graph.QueryAsync(QStringLiteral("resources"), std::nullopt, {}));
            ADD_FAILURE() << "no failure";
        } catch (const Error &e) {
            EXPECT_EQ(e.Message(), "Resource Graph sent the same page token twice, so the query was stopped.");
        }
        EXPECT_EQ(transport->Requests().size(), c.pages.size());
    }
}

TEST_F(ResourceGraphServiceTest, FailedPageIsAnHttpRequestFailureWithTheStatus)
{
    struct Case
    {
        const char *name;
        int status;
        QByteArray body;
        QString message;
    };
    const std::vector<Case> cases = {
        {"standard error body", 400,
         R"({"error":{"code":"BadRequest","message":"Please provide below info when asking for support.","details":[]}})",
         "Resource Graph query failed (400): BadRequest: Please provide below info when asking for support."},
        {"html", 502, "<html>upstream</html>", "Resource Graph query failed (502): Bad Gateway"},
        {"error of another shape", 429, R"({"error":["throttled"]})",
         "Resource Graph query failed (429): Too Many Requests"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        http->Then(200, Page(0, 1000, "next"));
        http->Then(c.status, c.body);
        try {
            Query();
            ADD_FAILURE() << "no failure";
        } catch (const AzureRestException &) {
            ADD_FAILURE() << "a Resource Graph failure is not a REST client failure";
        } catch (const Http::HttpRequestException &e) {
            const auto *graph = dynamic_cast<const ResourceGraphException *>(&e);
            ASSERT_NE(graph, nullptr);
            EXPECT_EQ(graph->Status(), c.status);
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST_F(ResourceGraphServiceTest, UnreadableSuccessAnswers)
{
    http->Then(200, "null");
    try {
        Query();
        ADD_FAILURE() << "no failure";
    } catch (const Error &e) {
        EXPECT_EQ(e.Message(), "Resource Graph returned an empty response.");
    }

    http->Then(200, "<html/>");
    EXPECT_THROW(Query(), nlohmann::json::parse_error);

    for (const QByteArray &body :
         {QByteArray(R"({"data":{"n":1}})"), QByteArray(R"([{"n":1}])"), QByteArray(R"({"data":[],"$skipToken":7})")}) {
        SCOPED_TRACE(body.toStdString());
        http->Then(200, body);
        try {
            Query();
            ADD_FAILURE() << "no failure";
        } catch (const Error &e) {
            EXPECT_EQ(e.Message(), "Resource Graph returned an answer that could not be read.");
        }
    }
}

TEST_F(ResourceGraphServiceTest, CancellationStopsPaging)
{
    std::stop_source stop;
    // The first page answers, then the caller cancels before the next is asked for.
    struct CancelAfterFirst final : Http::IHttpTransport
    {
        std::stop_source *source;
        int sent = 0;
        QCoro::Task<Http::HttpResponse> SendAsync(Http::HttpRequest, std::stop_token token) override
        {
            if (token.stop_requested())
                throw OperationCanceled();
            ++sent;
            source->request_stop();
            Http::HttpResponse response;
            response.status = 200;
            response.body = Page(0, 1, "next");
            co_return response;
        }
    };
    auto transport = std::make_shared<CancelAfterFirst>();
    transport->source = &stop;
    ResourceGraphService graph(credential, transport, Endpoint);
    EXPECT_THROW(Await(graph.QueryAsync(QStringLiteral("resources"), std::nullopt, stop.get_token())),
                 OperationCanceled);
    EXPECT_EQ(transport->sent, 1);
}

// Over loopback HTTPS, with the real HTTP client trusting the test authority.
struct ResourceGraphOverHttps : ::testing::Test
{
    FakeAzureResourceManager fake;
    std::shared_ptr<StubCredential> credential = std::make_shared<StubCredential>();

    static std::shared_ptr<Http::HttpClient> Client(std::chrono::milliseconds timeout = 10s)
    {
        return std::make_shared<Http::HttpClient>(Http::HttpClientOptions{timeout, TestCa::TrustedRoots()});
    }

    std::vector<nlohmann::json> Query(std::chrono::milliseconds timeout = 10s)
    {
        ResourceGraphService graph(credential, Client(timeout), fake.BaseUrl());
        return Await(graph.QueryAsync(QStringLiteral("resources"), QStringLiteral("tenant-1"), {}));
    }

    void SetRows(int count)
    {
        std::vector<nlohmann::json> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back({{"n", i}});
        fake.SetRows(std::move(rows));
    }
};

TEST_F(ResourceGraphOverHttps, PagesOfAThousandRowsArriveInOrder)
{
    SetRows(2500);
    const auto rows = Query();
    ASSERT_EQ(rows.size(), 2500u);
    for (int i = 0; i < 2500; ++i)
        ASSERT_EQ(rows[i]["n"], i);

    const auto requests = fake.Requests("POST", FakeAzureResourceManager::GraphPath);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].query, "api-version=2022-10-01");
    EXPECT_EQ(nlohmann::json::parse(requests[0].body)["options"].contains("$skipToken"), false);
    EXPECT_EQ(nlohmann::json::parse(requests[1].body)["options"]["$skipToken"], "offset-1000");
    EXPECT_EQ(nlohmann::json::parse(requests[2].body)["options"]["$skipToken"], "offset-2000");
    EXPECT_EQ(credential->requests.size(), 1u);
}

TEST_F(ResourceGraphOverHttps, FailuresKeepTheStatusAndAReadableText)
{
    struct Case
    {
        const char *name;
        FakeResponse answer;
        int status;
        QString message;
    };
    const std::vector<Case> cases = {
        {"azure error body",
         FakeResponse(403, FakeAzureResourceManager::ErrorBody("AuthorizationFailed", "No access to the tenant.")), 403,
         "Resource Graph query failed (403): AuthorizationFailed: No access to the tenant."},
        {"proxy page", FakeResponse(502, "<html><h1>502 Bad Gateway</h1></html>", {}, "text/html"), 502,
         "Resource Graph query failed (502): Bad Gateway"},
        {"error of another shape", FakeResponse(500, R"({"error":{"code":{"inner":1}}})"), 500,
         "Resource Graph query failed (500): Internal Server Error"},
    };
    SetRows(1500);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The second page fails: rows already read are not handed out.
        fake.Script("POST", FakeAzureResourceManager::GraphPath,
                    FakeResponse(200, R"({"data":[],"$skipToken":"offset-1000"})"));
        fake.Script("POST", FakeAzureResourceManager::GraphPath, c.answer);
        try {
            Query();
            ADD_FAILURE() << "no failure";
        } catch (const ResourceGraphException &e) {
            EXPECT_EQ(e.Status(), c.status);
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST_F(ResourceGraphOverHttps, HungAnswerEndsWithTheClientsTimeOut)
{
    fake.Script("POST", FakeAzureResourceManager::GraphPath, FakeResponse::Hang());
    EXPECT_THROW(Query(300ms), Http::HttpTimeoutException);
    fake.ReleaseHung();
}

TEST_F(ResourceGraphOverHttps, RepeatedTokenFailsInsteadOfLooping)
{
    SetRows(2500);
    fake.RepeatTokens();
    try {
        Query();
        ADD_FAILURE() << "no failure";
    } catch (const Error &e) {
        EXPECT_EQ(e.Message(), "Resource Graph sent the same page token twice, so the query was stopped.");
    }
    EXPECT_EQ(fake.Requests().size(), 2u);
}

} // namespace
