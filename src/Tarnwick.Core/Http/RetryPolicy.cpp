#include "RetryPolicy.h"

#include "HttpErrors.h"
#include "Tarnwick.Core/Errors.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace Tarnwick::Core::Http {

namespace {

std::optional<qint64> ParseCount(const std::optional<QByteArray> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = text->trimmed().toDouble(&ok);
    if (!ok || value < 0 || !std::isfinite(value))
        return std::nullopt;
    return static_cast<qint64>(std::llround(value));
}

std::chrono::milliseconds Backoff(const RetryOptions &options, int retry)
{
    const double factor = std::ldexp(1.0, std::clamp(retry, 1, 30) - 1) * options.jitter();
    const double millis = std::min(static_cast<double>(options.delay.count()) * factor,
                                   static_cast<double>(options.maxDelay.count()));
    return std::chrono::milliseconds(static_cast<qint64>(std::llround(std::max(0.0, millis))));
}

} // namespace

RetryPolicy::RetryPolicy(std::shared_ptr<IHttpTransport> inner, RetryOptions options)
    : m_inner(std::move(inner)), m_options(std::move(options))
{
    if (!m_options.wait)
        m_options.wait = Async::RealDelay();
    if (!m_options.jitter)
        m_options.jitter = [] { return 0.8 + QRandomGenerator::global()->generateDouble() * 0.4; };
    if (!m_options.clock)
        m_options.clock = [] { return QDateTime::currentDateTimeUtc(); };
    m_options.maxRetries = std::max(0, m_options.maxRetries);
}

bool RetryPolicy::IsRetriable(int status)
{
    switch (status) {
    case 408:
    case 429:
    case 500:
    case 502:
    case 503:
    case 504:
        return true;
    default:
        return false;
    }
}

std::chrono::milliseconds RetryPolicy::ComputedDelay(int retry) const
{
    return Backoff(m_options, retry);
}

std::optional<std::chrono::milliseconds> RetryPolicy::ServerDelay(const HttpResponse &response, const QDateTime &now)
{
    for (const char *name : {"retry-after-ms", "x-ms-retry-after-ms"}) {
        if (const auto ms = ParseCount(response.Header(name)))
            return std::chrono::milliseconds(*ms);
    }
    const auto retryAfter = response.Header("Retry-After");
    if (!retryAfter)
        return std::nullopt;
    if (const auto seconds = ParseCount(retryAfter))
        return std::chrono::seconds(*seconds);
    const QDateTime at = QLocale::c().toDateTime(QString::fromLatin1(retryAfter->trimmed()),
                                                 QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!at.isValid())
        return std::nullopt;
    QDateTime utc = at;
    utc.setTimeZone(QTimeZone::utc());
    return std::chrono::milliseconds(std::max<qint64>(0, now.msecsTo(utc)));
}

QCoro::Task<HttpResponse> RetryPolicy::SendAsync(HttpRequest request, std::stop_token stop)
{
    // Copies, not members: the step may be dropped while a try is under way.
    const auto inner = m_inner;
    const RetryOptions options = m_options;

    for (int retry = 0;; ++retry) {
        std::chrono::milliseconds wait{0};
        try {
            HttpResponse response = co_await inner->SendAsync(request, stop);
            if (!IsRetriable(response.status) || retry >= options.maxRetries)
                co_return response;
            wait = ServerDelay(response, options.clock()).value_or(Backoff(options, retry + 1));
        } catch (const HttpRequestException &) {
            if (stop.stop_requested())
                throw OperationCanceled();
            if (retry >= options.maxRetries)
                throw;
            wait = Backoff(options, retry + 1);
        } catch (const HttpTimeoutException &) {
            if (stop.stop_requested())
                throw OperationCanceled();
            if (retry >= options.maxRetries)
                throw;
            wait = Backoff(options, retry + 1);
        }
        co_await options.wait(wait, stop);
    }
}

} // namespace Tarnwick::Core::Http
