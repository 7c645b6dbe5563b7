#pragma once

#include "Tarnwick.Core/Errors.h"

namespace Tarnwick::Core::Http {

// The request could not be completed: no connection, a TLS failure, a reset, a protocol error.
class HttpRequestException : public Error
{
public:
    using Error::Error;
};

// Our total time-out for the request ran out (distinct from the caller's cancellation).
class HttpTimeoutException : public TimeoutException
{
public:
    using TimeoutException::TimeoutException;
};

// The answer's body passed the size the caller allowed; reading stopped there.
class HttpResponseTooLargeException : public HttpRequestException
{
public:
    using HttpRequestException::HttpRequestException;
};

} // namespace Tarnwick::Core::Http
