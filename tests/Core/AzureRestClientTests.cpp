#include "support/ScriptedTransport.h"
#include "support/StubCredential.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Async/Delay.h"
#include "Tarnwick.Core/Azure/AzureRestClient.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Http/HttpErrors.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tarnwick::Core;
using Tarnwick::Testing::Await;
using Tarnwick::Testing::ScriptedTransport;
using Tarnwick::Testing::StubCredential;

namespace {

const QString Scope = QStringLiteral("https://management.example/.default");
const QString Address = QStringLiteral("https://management.example/subscriptions/s1/resourceGroups/rg/providers/"
                                       "Microsoft.Web/sites/shop/config/web?api-version=2023-12-01");

class NoTokenCredential final : public TokenCredential
{
public:
    QCoro::Task<AccessToken> GetTokenAsync(TokenRequestContext, std::stop_token) override
    {
        throw Error(QStringLiteral("Sign in to Tarnwick first."));
        co_return AccessToken{};
    }
};

// Answers like the stub, but only after a turn of the event loop, so that callers really suspend.
class SlowCredential final : public TokenCredential
{
public:
    QCoro::Task<AccessToken> GetTokenAsync(TokenRequestContext context, std::stop_token stop) override
    {
        co_await Async::Delay(std::chrono::milliseconds(1), stop);
        co_return co_await m_stub.GetTokenAsync(std::move(context), stop);
    }

private:
    StubCredential m_stub;
};

struct AzureRestClientTest : ::testing::Test
{
    std::shared_ptr<StubCredential> credential = std::make_shared<StubCredential>();
    std::shared_ptr<ScriptedTransport> http = std::make_shared<ScriptedTransport>();
    AzureRestClient client{credential, http};

    std::optional<nlohmann::json> Send(QByteArray method = "GET", std::optional<QString> body = std::nullopt,
                                       std::optional<QString> tenant = std::nullopt)
    {
        return Await(client.SendAsync(std::move(method), Address, Scope, std::move(body), std::move(tenant), {}));
    }
};

TEST_F(AzureRestClientTest, SendsTheRequestWithTheTokenForTheScopeAndTenant)
{
    http->Then(200, R"({"properties":{"healthCheckPath":"/health"}})");
    http->Then(200, "{}");

    const auto answer = Send("GET", std::nullopt, QStringLiteral("tenant-1"));
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["properties"]["healthCheckPath"], "/health");
    Send("POST", QStringLiteral(R"({"query":"ünïcode"})"));

    ASSERT_EQ(http->Requests().size(), 2u);
    const auto &get = http->Requests()[0];
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.url, QUrl(Address));
    EXPECT_EQ(get.Header("Authorization"), "Bearer stub-token:" + Scope.toUtf8() + ":tenant-1");
    EXPECT_FALSE(get.Header("Content-Type"));
    EXPECT_TRUE(get.body.isEmpty());

    const auto &post = http->Requests()[1];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.body, QStringLiteral(R"({"query":"ünïcode"})").toUtf8());
    EXPECT_EQ(post.Header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(post.Header("Authorization"), "Bearer stub-token:" + Scope.toUtf8() + ":");

    ASSERT_EQ(credential->requests.size(), 2u);
    EXPECT_EQ(credential->requests[0], (TokenRequestContext{QStringList{Scope}, QStringLiteral("tenant-1")}));
    EXPECT_EQ(credential->requests[1], (TokenRequestContext{QStringList{Scope}, QString()}));
}

TEST_F(AzureRestClientTest, BlankSuccessBodiesGiveNoDocument)
{
    http->Then(204);
    http->Then(200, " \r\n\t ");
    http->Then(202, "null");
    EXPECT_FALSE(Send("POST"));
    EXPECT_FALSE(Send());
    const auto null = Send();
    ASSERT_TRUE(null);
    EXPECT_TRUE(null->is_null());
}

TEST_F(AzureRestClientTest, SuccessBodyThatIsNotJsonFailsWithTheReadersError)
{
    http->Then(200, "<html>ok</html>");
    EXPECT_THROW(Send(), nlohmann::json::parse_error);
}

