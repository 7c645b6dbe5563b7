#include "LoopbackRedirectListener.h"

#include "Tarnwick.Core/Async/EventLoop.h"
#include "Tarnwick.Core/Errors.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <openssl/crypto.h>

#include <algorithm>
#include <functional>

namespace Tarnwick::Core::Identity {

namespace {

// A request line longer than this is not a sign-in answer (the code is a few kilobytes at most).
constexpr qint64 MaxRequestLine = 16 * 1024;
constexpr int MaxPendingConnections = 32;
// A socket that has been answered gets this long to take the answer before it is dropped.
constexpr int LingerMs = 5000;

bool SameText(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

QByteArray Page(const QString &message)
{
    return QByteArrayLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tarnwick</title></head>"
                             "<body style=\"font-family:sans-serif;margin:3em\"><p>") +
           message.toHtmlEscaped().toUtf8() + QByteArrayLiteral("</p></body></html>");
}

} // namespace

LoopbackRedirectListener::LoopbackRedirectListener(QByteArray expectedState, std::chrono::milliseconds requestLineLimit)
    : m_expectedState(std::move(expectedState)), m_requestLineLimit(requestLineLimit)
{
}

LoopbackRedirectListener::~LoopbackRedirectListener()
{
    Close();
}

bool LoopbackRedirectListener::Listen()
{
    // The IPv4 port is chosen by the system; ::1 must then take the same one. Another program
    // may hold that port on ::1, so try a few ports before going on with IPv4 alone.
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto v4 = std::make_unique<QTcpServer>();
        if (!v4->listen(QHostAddress::LocalHost, 0))
            return false;
        const quint16 port = v4->serverPort();
        auto v6 = std::make_unique<QTcpServer>();
        const bool v6Listening = v6->listen(QHostAddress::LocalHostIPv6, port);
        if (!v6Listening && v6->serverError() == QAbstractSocket::AddressInUseError)
            continue;
        m_servers.clear();
        m_port = port;
        m_servers.push_back(std::move(v4));
        if (v6Listening)
            m_servers.push_back(std::move(v6));
        for (auto &server : m_servers) {
            server->setMaxPendingConnections(MaxPendingConnections);
            QTcpServer *raw = server.get();
            connect(raw, &QTcpServer::newConnection, this, [this, raw] { Accept(raw); });
        }
        return true;
    }
    return false;
}

QUrl LoopbackRedirectListener::RedirectUri() const
{
    return QUrl(QStringLiteral("http://localhost:%1").arg(m_port));
}

bool LoopbackRedirectListener::IsListening() const
{
    for (const auto &server : m_servers) {
        if (server->isListening())
            return true;
    }
    return false;
}

void LoopbackRedirectListener::Close()
{
    for (auto &server : m_servers)
        server->close();
    m_servers.clear();
    for (auto &socket : m_pending) {
        if (socket) {
            socket->abort();
            socket->deleteLater();
        }
    }
    m_pending.clear();
}

void LoopbackRedirectListener::Accept(QTcpServer *server)
{
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        MakeRoom();
        // Sockets outlive the listener by a moment so that an answer written just before the
        // listener closes still reaches the browser; they delete themselves.
        socket->setParent(nullptr);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        m_pending.emplace_back(socket);
        m_open.emplace_back(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        // Every path through Read answers once a line is complete, so a socket still pending
        // at the limit has not sent one.
        QPointer<LoopbackRedirectListener> self(this);
        QTimer::singleShot(m_requestLineLimit, socket, [self, socket] {
            if (self && std::find(self->m_pending.begin(), self->m_pending.end(), socket) != self->m_pending.end())
                self->Drop(socket);
        });
    }
}

