#pragma once

#include "HttpStream.h"
#include "IHttpTransport.h"

#include <QString>

#include <chrono>
#include <exception>
#include <memory>

namespace Tarnwick::Core::Http {

// Sends requests and writes one "Azure" line for each into the diagnostics log: method, host
// and path (never the query, a header or a body), status and whole milliseconds.
class DiagnosticHttp
{
public:
    // Sends on the client, reads the whole answer, logs it and returns it whatever its status.
    // A transport failure or our time-out is logged and passed on unchanged; the caller's
    // cancellation passes on without a line.
    static QCoro::Task<HttpResponse> SendAsync(IHttpTransport &client, HttpRequest request, std::stop_token stop);

    // Sends on the client and answers as soon as the headers arrive; the line is written when the
    // body ends, fails or is let go before its end (with the status and the time until then). A
    // failure before the headers is logged as SendAsync logs it; a cancellation writes nothing.
    static QCoro::Task<HttpStreamingResponse> OpenAsync(IHttpStreamTransport &client, HttpRequest request,
                                                        std::stop_token stop);

    static void Write(const QByteArray &method, const QUrl &address, int status, std::chrono::nanoseconds elapsed);
    static void Failed(const QByteArray &method, const QUrl &address, std::chrono::nanoseconds elapsed,
                       const std::exception &failure);

    // Host and path of an absolute address; a relative one up to its first "?".
    static QString Where(const QUrl &address);
};

// A transport that logs every request it passes on: the step of a request pipeline that sits
// closest to the wire, so each retried attempt gets its own line.
class LoggingTransport final : public IHttpTransport
{
public:
    // Keeps the wire alive as long as the chain holds this step.
    explicit LoggingTransport(std::shared_ptr<IHttpTransport> inner) : m_inner(std::move(inner)) {}
    // Over a wire that the caller keeps alive.
    explicit LoggingTransport(IHttpTransport &inner) : m_inner(std::shared_ptr<IHttpTransport>(), &inner) {}

    QCoro::Task<HttpResponse> SendAsync(HttpRequest request, std::stop_token stop) override
    {
        return DiagnosticHttp::SendAsync(*m_inner, std::move(request), std::move(stop));
    }

private:
    std::shared_ptr<IHttpTransport> m_inner;
};

} // namespace Tarnwick::Core::Http
