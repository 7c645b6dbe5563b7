#pragma once

#include "HttpMessage.h"

#include <QCoro/QCoroTask>

#include <stop_token>

namespace Tarnwick::Core::Http {

// Sends one request and reads the whole answer. Answers every status as a response; fails with
// HttpRequestException (transport), HttpTimeoutException (our time-out) or OperationCanceled.
class IHttpTransport
{
public:
    virtual ~IHttpTransport() = default;
    virtual QCoro::Task<HttpResponse> SendAsync(HttpRequest request, std::stop_token stop) = 0;
};

} // namespace Tarnwick::Core::Http
