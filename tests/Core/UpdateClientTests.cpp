#include "fakes/FakeUpdateServer.h"
#include "fakes/TestCa.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Http/HttpClient.h"
#include "Tarnwick.Core/MakerInfo.h"
#include "Tarnwick.Core/Update/UpdateClient.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;
using namespace Tarnwick::Core;
using namespace Tarnwick::Testing;

namespace {

const QString NetworkProblem = QStringLiteral(
    "www.tarnwick.com could not be reached. Check the connection, or see https://www.tarnwick.com/downloads/keyvault/ "
    "in a browser.");
const QString AnswerProblem = QStringLiteral(
    "www.tarnwick.com gave an answer Tarnwick could not read. See https://www.tarnwick.com/downloads/keyvault/ in a "
    "browser.");
const std::string RefusedMessage =
    "TARNWICK_UPDATE_URL must be an https:// address, such as https://www.tarnwick.com/version.json.";

std::shared_ptr<Http::HttpClient> Client(std::chrono::milliseconds timeout = 10s)
{
    Http::HttpClientOptions options;
    options.timeout = timeout;
    options.trustedRoots = TestCa::TrustedRoots();
    return std::make_shared<Http::HttpClient>(options);
}

TEST(UpdateClientAddress, HttpsAnywhereHttpOnlyToThisMachine)
{
    const QStringList accepted = {
        QStringLiteral("https://downloads.example.com/version.json"),
        QStringLiteral("  https://downloads.example.com/version.json \t"),
        QStringLiteral("HTTPS://downloads.example.com/version.json"),
        QStringLiteral("http://localhost:8080/version.json"),
        QStringLiteral("HTTP://LocalHost/version.json"),
        QStringLiteral("http://127.0.0.1:9/version.json"),
        QStringLiteral("http://127.8.9.10/version.json"),
        QStringLiteral("http://[::1]:9/version.json"),
    };
    for (const QString &text : accepted) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(UpdateClient::AddressOf(text), QUrl(text.trimmed()));
    }

    const QStringList refused = {
        QStringLiteral("http://downloads.example.com/version.json"),
        QStringLiteral("http://10.0.0.1/version.json"),
        QStringLiteral("http://localhost.example.com/version.json"),
        QStringLiteral("ftp://downloads.example.com/version.json"),
        QStringLiteral("file:///tmp/version.json"),
        QStringLiteral("/tmp/version.json"),
        QStringLiteral("version.json"),
        QStringLiteral("https://"),
        QString(),
    };
    for (const QString &text : refused) {
        SCOPED_TRACE(text.toStdString());
        try {
            UpdateClient::AddressOf(text);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument &e) {
            EXPECT_EQ(e.what(), RefusedMessage);
        }
    }
}

TEST(UpdateClientAddress, TheEnvironmentVariableStandsInForAMissingAddressOnly)
{
    ScopedEnvironment address("TARNWICK_UPDATE_URL");
    address.Unset();
    EXPECT_EQ(UpdateClient(Client()).Address(), QUrl(QString::fromLatin1(MakerInfo::UpdateManifestAddress)));

    address.Set(" http://127.0.0.1:5000/version.json ");
    EXPECT_EQ(UpdateClient(Client()).Address(), QUrl(QStringLiteral("http://127.0.0.1:5000/version.json")));
    EXPECT_EQ(UpdateClient(Client(), QStringLiteral("https://given.example/v.json")).Address(),
              QUrl(QStringLiteral("https://given.example/v.json")));

    address.Set("http://downloads.example.com/version.json");
    EXPECT_THROW(UpdateClient{Client()}, std::invalid_argument);
}

