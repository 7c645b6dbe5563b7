#pragma once

#include "HttpMessage.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>

namespace Tarnwick::Core::Http {

// An answer's body read as it arrives.
class IHttpBodyStream
{
public:
    virtual ~IHttpBodyStream() = default;

    // The bytes that arrived since the last read, waiting for some when none have; none once the
    // body has ended. Fails with HttpRequestException (the exchange broke: a reset, a body cut
    // short), HttpTimeoutException (the time limit of the whole exchange ran out) or
    // OperationCanceled (the caller's stop, at once).
    virtual QCoro::Task<std::optional<QByteArray>> ReadAsync(std::stop_token stop) = 0;
};

// The status line and headers of an answer whose body is still arriving.
struct HttpStreamingResponse
{
    int status = 0;
    QByteArray reasonPhrase;
    HttpHeaders headers;
    QUrl url;
    std::unique_ptr<IHttpBodyStream> body;

    bool IsSuccess() const { return status >= 200 && status < 300; }
    std::optional<QByteArray> Header(QByteArrayView name) const { return FindHeader(headers, name); }
};

// Reads the rest of a body whole.
QCoro::Task<QByteArray> ReadAllAsync(IHttpBodyStream &body, std::stop_token stop);

// Sends one request and answers once the status line and headers have arrived. Never follows a
// redirect: a 3xx is an answer like any other. Fails as IHttpTransport does.
class IHttpStreamTransport
{
public:
    virtual ~IHttpStreamTransport() = default;
    virtual QCoro::Task<HttpStreamingResponse> OpenAsync(HttpRequest request, std::stop_token stop) = 0;
};

} // namespace Tarnwick::Core::Http
