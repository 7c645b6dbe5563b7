#pragma once

#include "IHttpTransport.h"
#include "Tarnwick.Core/Async/Delay.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Tarnwick::Core::Http {

// Azure's default retry behaviour: a few more tries on answers and failures that are likely to
// pass, with a jittered exponential wait in between.
struct RetryOptions
{
    int maxRetries = 3;
    std::chrono::milliseconds delay = std::chrono::milliseconds(800);
    std::chrono::milliseconds maxDelay = std::chrono::seconds(60);

    // The waits between tries (real waits by default; tests pass an instant one).
    Async::DelayFunction wait;
    // The factor the computed wait is multiplied by, drawn from [0.8, 1.2) by default, so that
    // many clients that failed together do not come back together.
    std::function<double()> jitter;
    // The current time, for a Retry-After given as a date.
    std::function<QDateTime()> clock;
};

// A transport step that sends through `inner` and tries again on 408, 429, 500, 502, 503, 504
// and on transport failures (our time-out included, an over-long answer not). The caller's
// cancellation is never retried.
// After the last try the last answer is returned, or the last transport failure is rethrown. An
// answer that asks for a wait longer than maxDelay is returned at once.
class RetryPolicy final : public IHttpTransport
{
public:
    RetryPolicy(std::shared_ptr<IHttpTransport> inner, RetryOptions options);

    QCoro::Task<HttpResponse> SendAsync(HttpRequest request, std::stop_token stop) override;

    static bool IsRetriable(int status);
    // The wait before retry number `retry` (1 for the first retry) when the server names none.
    std::chrono::milliseconds ComputedDelay(int retry) const;
    // What the answer asks for: "retry-after-ms", "x-ms-retry-after-ms", then "Retry-After" in
    // seconds or as an HTTP date. None when absent or unreadable; a year at most.
    static std::optional<std::chrono::milliseconds> ServerDelay(const HttpResponse &response, const QDateTime &now);

private:
    std::shared_ptr<IHttpTransport> m_inner;
    RetryOptions m_options;
};

} // namespace Tarnwick::Core::Http
