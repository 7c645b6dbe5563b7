#pragma once

#include "Tarnwick.Core/Async/CompletionEvent.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace Tarnwick::Core::Identity {

// Where the browser lands after the sign-in page: http://localhost:<port>/ on both loopback
// addresses (browsers resolve "localhost" to either). It answers only a GET of "/" whose `state`
// matches this sign-in's; anything else gets a small error page and the wait goes on, so a stray
// or forged request cannot end the sign-in. Any local program can connect, so connections are
// few and short-lived: one that sends no complete request line in time is dropped, and past a
// cap the oldest connection makes room for the newest (the browser sends its request at once).
class LoopbackRedirectListener final : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        QString Code;
        QString Error;
        QString ErrorDescription;
    };

    static constexpr int MaxOpenConnections = 64;

    explicit LoopbackRedirectListener(QByteArray expectedState,
                                      std::chrono::milliseconds requestLineLimit = std::chrono::seconds(5));
    ~LoopbackRedirectListener() override;

    // Listens on a free port of 127.0.0.1 and the same port of ::1 (where the system has IPv6).
    // False when no port could be had.
    bool Listen();
    quint16 Port() const { return m_port; }
    QUrl RedirectUri() const;

    // The code (or the error) the browser brought back. The token's cancellation closes the
    // listener at once and fails with OperationCanceled.
    QCoro::Task<Result> WaitAsync(std::stop_token stop);

    // Stops listening and drops every connection not yet answered.
    void Close();
    bool IsListening() const;

private:
    void Accept(QTcpServer *server);
    void Read(QTcpSocket *socket);
    void Answer(QTcpSocket *socket, int status, const QByteArray &reason, const QString &message);
    void Drop(QTcpSocket *socket);
    void MakeRoom();

    QByteArray m_expectedState;
    std::chrono::milliseconds m_requestLineLimit;
    quint16 m_port = 0;
    std::vector<std::unique_ptr<QTcpServer>> m_servers;
    // Not yet answered, oldest first.
    std::vector<QPointer<QTcpSocket>> m_pending;
    // Every connection still open, answered or not, oldest first.
    std::vector<QPointer<QTcpSocket>> m_open;
    std::optional<Result> m_result;
    Async::CompletionEvent m_done;
};

} // namespace Tarnwick::Core::Identity
