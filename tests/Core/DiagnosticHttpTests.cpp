#include "support/ScriptedTransport.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Http/DiagnosticHttp.h"
#include "Tarnwick.Core/Http/HttpErrors.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Tarnwick::Core;
using namespace Tarnwick::Core::Http;
using Tarnwick::Testing::Await;
using Tarnwick::Testing::ScriptedTransport;

TEST(DiagnosticHttpWhere, KeepsHostAndPathOnly)
{
    const struct
    {
        const char *address;
        const char *where;
    } cases[] = {
        {"https://myvault.vault.azure.net:443/secrets/a?api-version=2025-07-01&$skiptoken=abc",
         "myvault.vault.azure.net/secrets/a"},
        {"https://user:pw@host.example/p#frag", "host.example/p"},
        {"https://host.example", "host.example/"},
        {"/relative/path?sig=secret", "/relative/path"},
        {"relative", "relative"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(DiagnosticHttp::Where(QUrl(QString::fromLatin1(c.address))), QString::fromLatin1(c.where));
    }
}

TEST(DiagnosticHttp, OneLinePerAttemptThroughTheLoggingTransport)
{
    const auto path = DiagnosticLog::TurnOn(QDir(Tarnwick::Testing::DataFolder()).filePath(QStringLiteral("logs")));
    ASSERT_TRUE(path);
    ScriptedTransport wire;
    wire.Then(503);
    wire.Then(503);
    wire.Then(200);
    wire.ThenFail(HttpTimeoutException(QStringLiteral("timed out")));
    LoggingTransport logged(wire);
    HttpRequest request;
    request.url = QUrl(QStringLiteral("https://host.example/items?code=abc"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Await(logged.SendAsync(request, {})).status, i < 2 ? 503 : 200);
    EXPECT_THROW(Await(logged.SendAsync(request, {})), HttpTimeoutException);
    std::stop_source cancelled;
    cancelled.request_stop();
    EXPECT_THROW(Await(logged.SendAsync(request, cancelled.get_token())), OperationCanceled);
    DiagnosticLog::TurnOff();

    QFile file(*path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("[Azure] ")))
            lines << line.section(QStringLiteral("[Azure] "), 1);
    }
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("GET host.example/items 503 in ")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("GET host.example/items 503 in ")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("GET host.example/items 200 in ")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("GET host.example/items after ")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral(" ms failed: ")));
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QStringLiteral("code=")));
}
