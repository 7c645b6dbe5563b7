#include "fakes/FakeServer.h"
#include "fakes/TestCa.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Http/DiagnosticHttp.h"
#include "Tarnwick.Core/Http/HttpClient.h"
#include "Tarnwick.Core/Http/HttpErrors.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using namespace Tarnwick::Core;
using namespace Tarnwick::Core::Http;
using namespace Tarnwick::Testing;

namespace {

using Clock = std::chrono::steady_clock;

HttpClientOptions Trusting(std::chrono::milliseconds timeout = 10s)
{
    HttpClientOptions options;
    options.timeout = timeout;
    options.trustedRoots = TestCa::TrustedRoots();
    return options;
}

HttpRequest Request(const QUrl &url, QByteArray method = "GET")
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = url;
    return request;
}

HttpResponse Send(HttpClient &client, HttpRequest request, std::stop_token stop = {})
{
    return Await(client.SendAsync(std::move(request), std::move(stop)));
}

// Answers `chunks` chunks of `size` bytes without a declared length, `pause` apart.
FakeServer::Handler Chunked(int chunks, int size, std::chrono::milliseconds pause = 0ms)
{
    return [=](const httplib::Request &, httplib::Response &response) {
        auto sent = std::make_shared<int>(0);
        response.set_chunked_content_provider("application/octet-stream", [=](size_t, httplib::DataSink &sink) {
            if (*sent == chunks) {
                sink.done();
                return true;
            }
            if (pause.count() > 0)
                std::this_thread::sleep_for(pause);
            ++*sent;
            const std::string chunk(static_cast<size_t>(size), 'x');
            return sink.write(chunk.data(), chunk.size());
        });
    };
}

// Declares `declared` bytes, sends `sent` of them and, when fewer, drops the connection.
FakeServer::Handler Declared(size_t declared, size_t sent)
{
    return [=](const httplib::Request &, httplib::Response &response) {
        response.set_content_provider(declared, "application/octet-stream",
                                      [=](size_t offset, size_t, httplib::DataSink &sink) {
                                          if (offset >= sent)
                                              return false; // httplib closes the connection
                                          const std::string part(sent - offset, 'y');
                                          return sink.write(part.data(), part.size());
                                      });
    };
}

} // namespace

TEST(HttpClientTests, AnswersEveryStatusWithItsBodyAndHeaders)
{
    struct Case
    {
        int status;
        std::string body;
        FakeHeaders headers;
    };
    const std::vector<Case> cases = {
        {200, R"({"value":[]})", {{"x-ms-request-id", "r-200"}}},
        {400, R"({"error":{"code":"BadParameter","message":"bad"}})", {{"x-ms-request-id", "r-400"}}},
        {401,
         "",
         {{"WWW-Authenticate", R"(Bearer authorization="https://login.example/t", resource="https://vault.example")"}}},
        {403, R"({"error":{"code":"Forbidden","message":"no"}})", {}},
        {404, R"({"error":{"code":"SecretNotFound","message":"gone"}})", {}},
        {409, "conflict", {}},
        {429, "slow down", {{"Retry-After", "7"}}},
        {500, "", {}},
        {502, "<html>bad gateway</html>", {}},
        {503, "busy", {{"Retry-After", "Wed, 21 Oct 2037 07:28:00 GMT"}}},
    };
    FakeServer fake;
    HttpClient client(Trusting());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        fake.Script("GET", "/status", {c.status, c.body, c.headers});
        const HttpResponse response = Send(client, Request(fake.Url("/status")));
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.IsSuccess(), c.status == 200);
        EXPECT_EQ(response.body.toStdString(), c.body);
        EXPECT_EQ(response.reasonPhrase, ReasonPhrase(c.status));
        EXPECT_EQ(response.url, fake.Url("/status"));
        for (const auto &[name, value] : c.headers)
            EXPECT_EQ(response.Header(QByteArray::fromStdString(name)).value_or("(none)").toStdString(), value);
    }
}

TEST(HttpClientTests, SendsMethodHeadersAndBody)
{
    FakeServer fake;
    fake.Script("PUT", "/secrets/a", {200, "{}"});
    HttpClient client(Trusting());
    HttpRequest request = Request(fake.Url("/secrets/a?api-version=7.4"), "PUT");
    request.SetHeader("Content-Type", "application/json");
    request.SetHeader("x-ms-client-request-id", "abc");
    request.body = R"({"value":"v"})";

    EXPECT_EQ(Send(client, request).status, 200);

    const auto seen = fake.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "PUT");
    EXPECT_EQ(seen[0].path, "/secrets/a");
    EXPECT_EQ(seen[0].query, "api-version=7.4");
    EXPECT_EQ(seen[0].body, R"({"value":"v"})");
    EXPECT_EQ(seen[0].Header("content-type").value_or(""), "application/json");
    EXPECT_EQ(seen[0].Header("X-MS-Client-Request-Id").value_or(""), "abc");
    EXPECT_FALSE(seen[0].Header("Cookie"));
}