TEST(UpdateClientVersion, ParsesTwoToFourNumbersAndComparesMissingPartsLower)
{
    for (const char *text : {"1.2", "1.2.3", "1.2.3.4", " 1 . +2 ", "0.0", "2147483647.0"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(ReleaseVersion::Parse(QString::fromLatin1(text)));
    }
    for (const char *text : {"1", "1.2.3.4.5", "1.2-beta", "1.2.3-rc1", "v1.2", "1..2", "1.-2", "1.2.", "+.1",
                             "2147483648.0", "1.2 .3x", "", "unknown", "1,2"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ReleaseVersion::Parse(QString::fromLatin1(text)));
    }

    const std::vector<std::pair<const char *, const char *>> older = {
        {"1.2", "1.2.0"}, {"1.2.0", "1.2.0.0"}, {"1.2.3", "1.10.0"}, {"1.9.9.9", "2.0"}, {"0.1.0", "0.1.1"}};
    for (const auto &[low, high] : older) {
        SCOPED_TRACE(std::string(low) + " < " + high);
        EXPECT_LT(*ReleaseVersion::Parse(QString::fromLatin1(low)), *ReleaseVersion::Parse(QString::fromLatin1(high)));
    }
    EXPECT_EQ(*ReleaseVersion::Parse(QStringLiteral("01.2")), *ReleaseVersion::Parse(QStringLiteral("1.+2")));
}

TEST(UpdateClientVersion, RunningVersionIsTheProductVersionBeforeItsPlus)
{
    EXPECT_EQ(UpdateClient::RunningVersionFrom(QStringLiteral("1.4.0+9f8e7d")), QStringLiteral("1.4.0"));
    EXPECT_EQ(UpdateClient::RunningVersionFrom(QStringLiteral("1.4.0")), QStringLiteral("1.4.0"));
    EXPECT_EQ(UpdateClient::RunningVersionFrom(QStringLiteral(" 1.4 ")), QStringLiteral(" 1.4 "));
    EXPECT_EQ(UpdateClient::RunningVersionFrom(QStringLiteral("  ")), QStringLiteral("unknown"));
    EXPECT_EQ(UpdateClient::RunningVersionFrom(QString()), QStringLiteral("unknown"));
    EXPECT_EQ(UpdateClient::RunningVersion(), QStringLiteral(TARNWICK_VERSION));
}

class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto path = DiagnosticLog::TurnOn(QDir(DataFolder()).filePath(QStringLiteral("logs")));
        ASSERT_TRUE(path);
        m_log = *path;
    }
    void TearDown() override { DiagnosticLog::TurnOff(); }

    UpdateCheckResult Check(const QString &running = QStringLiteral("1.2.0"), std::stop_token stop = {})
    {
        UpdateClient client(m_client, m_server.Url(QStringLiteral("/version.json")).toString(), running);
        return Await(client.CheckAsync(stop));
    }

    QStringList UpdateLines() const
    {
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (line.contains(QLatin1String("[Update] ")))
                lines << line.mid(line.indexOf(QLatin1String("[Update] ")) + 9).trimmed();
        }
        return lines;
    }

    static UpdateCheckResult Failed(const QString &problem, const QString &running = QStringLiteral("1.2.0"))
    {
        UpdateCheckResult result;
        result.Running = running;
        result.Problem = problem;
        return result;
    }

    FakeUpdateServer m_server;
    std::shared_ptr<Http::HttpClient> m_client = Client();
    QString m_log;
};

TEST_F(UpdateCheckTest, ReadsTheManifestAndComparesVersions)
{
    m_server.Publish("/version.json",
                     FakeResponse(200, FakeUpdateServer::Manifest("1.10.0", "2025-01-31", "https://dl.example/k.zip")));

    UpdateCheckResult expected;
    expected.Ok = true;
    expected.Running = QStringLiteral("1.2.0");
    expected.Latest = QStringLiteral("1.10.0");
    expected.Date = QDate(2025, 1, 31);
    expected.Downloads = QStringLiteral("https://dl.example/k.zip");
    expected.IsNewer = true;
    EXPECT_EQ(Check(), expected) << Check().ToString().toStdString();

    const auto requests = m_server.Requests("GET", "/version.json");
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].Header("Accept"), std::optional<std::string>("application/json"));
    EXPECT_TRUE(UpdateLines().contains(QStringLiteral("GET version.json 200")));

    // Not newer: the same, a later or an unparsable running version.
    for (const QString &running : {QStringLiteral("1.10.0"), QStringLiteral("1.10.0.1"), QStringLiteral("unknown")}) {
        SCOPED_TRACE(running.toStdString());
        const auto result = Check(running);
        EXPECT_TRUE(result.Ok);
        EXPECT_FALSE(result.IsNewer);
        EXPECT_EQ(result.Running, running);
    }
}

TEST_F(UpdateCheckTest, AnUnreadableDateIsLeftOutAndTheCheckStillSucceeds)
{
    for (const char *date : {"31/01/2025", "2025-1-31", "2025-02-30", "2025-01-31T10:00:00", " 2025-01-31"}) {
        SCOPED_TRACE(date);
        m_server.Publish("/version.json", FakeResponse(200, FakeUpdateServer::Manifest("2.0", date)));
        const auto result = Check();
        EXPECT_TRUE(result.Ok);
        EXPECT_EQ(result.Date, std::nullopt);
        EXPECT_EQ(result.Latest, QStringLiteral("2.0"));
        EXPECT_EQ(result.Downloads, std::nullopt);
    }
}

