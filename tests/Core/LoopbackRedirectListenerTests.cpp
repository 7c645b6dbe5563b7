#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Identity/LoopbackRedirectListener.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <thread>

using namespace Tarnwick::Core;
using namespace Tarnwick::Core::Identity;
using Tarnwick::Testing::Await;
using Tarnwick::Testing::WaitUntil;
using namespace std::chrono_literals;

namespace {

// Sends raw bytes from another thread (the listener answers on this one) and returns the status
// line of the answer, or "" when the connection ended without one.
std::string Send(const QHostAddress &host, quint16 port, const QByteArray &bytes)
{
    auto answer = std::async(std::launch::async, [=] {
        QTcpSocket socket;
        socket.connectToHost(host, port);
        if (!socket.waitForConnected(3000))
            return std::string("no connection");
        socket.write(bytes);
        socket.waitForBytesWritten(3000);
        QByteArray received;
        while (socket.waitForReadyRead(3000))
            received += socket.readAll();
        received += socket.readAll();
        return received.left(received.indexOf("\r\n")).toStdString();
    });
    EXPECT_TRUE(WaitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return answer.get();
}

} // namespace

TEST(LoopbackRedirectListener, AnswersOnlyAGetOfTheRootWithThisSignInsStateAndThenCloses)
{
    LoopbackRedirectListener listener("expected-state");
    ASSERT_TRUE(listener.Listen());
    EXPECT_EQ(listener.RedirectUri().toString(), QStringLiteral("http://localhost:%1").arg(listener.Port()));
    auto wait = listener.WaitAsync({});
    const QHostAddress v4 = QHostAddress::LocalHost;

    struct Case
    {
        const char *name;
        QByteArray request;
        std::string status;
    };
    const std::vector<Case> refused = {
        {"another state", "GET /?code=c&state=other HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"no state", "GET /?code=c HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"state only", "GET /?state=expected-state HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"another path", "GET /favicon.ico?code=c&state=expected-state HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"a post", "POST /?code=c&state=expected-state HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"not http", "hello\r\n", "HTTP/1.1 400 Bad Request"},
        {"endless line", QByteArray(20000, 'a'), "HTTP/1.1 414 URI Too Long"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Send(v4, listener.Port(), c.request), c.status);
    }
    EXPECT_TRUE(listener.IsListening());

    EXPECT_EQ(Send(v4, listener.Port(), "GET /?code=the%2Fcode&state=expected-state HTTP/1.1\r\nHost: x\r\n\r\n"),
              "HTTP/1.1 200 OK");
    const auto result = Await(std::move(wait));
    EXPECT_EQ(result.Code, QStringLiteral("the/code"));
    EXPECT_TRUE(result.Error.isEmpty());
    EXPECT_FALSE(listener.IsListening());
    EXPECT_EQ(Send(v4, listener.Port(), "GET / HTTP/1.1\r\n\r\n"), "no connection");
}

TEST(LoopbackRedirectListener, ListensOnBothLoopbackAddressesAndBringsBackAnError)
{
    LoopbackRedirectListener listener("s");
    ASSERT_TRUE(listener.Listen());
    auto wait = listener.WaitAsync({});
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHostIPv6, listener.Port());
    const bool hasIpv6 = probe.waitForConnected(1000);
    probe.abort();
    const QHostAddress host = hasIpv6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost;
    EXPECT_EQ(Send(host, listener.Port(),
                   "GET /?error=access_denied&error_description=The%20user%20said%20no&state=s HTTP/1.1\r\n\r\n"),
              "HTTP/1.1 200 OK");
    const auto result = Await(std::move(wait));
    EXPECT_EQ(result.Error, QStringLiteral("access_denied"));
    EXPECT_EQ(result.ErrorDescription, QStringLiteral("The user said no"));
}

TEST(LoopbackRedirectListener, DecodesAPlusInTheFormEncodedQueryAsASpace)
{
    LoopbackRedirectListener listener("s");
    ASSERT_TRUE(listener.Listen());
    auto wait = listener.WaitAsync({});
    EXPECT_EQ(
        Send(QHostAddress::LocalHost, listener.Port(),
             "GET /?error=invalid_request&error_description=AADSTS50011:+The+reply+URL+1%2B1&state=s HTTP/1.1\r\n\r\n"),
        "HTTP/1.1 200 OK");
    EXPECT_EQ(Await(std::move(wait)).ErrorDescription, QStringLiteral("AADSTS50011: The reply URL 1+1"));
}

TEST(LoopbackRedirectListener, IdleConnectionsAreDroppedAndAFloodStillLeavesTheBrowserServed)
{
    // A connection that sends no complete request line in time is dropped.
    {
        LoopbackRedirectListener listener("s", 300ms);
        ASSERT_TRUE(listener.Listen());
        QTcpSocket idle;
        idle.connectToHost(QHostAddress::LocalHost, listener.Port());
        ASSERT_TRUE(idle.waitForConnected(3000));
        idle.write("GET /?state=s");
        EXPECT_TRUE(WaitUntil([&] { return idle.state() == QAbstractSocket::UnconnectedState; }, 3s));
    }

    // Far more idle connections than the cap: the oldest make room, and the browser's request,
    // coming last, is still answered.
    LoopbackRedirectListener listener("s", 60s);
    ASSERT_TRUE(listener.Listen());
    auto wait = listener.WaitAsync({});
    constexpr int Flood = 4 * LoopbackRedirectListener::MaxOpenConnections;
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (int i = 0; i < Flood; ++i) {
        flood.push_back(std::make_unique<QTcpSocket>());
        flood.back()->connectToHost(QHostAddress::LocalHost, listener.Port());
        ASSERT_TRUE(flood.back()->waitForConnected(3000));
        Tarnwick::Testing::Pump(1); // the listener accepts as the connections come
    }
    const auto dropped = [&] {
        return std::count_if(flood.begin(), flood.end(),
                             [](const auto &socket) { return socket->state() == QAbstractSocket::UnconnectedState; });
    };
    EXPECT_TRUE(WaitUntil([&] { return dropped() >= Flood - LoopbackRedirectListener::MaxOpenConnections; }, 5s))
        << dropped();
    EXPECT_EQ(Send(QHostAddress::LocalHost, listener.Port(), "GET /?code=c&state=s HTTP/1.1\r\n\r\n"),
              "HTTP/1.1 200 OK");
    EXPECT_EQ(Await(std::move(wait)).Code, QStringLiteral("c"));
}
