#include "fakes/FakeServer.h"
#include "fakes/TestCa.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Http/DiagnosticHttp.h"
#include "Tarnwick.Core/Http/HttpClient.h"
#include "Tarnwick.Core/Http/HttpErrors.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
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

HttpRequest Post(const QUrl &url)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = "{}";
    request.SetHeader("Content-Type", "application/json");
    return request;
}

// Sends the pieces without a declared length; before each piece after the first it waits until
// `gate` lets it (a null gate sends at once), `pause` apart otherwise.
FakeServer::Handler Pieces(std::vector<std::string> pieces, std::shared_ptr<std::atomic<int>> gate = nullptr,
                           std::chrono::milliseconds pause = 0ms)
{
    return [=](const httplib::Request &, httplib::Response &response) {
        auto sent = std::make_shared<size_t>(0);
        response.set_chunked_content_provider("text/event-stream", [=](size_t, httplib::DataSink &sink) {
            if (*sent == pieces.size()) {
                sink.done();
                return true;
            }
            if (*sent > 0 && gate) {
                const auto until = Clock::now() + 10s;
                while (gate->load() < static_cast<int>(*sent) && Clock::now() < until)
                    std::this_thread::sleep_for(1ms);
            } else if (*sent > 0 && pause.count() > 0) {
                std::this_thread::sleep_for(pause);
            }
            const std::string &piece = pieces[(*sent)++];
            return sink.write(piece.data(), piece.size());
        });
    };
}

// Sends one piece, then keeps the exchange open (a comment line now and then) until the client
// leaves or the fake stops.
FakeServer::Handler OpenForever()
{
    return [](const httplib::Request &, httplib::Response &response) {
        auto first = std::make_shared<bool>(true);
        response.set_chunked_content_provider("text/event-stream", [first](size_t, httplib::DataSink &sink) {
            if (!*first)
                std::this_thread::sleep_for(50ms);
            *first = false;
            const std::string line = ": waiting\n";
            return sink.write(line.data(), line.size());
        });
    };
}

QStringList AzureLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("[Azure] ")))
            lines << line.section(QStringLiteral("[Azure] "), 1);
    }
    return lines;
}

} // namespace

TEST(HttpStreamTests, BodyArrivesPieceByPieceBeforeItEnds)
{
    FakeServer fake;
    auto gate = std::make_shared<std::atomic<int>>(0);
    fake.Route("POST", "/stream", Pieces({"first ", "second ", "third"}, gate));
    HttpClient client(Trusting());

    HttpStreamingResponse response = Await(client.OpenAsync(Post(fake.Url("/stream")), {}));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.Header("Content-Type").value_or(""), "text/event-stream");
    ASSERT_TRUE(response.body);

    // The fake holds each later piece until this side has read the one before it, so a client
    // that waited for the whole body would never finish.
    QByteArray read;
    for (int reads = 0; read != "first second third" && reads < 10; ++reads) {
        const auto bytes = Await(response.body->ReadAsync({}), 5s);
        ASSERT_TRUE(bytes);
        read += *bytes;
        gate->store(static_cast<int>(read.count(' ')));
    }
    EXPECT_EQ(read, "first second third");
    EXPECT_FALSE(Await(response.body->ReadAsync({})));
    EXPECT_FALSE(Await(response.body->ReadAsync({})));
}

TEST(HttpStreamTests, FailureStatusesAndRedirectsAreAnswersWithTheirBodies)
{
    FakeServer fake;
    FakeServer other;
    other.Script("POST", "/v1/messages", {200, "followed"});
    fake.Script("POST", "/a", {401, R"({"error":{"message":"bad key"}})"});
    fake.Script("POST", "/a",
                FakeResponse::Redirect(307, (other.BaseUrl() + QStringLiteral("/v1/messages")).toStdString()));
    HttpClient client(Trusting());

    HttpStreamingResponse refused = Await(client.OpenAsync(Post(fake.Url("/a")), {}));
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(Await(ReadAllAsync(*refused.body, {})), R"({"error":{"message":"bad key"}})");

    HttpRequest request = Post(fake.Url("/a"));
    request.maxRedirects = 5; // a streamed request never follows one, whatever it asks
    request.SetHeader("x-api-key", "k");
    HttpStreamingResponse moved = Await(client.OpenAsync(request, {}));
    EXPECT_EQ(moved.status, 307);
    EXPECT_EQ(other.RequestCount(), 0u);
}