TEST(HttpClientTests, ReasonPhraseComesFromTheStandardTable)
{
    EXPECT_EQ(ReasonPhrase(200), "OK");
    EXPECT_EQ(ReasonPhrase(404), "Not Found");
    EXPECT_EQ(ReasonPhrase(429), "Too Many Requests");
    EXPECT_EQ(ReasonPhrase(502), "Bad Gateway");
    EXPECT_EQ(ReasonPhrase(599), QByteArray());
}

TEST(HttpClientTests, OurTimeOutEndsAHungAnswerQuickly)
{
    FakeServer fake;
    fake.Script("GET", "/slow", FakeResponse::Hang());
    HttpClient client(Trusting(300ms));

    const auto started = Clock::now();
    EXPECT_THROW(Send(client, Request(fake.Url("/slow"))), HttpTimeoutException);
    const auto elapsed = Clock::now() - started;
    EXPECT_GE(elapsed, 290ms);
    EXPECT_LT(elapsed, 3s);
}

TEST(HttpClientTests, OurTimeOutCoversTheWholeBodyNotJustIdleness)
{
    // Bytes keep arriving every 50 ms, so a time-out on idleness would never fire.
    FakeServer fake;
    fake.Route("GET", "/trickle", Chunked(60, 16, 50ms));
    HttpClient client(Trusting(400ms));

    const auto started = Clock::now();
    EXPECT_THROW(Send(client, Request(fake.Url("/trickle"))), HttpTimeoutException);
    EXPECT_LT(Clock::now() - started, 2s);
}

TEST(HttpClientTests, CallerCancellationIsPromptAndNotATimeOut)
{
    FakeServer fake;
    fake.Script("GET", "/slow", FakeResponse::Hang());
    HttpClient client(Trusting(30s));

    std::stop_source source;
    auto task = client.SendAsync(Request(fake.Url("/slow")), source.get_token());
    ASSERT_TRUE(WaitUntil([&] { return fake.HungCount() == 1; }));
    const auto stopped = Clock::now();
    source.request_stop();
    EXPECT_THROW(Await(std::move(task), 5s), OperationCanceled);
    EXPECT_LT(Clock::now() - stopped, 1s);

    // Already cancelled: nothing is sent at all.
    fake.ClearRequests();
    EXPECT_THROW(Send(client, Request(fake.Url("/slow")), source.get_token()), OperationCanceled);
    EXPECT_EQ(fake.RequestCount(), 0u);
}