TEST_F(AzureRestClientTest, FailureStatusCarriesStatusAndServiceErrorOrReasonPhrase)
{
    struct Case
    {
        const char *name;
        int status;
        QByteArray body;
        QByteArray reason;
        QString message;
    };
    const std::vector<Case> cases = {
        {"standard error body", 403,
         R"({"error":{"code":"AuthorizationFailed","message":"The client 'me' has no access."}})", "Forbidden",
         "Azure request failed (403): AuthorizationFailed: The client 'me' has no access."},
        {"html page", 502, "<html><body>Bad gateway</body></html>", "Bad Gateway",
         "Azure request failed (502): Bad Gateway"},
        {"error is a string", 400, R"({"error":"nope"})", "Bad Request", "Azure request failed (400): Bad Request"},
        {"code and message not texts", 409, R"({"error":{"code":7,"message":null}})", "Conflict",
         "Azure request failed (409): Conflict"},
        {"message only", 404, R"({"error":{"message":"Site not found."}})", "Not Found",
         "Azure request failed (404): Site not found."},
        {"no error member", 500, R"({"Message":"An error has occurred."})", "Internal Server Error",
         "Azure request failed (500): Internal Server Error"},
        {"root is an array", 500, R"([{"error":{"code":"x","message":"y"}}])", "Internal Server Error",
         "Azure request failed (500): Internal Server Error"},
        {"truncated json", 503, R"({"error":{"code":"Busy",)", "Service Unavailable",
         "Azure request failed (503): Service Unavailable"},
        {"no reason phrase", 599, "", "", "Azure request failed (599): Unknown error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Http::HttpResponse response;
        response.status = c.status;
        response.reasonPhrase = c.reason;
        response.body = c.body;
        http->Then(response);
        try {
            Send();
            ADD_FAILURE() << "no failure";
        } catch (const AzureRestException &e) {
            EXPECT_EQ(e.Status(), c.status);
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST_F(AzureRestClientTest, NoTokenIsAskedForOrSentToAnAddressThatIsNotHttps)
{
    for (const char *address : {"http://management.example/x", "ftp://management.example/x", "",
                                "http://127.0.0.1.evil.example/x", "management.example/x"}) {
        SCOPED_TRACE(address);
        try {
            Await(client.SendAsync("GET", QString::fromLatin1(address), Scope, std::nullopt, std::nullopt, {}));
            ADD_FAILURE() << "no failure";
        } catch (const Error &e) {
            EXPECT_TRUE(e.Message().startsWith("Tarnwick sends credentials only over https"))
                << e.Message().toStdString();
        }
    }
    EXPECT_TRUE(credential->requests.empty());
    EXPECT_TRUE(http->Requests().empty());

    // This machine's loopback may be plain http.
    for (const char *address : {"http://127.0.0.1:8080/x", "http://localhost/x", "http://[::1]/x"}) {
        http->Then(200);
        Await(client.SendAsync("GET", QString::fromLatin1(address), Scope, std::nullopt, std::nullopt, {}));
    }
    EXPECT_EQ(http->Requests().size(), 3u);
}

TEST(AzureRestClient, TokenFailurePassesUnchangedAndNothingIsSent)
{
    auto http = std::make_shared<ScriptedTransport>();
    AzureRestClient client(std::make_shared<NoTokenCredential>(), http);
    try {
        Await(client.SendAsync("GET", Address, Scope, std::nullopt, std::nullopt, {}));
        ADD_FAILURE() << "no failure";
    } catch (const Error &e) {
        EXPECT_EQ(e.Message(), "Sign in to Tarnwick first.");
    }
    EXPECT_TRUE(http->Requests().empty());
}

TEST_F(AzureRestClientTest, TransportFailuresAndCancellationPassUnchanged)
{
    http->ThenFail(Http::HttpRequestException(QStringLiteral("Connection refused")));
    http->ThenFail(Http::HttpTimeoutException(QStringLiteral("late")));
    EXPECT_THROW(Send(), Http::HttpRequestException);
    EXPECT_THROW(Send(), Http::HttpTimeoutException);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(Await(client.SendAsync("GET", Address, Scope, std::nullopt, std::nullopt, stop.get_token())),
                 OperationCanceled);
}

TEST_F(AzureRestClientTest, OutlivesTheClientThatStartedIt)
{
    // The service hub drops clients freely; a call in flight keeps what it needs.
    auto owned = std::make_unique<AzureRestClient>(std::make_shared<SlowCredential>(), http);
    http->Then(200, R"({"ok":true})");
    auto task = owned->SendAsync("GET", Address, Scope, std::nullopt, std::nullopt, {});
    owned.reset();
    EXPECT_TRUE(http->Requests().empty()); // still waiting for its token
    const auto answer = Await(std::move(task));
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["ok"], true);
}

} // namespace
