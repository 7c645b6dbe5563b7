#include "DiagnosticHttp.h"

#include "HttpErrors.h"
#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"

#include <cmath>

namespace Tarnwick::Core::Http {

namespace {

QString Milliseconds(std::chrono::nanoseconds elapsed)
{
    return QString::number(std::llround(std::chrono::duration<double, std::milli>(elapsed).count()));
}

class LoggedBody final : public IHttpBodyStream
{
public:
    LoggedBody(std::unique_ptr<IHttpBodyStream> inner, QByteArray method, QUrl address, int status,
               std::chrono::steady_clock::time_point started)
        : m_inner(std::move(inner)), m_method(std::move(method)), m_address(std::move(address)), m_status(status),
          m_started(started)
    {
    }

    ~LoggedBody() override
    {
        if (!m_logged)
            DiagnosticHttp::Write(m_method, m_address, m_status, std::chrono::steady_clock::now() - m_started);
    }

    QCoro::Task<std::optional<QByteArray>> ReadAsync(std::stop_token stop) override
    {
        if (m_logged)
            co_return std::nullopt;
        try {
            std::optional<QByteArray> bytes = co_await m_inner->ReadAsync(stop);
            if (!bytes) {
                m_logged = true;
                DiagnosticHttp::Write(m_method, m_address, m_status, std::chrono::steady_clock::now() - m_started);
            }
            co_return bytes;
        } catch (const HttpRequestException &e) {
            m_logged = true;
            DiagnosticHttp::Failed(m_method, m_address, std::chrono::steady_clock::now() - m_started, e);
            throw;
        } catch (const HttpTimeoutException &e) {
            m_logged = true;
            DiagnosticHttp::Failed(m_method, m_address, std::chrono::steady_clock::now() - m_started, e);
            throw;
        } catch (const OperationCanceled &) {
            m_logged = true;
            throw;
        }
    }

private:
    std::unique_ptr<IHttpBodyStream> m_inner;
    QByteArray m_method;
    QUrl m_address;
    int m_status;
    std::chrono::steady_clock::time_point m_started;
    bool m_logged = false;
};

} // namespace

QCoro::Task<HttpStreamingResponse> DiagnosticHttp::OpenAsync(IHttpStreamTransport &client, HttpRequest request,
                                                             std::stop_token stop)
{
    const auto started = std::chrono::steady_clock::now();
    const QByteArray method = request.method;
    const QUrl address = request.url;
    try {
        HttpStreamingResponse response = co_await client.OpenAsync(std::move(request), stop);
        response.body =
            std::make_unique<LoggedBody>(std::move(response.body), method, address, response.status, started);
        co_return response;
    } catch (const HttpRequestException &e) {
        Failed(method, address, std::chrono::steady_clock::now() - started, e);
        throw;
    } catch (const HttpTimeoutException &e) {
        Failed(method, address, std::chrono::steady_clock::now() - started, e);
        throw;
    }
}

QCoro::Task<HttpResponse> DiagnosticHttp::SendAsync(IHttpTransport &client, HttpRequest request, std::stop_token stop)
{
    const auto started = std::chrono::steady_clock::now();
    const QByteArray method = request.method;
    const QUrl address = request.url;
    try {
        HttpResponse response = co_await client.SendAsync(std::move(request), stop);
        Write(method, address, response.status, std::chrono::steady_clock::now() - started);
        co_return response;
    } catch (const HttpRequestException &e) {
        Failed(method, address, std::chrono::steady_clock::now() - started, e);
        throw;
    } catch (const HttpTimeoutException &e) {
        Failed(method, address, std::chrono::steady_clock::now() - started, e);
        throw;
    }
}

void DiagnosticHttp::Write(const QByteArray &method, const QUrl &address, int status, std::chrono::nanoseconds elapsed)
{
    if (!DiagnosticLog::IsOn())
        return;
    DiagnosticLog::Write(QStringLiteral("Azure"), QString::fromLatin1(method) + QLatin1Char(' ') + Where(address) +
                                                      QLatin1Char(' ') + QString::number(status) +
                                                      QStringLiteral(" in ") + Milliseconds(elapsed) +
                                                      QStringLiteral(" ms"));
}

void DiagnosticHttp::Failed(const QByteArray &method, const QUrl &address, std::chrono::nanoseconds elapsed,
                            const std::exception &failure)
{
    DiagnosticLog::Error(QStringLiteral("Azure"),
                         QString::fromLatin1(method) + QLatin1Char(' ') + Where(address) + QStringLiteral(" after ") +
                             Milliseconds(elapsed) + QStringLiteral(" ms"),
                         failure);
}

QString DiagnosticHttp::Where(const QUrl &address)
{
    if (address.isRelative()) {
        const QString text = address.toString(QUrl::FullyEncoded);
        const auto q = text.indexOf(QLatin1Char('?'));
        return q < 0 ? text : text.left(q);
    }
    const QString path = address.path(QUrl::FullyEncoded);
    return address.host() + (path.isEmpty() ? QStringLiteral("/") : path);
}

} // namespace Tarnwick::Core::Http