TEST(HttpClientTests, RedirectsFollowOnlyWhenAskedAndNeverCarryCredentialsAway)
{
    FakeServer home;
    FakeServer other;
    FakeServer plain(FakeServerOptions::Plain());
    enum class To
    {
        Home,
        HomeRelative,
        Other,
        Plain
    };
    struct Case
    {
        const char *name;
        int status;
        To to;
        int maxRedirects;
        bool followed;
        bool credentialsKept;
    };
    const std::vector<Case> cases = {
        {"not followed by default", 302, To::Home, 0, false, false},
        {"same origin keeps credentials", 307, To::Home, 1, true, true},
        {"relative location is the same origin", 301, To::HomeRelative, 1, true, true},
        {"other origin drops credentials", 302, To::Other, 1, true, false},
        {"other origin, permanent", 308, To::Other, 5, true, false},
        {"https to http is not followed", 302, To::Plain, 5, false, false},
    };
    HttpClient client(Trusting());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (FakeServer *fake : {&home, &other, &plain}) {
            fake->ClearRequests();
            fake->Script("GET", "/target", {200, "arrived"});
        }
        FakeServer &target = c.to == To::Other ? other : c.to == To::Plain ? plain : home;
        const QString location =
            c.to == To::HomeRelative ? QStringLiteral("/target?b=2") : target.BaseUrl() + QStringLiteral("/target?b=2");
        home.Script("GET", "/start", FakeResponse::Redirect(c.status, location.toStdString()));

        HttpRequest request = Request(home.Url("/start?a=1"));
        request.maxRedirects = c.maxRedirects;
        request.SetHeader("Authorization", "Bearer token-value");
        request.SetHeader("api-key", "key-1");
        request.SetHeader("x-api-key", "key-2");
        request.SetHeader("x-ms-client-request-id", "id-1");
        const HttpResponse response = Send(client, request);

        const auto arrived = target.Requests("GET", "/target");
        if (!c.followed) {
            EXPECT_EQ(response.status, c.status);
            EXPECT_EQ(response.Header("Location").value_or(""), location.toUtf8());
            EXPECT_EQ(response.url, home.Url("/start?a=1"));
            EXPECT_TRUE(arrived.empty());
            continue;
        }
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, "arrived");
        EXPECT_EQ(response.url, target.Url("/target?b=2"));
        ASSERT_EQ(arrived.size(), 1u);
        EXPECT_EQ(arrived[0].query, "b=2");
        EXPECT_EQ(arrived[0].Header("x-ms-client-request-id").value_or(""), "id-1");
        for (const char *credential : {"Authorization", "api-key", "x-api-key"}) {
            SCOPED_TRACE(credential);
            EXPECT_EQ(arrived[0].Header(credential).has_value(), c.credentialsKept);
        }
    }
}

TEST(HttpClientTests, RedirectsStopAtTheLimitAndRewriteMethodsAsHttpSays)
{
    FakeServer fake;
    HttpClient client(Trusting());

    // One hop allowed: the second redirect comes back as the answer.
    fake.Script("GET", "/a", FakeResponse::Redirect(302, "/b"));
    fake.Script("GET", "/b", FakeResponse::Redirect(302, "/c"));
    HttpRequest hop = Request(fake.Url("/a"));
    hop.maxRedirects = 1;
    const HttpResponse limited = Send(client, hop);
    EXPECT_EQ(limited.status, 302);
    EXPECT_EQ(limited.Header("Location").value_or(""), "/c");
    EXPECT_EQ(limited.url, fake.Url("/b"));
    EXPECT_TRUE(fake.Requests("GET", "/c").empty());

    struct Case
    {
        int status;
        std::string method;
        std::string body;
    };
    for (const Case &c : std::vector<Case>{{303, "GET", ""}, {307, "POST", "payload"}, {308, "POST", "payload"}}) {
        SCOPED_TRACE(c.status);
        fake.ClearRequests();
        fake.Script("POST", "/submit", FakeResponse::Redirect(c.status, "/done"));
        fake.Script(c.method, "/done", {200, "ok"});
        HttpRequest post = Request(fake.Url("/submit"), "POST");
        post.SetHeader("Content-Type", "text/plain");
        post.body = "payload";
        post.maxRedirects = 1;
        EXPECT_EQ(Send(client, post).status, 200);
        const auto done = fake.Requests(c.method, "/done");
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].body, c.body);
    }
}