TEST_F(UpdateCheckTest, AnythingButAUsableManifestIsTheAnswerProblem)
{
    const std::vector<std::pair<const char *, FakeResponse>> answers = {
        {"not found", FakeResponse(404, "nothing here", {}, "text/plain")},
        {"server error", FakeResponse(500, FakeUpdateServer::Manifest("9.0"))},
        {"not JSON", FakeResponse(200, "<html>version 9.0</html>", {}, "text/html")},
        {"a comment", FakeResponse(200, R"({"version": "9.0" /* latest */})")},
        {"a trailing comma", FakeResponse(200, R"({"version": "9.0",})")},
        {"more after the object", FakeResponse(200, R"({"version": "9.0"} {})")},
        {"JSON null", FakeResponse(200, "null")},
        {"an array", FakeResponse(200, R"(["9.0"])")},
        {"a number as version", FakeResponse(200, R"({"version": 9.0})")},
        {"an object as notes", FakeResponse(200, R"({"version": "9.0", "notes": {}})")},
        {"no version", FakeResponse(200, R"({"date": "2025-01-31"})")},
        {"a null version", FakeResponse(200, R"({"version": null})")},
        {"names compare exactly", FakeResponse(200, R"({"Version": "9.0"})")},
        {"a pre-release", FakeResponse(200, R"({"version": "9.0-beta"})")},
        {"an unknown character set",
         FakeResponse(200, R"({"version": "9.0"})", {}, "application/json; charset=x-nothing")},
        {"empty body", FakeResponse(200, "")},
    };
    for (const auto &[name, answer] : answers) {
        SCOPED_TRACE(name);
        m_server.Publish("/version.json", answer);
        EXPECT_EQ(Check(), Failed(AnswerProblem)) << Check().ToString().toStdString();
    }
    EXPECT_TRUE(UpdateLines().contains(QStringLiteral("GET version.json 404")));
    EXPECT_TRUE(UpdateLines().contains(QStringLiteral("GET version.json 500")));
}

TEST_F(UpdateCheckTest, TheBodyIsReadInItsDeclaredCharacterSet)
{
    // "Überarbeitet" in Latin-1: read as UTF-8 it would not survive.
    const QByteArray latin1 = QStringEncoder(QStringEncoder::Latin1)(
        QStringLiteral(R"({"version":"2.0","downloads":"https://dl.example/Überarbeitet","notes":"x"})"));
    m_server.Publish("/version.json",
                     FakeResponse(200, latin1.toStdString(), {}, "application/json; charset=\"ISO-8859-1\""));
    const auto result = Check();
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(result.Downloads, QStringLiteral("https://dl.example/Überarbeitet"));

    // Members outside the manifest are ignored, the order is free, a UTF-8 BOM is no obstacle.
    m_server.Publish("/version.json",
                     FakeResponse(200, "\xEF\xBB\xBF{\"extra\":[1,{}],\"date\":\"2024-02-29\",\"version\":\"2.0\"}"));
    const auto other = Check();
    EXPECT_TRUE(other.Ok) << other.ToString().toStdString();
    EXPECT_EQ(other.Date, QDate(2024, 2, 29));
}

TEST_F(UpdateCheckTest, NoAnswerInTimeOrNoServerIsTheNetworkProblem)
{
    m_server.Publish("/version.json", FakeResponse::Hang());
    UpdateClient impatient(Client(300ms), m_server.Url(QStringLiteral("/version.json")).toString(),
                           QStringLiteral("1.2.0"));
    EXPECT_EQ(Await(impatient.CheckAsync({})), Failed(NetworkProblem));
    m_server.ReleaseHung();

    const QString gone = m_server.Url(QStringLiteral("/version.json")).toString();
    m_server.Stop();
    UpdateClient unreachable(m_client, gone, QStringLiteral("unknown"));
    EXPECT_EQ(Await(unreachable.CheckAsync({})), Failed(NetworkProblem, QStringLiteral("unknown")));

    const QStringList lines = UpdateLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("GET version.json failed: HttpTimeoutException")))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("GET version.json failed: HttpRequestException")))
        << lines.join('\n').toStdString();
}

TEST_F(UpdateCheckTest, PlainHttpToThisMachineIsAllowed)
{
    FakeUpdateServer plain(FakeServerOptions::Plain());
    plain.Publish("/version.json", FakeResponse(200, FakeUpdateServer::Manifest("1.2.1")));
    UpdateClient client(m_client, plain.Url(QStringLiteral("/version.json")).toString(), QStringLiteral("1.2"));
    const auto result = Await(client.CheckAsync({}));
    EXPECT_TRUE(result.Ok);
    EXPECT_TRUE(result.IsNewer);
}

TEST_F(UpdateCheckTest, TheCallersCancellationIsNoResult)
{
    m_server.Publish("/version.json", FakeResponse::Hang());
    UpdateClient client(m_client, m_server.Url(QStringLiteral("/version.json")).toString(), QStringLiteral("1.2.0"));
    std::stop_source stop;
    auto task = client.CheckAsync(stop.get_token());
    ASSERT_TRUE(WaitUntil([&] { return m_server.HungCount() == 1; }));
    stop.request_stop();
    EXPECT_THROW(Await(std::move(task)), OperationCanceled);
    EXPECT_FALSE(UpdateLines().join('\n').contains(QStringLiteral("failed"))) << "a cancellation is not logged";
}

} // namespace
