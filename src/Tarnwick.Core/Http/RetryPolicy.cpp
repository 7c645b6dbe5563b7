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

// Any wait a server names beyond this is as good as for ever; holding it here keeps the sums
// below within range.
constexpr qint64 LongestServerWaitMs = qint64(366) * 24 * 3600 * 1000;

// A non-negative decimal number ("7", "1.5") of `unitMs` milliseconds, in checked arithmetic
// that saturates at LongestServerWaitMs. None for anything else: a sign, an exponent, "inf".
std::optional<qint64> ParseWait(const std::optional<QByteArray> &header, qint64 unitMs)
{
    if (!header)
        return std::nullopt;
    const QByteArray text = header->trimmed();
    qsizetype at = 0;
    qint64 whole = 0;
    bool saturated = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        if (whole > (LongestServerWaitMs - (text[at] - '0')) / 10)
            saturated = true;
        else
            whole = whole * 10 + (text[at] - '0');
    }
    if (at == 0)
        return std::nullopt;
    qint64 thousandths = 0; // of the unit
    if (at < text.size() && text[at] == '.') {
        const qsizetype digitsFrom = ++at;
        qint64 scale = 100;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10)
            thousandths += (text[at] - '0') * scale;
        if (at == digitsFrom)
            return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    if (saturated || whole > LongestServerWaitMs / unitMs)
        return LongestServerWaitMs;
    return std::min(LongestServerWaitMs, whole * unitMs + (thousandths * unitMs + 500) / 1000);
}

std::chrono::milliseconds Backoff(const RetryOptions &options, int retry)
{
    const double factor = std::ldexp(1.0, std::clamp(retry, 1, 30) - 1) * options.jitter();
    const double millis =
        std::min(static_cast<double>(options.delay.count()) * factor, static_cast<double>(options.maxDelay.count()));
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
    case 504: return true;
    default: return false;
    }
}

std::chrono::milliseconds RetryPolicy::ComputedDelay(int retry) const
{
    return Backoff(m_options, retry);
}

std::optional<std::chrono::milliseconds> RetryPolicy::ServerDelay(const HttpResponse &response, const QDateTime &now)
{
    for (const char *name : {"retry-after-ms", "x-ms-retry-after-ms"}) {
        if (const auto ms = ParseWait(response.Header(name), 1))
            return std::chrono::milliseconds(*ms);
    }
    const auto retryAfter = response.Header("Retry-After");
    if (!retryAfter)
        return std::nullopt;
    if (const auto ms = ParseWait(retryAfter, 1000))
        return std::chrono::milliseconds(*ms);
    const QDateTime at = QLocale::c().toDateTime(QString::fromLatin1(retryAfter->trimmed()),
                                                 QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!at.isValid())
        return std::nullopt;
    QDateTime utc = at;
    utc.setTimeZone(QTimeZone::utc());
    return std::chrono::milliseconds(std::clamp<qint64>(now.msecsTo(utc), 0, LongestServerWaitMs));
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
            const auto asked = ServerDelay(response, options.clock());
            // A server that asks for more than we would ever wait is answered with its own
            // refusal now, not after a wait the caller did not agree to.
            if (asked && *asked > options.maxDelay)
                co_return response;
            wait = asked.value_or(Backoff(options, retry + 1));
        } catch (const HttpResponseTooLargeException &) {
            throw; // the same answer would be as large again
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