TEST(HttpClientTests, ResponseSizeLimitAbortsOversizeBodies)
{
    FakeServer fake;
    fake.Route("GET", "/chunked", Chunked(64, 1024));
    fake.Route("GET", "/declared", Declared(64 * 1024, 64 * 1024));
    HttpClient client(Trusting());

    struct Case
    {
        const char *path;
        qint64 limit;
        bool fits;
    };
    for (const Case &c : std::vector<Case>{{"/chunked", 4096, false},
                                           {"/declared", 4096, false},
                                           {"/chunked", 64 * 1024 - 1, false},
                                           {"/chunked", 64 * 1024, true},
                                           {"/declared", 64 * 1024, true}}) {
        SCOPED_TRACE(std::string(c.path) + " limit " + std::to_string(c.limit));
        HttpRequest request = Request(fake.Url(QString::fromLatin1(c.path)));
        request.maxResponseBytes = c.limit;
        if (c.fits)
            EXPECT_EQ(Send(client, request).body.size(), 64 * 1024);
        else
            EXPECT_THROW(Send(client, request), HttpResponseTooLargeException);
    }
    // Without a limit the whole body arrives.
    EXPECT_EQ(Send(client, Request(fake.Url("/chunked"))).body.size(), 64 * 1024);
}

TEST(HttpClientTests, TlsIsRefusedUnlessTheCertificateIsTrustedAndNamesTheHost)
{
    struct Case
    {
        const char *name;
        std::optional<IssuedCertificate> certificate;
        bool trustTestRoots;
    };
    const std::vector<Case> cases = {
        {"signed by nobody we trust", TestCa::Untrusted(), true},
        {"for another host", TestCa::Issue({QStringLiteral("other.test")}), true},
        {"test root not trusted (system roots)", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer fake(FakeServerOptions::Serving(c.certificate));
        fake.Script("GET", "/x", {200, "should not arrive"});
        HttpClientOptions options = Trusting();
        if (!c.trustTestRoots)
            options.trustedRoots.reset();
        HttpClient client(options);
        EXPECT_THROW(Send(client, Request(fake.Url("/x"))), HttpRequestException);
        EXPECT_EQ(fake.RequestCount(), 0u);
    }
}

TEST(HttpClientTests, TransportFailuresAreRequestExceptions)
{
    HttpClient client(Trusting());
    QUrl closed;
    {
        FakeServer gone;
        closed = gone.Url("/x");
    }
    EXPECT_THROW(Send(client, Request(closed)), HttpRequestException);

    // A body cut short is a failure, not a shorter answer.
    FakeServer fake;
    fake.Script("GET", "/cut", FakeResponse::Cut(200, 10000, 100));
    EXPECT_THROW(Send(client, Request(fake.Url("/cut"))), HttpRequestException);
}

TEST(HttpClientTests, FakeCountsHungRequestsReleasesThemAndStopsWhileTheyHang)
{
    HttpClient client(Trusting());
    auto fake = std::make_unique<FakeServer>();
    fake->Route("GET", "/hold/([a-z]+)", [](const httplib::Request &request, httplib::Response &response) {
        FakeServer::Apply({201, request.matches[1].str()}, response);
    });
    for (int i = 0; i < 3; ++i)
        fake->Script("GET", "/wait", FakeResponse(202, "released").Hanging());

    std::vector<QCoro::Task<HttpResponse>> waiting;
    for (int i = 0; i < 2; ++i)
        waiting.push_back(client.SendAsync(Request(fake->Url("/wait")), {}));
    ASSERT_TRUE(WaitUntil([&] { return fake->HungCount() == 2; }));
    EXPECT_EQ(fake->InFlight(), 2);
    EXPECT_EQ(fake->MaxInFlight(), 2);
    EXPECT_EQ(Send(client, Request(fake->Url("/hold/abc"))).body, "abc");
    EXPECT_EQ(fake->MaxInFlight(), 3);

    fake->ReleaseHung();
    for (auto &task : waiting) {
        const HttpResponse released = Await(std::move(task));
        EXPECT_EQ(released.status, 202);
        EXPECT_EQ(released.body, "released");
    }
    EXPECT_TRUE(WaitUntil([&] { return fake->InFlight() == 0; }));

    // One still hung when the fake goes: stopping must not wait for it.
    auto last = client.SendAsync(Request(fake->Url("/wait")), {});
    ASSERT_TRUE(WaitUntil([&] { return fake->HungCount() == 1; }));
    const auto stopping = Clock::now();
    fake.reset();
    EXPECT_LT(Clock::now() - stopping, 3s);
    try {
        Await(std::move(last));
    } catch (const HttpRequestException &) {
        // the connection went with the server
    }
}

namespace {

class DiagnosticHttpTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto path = DiagnosticLog::TurnOn(QDir(DataFolder()).filePath(QStringLiteral("logs")));
        ASSERT_TRUE(path);
        m_path = *path;
    }
    void TearDown() override { DiagnosticLog::TurnOff(); }

    QStringList AzureLines() const
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (line.contains(QLatin1String("[Azure] ")))
                lines << line.mid(line.indexOf(QLatin1String("[Azure] ")) + 8);
        }
        return lines;
    }

    FakeServer m_fake;
    QString m_path;
};

} // namespace