void LoopbackRedirectListener::Drop(QTcpSocket *socket)
{
    std::erase_if(m_pending, [socket](const QPointer<QTcpSocket> &p) { return p == socket || !p; });
    std::erase_if(m_open, [socket](const QPointer<QTcpSocket> &p) { return p == socket || !p; });
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

void LoopbackRedirectListener::MakeRoom()
{
    std::erase_if(m_open,
                  [](const QPointer<QTcpSocket> &p) { return !p || p->state() == QAbstractSocket::UnconnectedState; });
    while (m_open.size() >= static_cast<std::size_t>(MaxOpenConnections)) {
        // An answered socket only waits for its reader to take a page; drop those first.
        auto victim = std::find_if(m_open.begin(), m_open.end(), [this](const QPointer<QTcpSocket> &p) {
            return std::find(m_pending.begin(), m_pending.end(), p) == m_pending.end();
        });
        if (victim == m_open.end())
            victim = m_open.begin();
        Drop(victim->data());
    }
}

void LoopbackRedirectListener::Read(QTcpSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MaxRequestLine)
            Answer(socket, 414, "URI Too Long", QStringLiteral("This is not a Tarnwick sign-in answer."));
        return;
    }
    const QByteArray line = socket->readLine(MaxRequestLine).trimmed();
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || parts[0] != "GET" || !parts[2].startsWith("HTTP/1.")) {
        Answer(socket, 400, "Bad Request", QStringLiteral("This is not a Tarnwick sign-in answer."));
        return;
    }
    // The query is form-encoded: a "+" stands for a space (an encoded plus is "%2B").
    QByteArray requestTarget = parts[1];
    if (const qsizetype question = requestTarget.indexOf('?'); question >= 0)
        requestTarget = requestTarget.left(question + 1) + requestTarget.mid(question + 1).replace('+', "%20");
    const QUrl target(QStringLiteral("http://localhost") + QString::fromLatin1(requestTarget), QUrl::StrictMode);
    if (!parts[1].startsWith('/') || !target.isValid() || target.path() != QLatin1String("/")) {
        Answer(socket, 404, "Not Found", QStringLiteral("Nothing here."));
        return;
    }
    const QUrlQuery query(target);
    const QByteArray state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toUtf8();
    if (m_result || !SameText(state, m_expectedState)) {
        Answer(socket, 400, "Bad Request",
               QStringLiteral("This sign-in answer does not belong to the sign-in Tarnwick is waiting for."));
        return;
    }
    Result result;
    result.Code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    result.Error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    result.ErrorDescription = query.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
    if (result.Code.isEmpty() && result.Error.isEmpty()) {
        Answer(socket, 400, "Bad Request", QStringLiteral("This sign-in answer holds neither a code nor an error."));
        return;
    }
    // Answered before the code is redeemed, so the page promises nothing more than that
    // Tarnwick has the answer; Tarnwick itself shows how the sign-in ended.
    Answer(
        socket, 200, "OK",
        result.Error.isEmpty()
            ? QStringLiteral("Tarnwick has received your sign-in. You can close this window and go back to Tarnwick.")
            : QStringLiteral("The sign-in did not finish. You can close this window; Tarnwick shows what happened."));
    m_result = std::move(result);
    Close();
    m_done.Set();
}

void LoopbackRedirectListener::Answer(QTcpSocket *socket, int status, const QByteArray &reason, const QString &message)
{
    std::erase_if(m_pending, [socket](const QPointer<QTcpSocket> &p) { return p == socket || !p; });
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    const QByteArray body = Page(message);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                      "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close"
                      "\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n";
    socket->write(head + body);
    socket->disconnectFromHost();
    QTimer::singleShot(LingerMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

QCoro::Task<LoopbackRedirectListener::Result> LoopbackRedirectListener::WaitAsync(std::stop_token stop)
{
    if (stop.stop_requested()) {
        Close();
        throw OperationCanceled();
    }
    QPointer<LoopbackRedirectListener> self(this);
    // Close the port the moment the user cancels, not on the next turn of the event loop.
    std::stop_callback closeNow(stop, [self] {
        if (self && QThread::currentThread() == self->thread()) {
            self->Close();
            return;
        }
        Async::Post([self] {
            if (self)
                self->Close();
        });
    });
    try {
        co_await m_done.WaitAsync(stop);
    } catch (const OperationCanceled &) {
        if (self)
            self->Close();
        throw;
    }
    if (!self || !m_result)
        throw OperationCanceled();
    co_return Result(*m_result);
}

} // namespace Tarnwick::Core::Identity