TEST(HttpStreamTests, StopTimeLimitAndResetAreToldApart)
{
    FakeServer fake;
    fake.Route("POST", "/open", OpenForever());
    fake.Route("POST", "/trickle", Pieces(std::vector<std::string>(100, "data: x\n\n"), nullptr, 40ms));
    fake.Script("POST", "/cut", FakeResponse::Cut(200, 10000, 100));

    {
        SCOPED_TRACE("stop while waiting for bytes");
        HttpClient client(Trusting(30s));
        HttpStreamingResponse response = Await(client.OpenAsync(Post(fake.Url("/open")), {}));
        std::stop_source source;
        auto read = [](IHttpBodyStream &body, std::stop_token stop) -> QCoro::Task<void> {
            while (co_await body.ReadAsync(stop)) {
            }
        }(*response.body, source.get_token());
        Pump(20);
        const auto stopped = Clock::now();
        source.request_stop();
        EXPECT_THROW(Await(std::move(read), 5s), OperationCanceled);
        EXPECT_LT(Clock::now() - stopped, 1s);
    }
    {
        SCOPED_TRACE("stop before the headers");
        fake.Script("POST", "/hang", FakeResponse::Hang());
        HttpClient client(Trusting(30s));
        std::stop_source source;
        auto open = client.OpenAsync(Post(fake.Url("/hang")), source.get_token());
        ASSERT_TRUE(WaitUntil([&] { return fake.HungCount() == 1; }));
        source.request_stop();
        EXPECT_THROW(Await(std::move(open), 5s), OperationCanceled);
        fake.ReleaseHung();
    }
    {
        SCOPED_TRACE("time limit over a body that keeps arriving");
        HttpClient client(Trusting(400ms));
        const auto started = Clock::now();
        HttpStreamingResponse response = Await(client.OpenAsync(Post(fake.Url("/trickle")), {}));
        EXPECT_THROW(Await(ReadAllAsync(*response.body, {}), 5s), HttpTimeoutException);
        const auto elapsed = Clock::now() - started;
        EXPECT_GE(elapsed, 390ms);
        EXPECT_LT(elapsed, 3s);
    }
    {
        SCOPED_TRACE("time limit before the headers");
        fake.Script("POST", "/hang", FakeResponse::Hang());
        HttpClient client(Trusting(300ms));
        EXPECT_THROW(Await(client.OpenAsync(Post(fake.Url("/hang")), {}), 5s), HttpTimeoutException);
        fake.ReleaseHung();
    }
    {
        SCOPED_TRACE("a body cut short");
        HttpClient client(Trusting());
        HttpStreamingResponse response = Await(client.OpenAsync(Post(fake.Url("/cut")), {}));
        EXPECT_THROW(Await(ReadAllAsync(*response.body, {})), HttpRequestException);
    }
    {
        SCOPED_TRACE("nobody listening");
        QUrl closed;
        {
            FakeServer gone;
            closed = gone.Url("/x");
        }
        HttpClient client(Trusting());
        EXPECT_THROW(Await(client.OpenAsync(Post(closed), {})), HttpRequestException);
    }
}

TEST(HttpStreamTests, TheLogLineIsWrittenWhenTheBodyEndsFailsOrIsLetGo)
{
    const auto path = DiagnosticLog::TurnOn(QDir(DataFolder()).filePath(QStringLiteral("logs")));
    ASSERT_TRUE(path);
    FakeServer fake;
    auto gate = std::make_shared<std::atomic<int>>(0);
    fake.Route("POST", "/v1/messages", Pieces({"a", "b"}, gate));
    fake.Route("POST", "/v1/open", OpenForever());
    fake.Script("POST", "/v1/cut", FakeResponse::Cut(200, 10000, 100));
    HttpClient client(Trusting());

    HttpRequest request = Post(fake.Url("/v1/messages?key=abc"));
    request.SetHeader("x-api-key", "sk-secret-key");
    HttpStreamingResponse response = Await(DiagnosticHttp::OpenAsync(client, request, {}));
    EXPECT_TRUE(Await(response.body->ReadAsync({})));
    EXPECT_TRUE(AzureLines(*path).isEmpty()) << "no line while the body still arrives";
    gate->store(1);
    EXPECT_EQ(Await(ReadAllAsync(*response.body, {})), "b");
    ASSERT_EQ(AzureLines(*path).size(), 1);
    response.body.reset(); // no second line when the ended body goes

    HttpStreamingResponse cut = Await(DiagnosticHttp::OpenAsync(client, Post(fake.Url("/v1/cut")), {}));
    EXPECT_THROW(Await(ReadAllAsync(*cut.body, {})), HttpRequestException);
    HttpStreamingResponse open = Await(DiagnosticHttp::OpenAsync(client, Post(fake.Url("/v1/open")), {}));
    EXPECT_TRUE(Await(open.body->ReadAsync({})));
    open.body.reset();
    DiagnosticLog::TurnOff();

    const QStringList lines = AzureLines(*path);
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("POST 127.0.0.1/v1/messages 200 in "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("POST 127.0.0.1/v1/cut after "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("POST 127.0.0.1/v1/open 200 in "))) << lines[2].toStdString();
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("sk-secret-key")));
        EXPECT_FALSE(line.contains(QStringLiteral("key=abc")));
    }
}