TEST_F(DiagnosticHttpTests, LogsOneLinePerAnswerWithHostAndPathOnly)
{
    m_fake.Script("GET", "/secrets/list", {200, "{}"});
    m_fake.Script("DELETE", "/secrets/old", {404, "{}"});
    HttpClient client(Trusting());

    const auto ok = Await(DiagnosticHttp::SendAsync(
        client, Request(m_fake.Url("/secrets/list?api-version=7.4&sig=top-secret-signature")), {}));
    EXPECT_EQ(ok.status, 200);
    const auto missing = Await(DiagnosticHttp::SendAsync(client, Request(m_fake.Url("/secrets/old"), "DELETE"), {}));
    EXPECT_EQ(missing.status, 404);

    const QStringList lines = AzureLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^GET 127\.0\.0\.1/secrets/list 200 in \d+ ms$)"))
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^DELETE 127\.0\.0\.1/secrets/old 404 in \d+ ms$)"))
                    .match(lines[1])
                    .hasMatch())
        << lines[1].toStdString();
    // No part of the query anywhere in the file.
    QFile log(m_path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    for (const char *part : {"top-secret", "sig=", "api-version"})
        EXPECT_FALSE(text.contains(part)) << part;
}

TEST_F(DiagnosticHttpTests, LogsFailuresButNotTheCallersCancellation)
{
    m_fake.Script("GET", "/slow", FakeResponse::Hang());
    m_fake.Script("GET", "/hung", FakeResponse::Hang());

    // Our time-out: logged with the time it took, then passed on.
    HttpClient hasty(Trusting(300ms));
    EXPECT_THROW(Await(DiagnosticHttp::SendAsync(hasty, Request(m_fake.Url("/slow?x=1")), {})), HttpTimeoutException);

    // The caller's cancellation: passed on silently. On a busy machine the time-out above can end
    // the first request before it reaches the server, so what is counted is this one's arrival.
    const int hungBefore = m_fake.HungCount();
    HttpClient patient(Trusting(30s));
    std::stop_source source;
    auto task = DiagnosticHttp::SendAsync(patient, Request(m_fake.Url("/hung")), source.get_token());
    ASSERT_TRUE(WaitUntil([&] { return m_fake.HungCount() == hungBefore + 1; }));
    source.request_stop();
    EXPECT_THROW(Await(std::move(task)), OperationCanceled);

    // A transport failure: logged.
    QUrl closed;
    {
        FakeServer gone;
        closed = gone.Url("/nobody");
    }
    EXPECT_THROW(Await(DiagnosticHttp::SendAsync(patient, Request(closed), {})), HttpRequestException);

    const QStringList lines = AzureLines();
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("GET 127.0.0.1/slow after "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String(" ms failed: ")));
    EXPECT_TRUE(lines[0].contains(QLatin1String("HttpTimeoutException")));
    EXPECT_FALSE(lines[0].contains(QLatin1String("x=1")));
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("GET 127.0.0.1/nobody after "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QLatin1String(" ms failed: ")));
    EXPECT_TRUE(lines[1].contains(QLatin1String("HttpRequestException")));
}
