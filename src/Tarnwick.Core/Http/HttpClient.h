#pragma once

#include "HttpStream.h"
#include "IHttpTransport.h"

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace Tarnwick::Core::Http {

struct HttpClientOptions
{
    // The whole exchange, redirects and body included (Qt's own transfer time-out only
    // measures idleness).
    std::chrono::milliseconds timeout = std::chrono::seconds(100);

    // The roots that TLS trusts; none means the system's roots.
    std::optional<QList<QSslCertificate>> trustedRoots;
};

// One long-lived HTTP client over a QNetworkAccessManager of the UI thread. Keeps no cookies.
class HttpClient final : public IHttpTransport, public IHttpStreamTransport
{
public:
    explicit HttpClient(HttpClientOptions options = {});
    ~HttpClient() override;

    QCoro::Task<HttpResponse> SendAsync(HttpRequest request, std::stop_token stop) override;

    // The time-out covers the whole exchange here too: it keeps running while the body is read,
    // and the body's next read fails once it has run out. Each exchange has a connection of its
    // own, closed when its body is let go, so a stopped answer stops on the wire as well.
    QCoro::Task<HttpStreamingResponse> OpenAsync(HttpRequest request, std::stop_token stop) override;

    const HttpClientOptions &Options() const { return m_options; }

private:
    HttpClientOptions m_options;
    std::optional<QSslConfiguration> m_tls; // made once, so connections and TLS sessions are reused
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

// The process-wide client of the given time-out (the system's roots), made on the UI thread on
// first use and never torn down: its network manager must not outlive the application object.
std::shared_ptr<HttpClient> SharedHttpClient(std::chrono::milliseconds timeout = HttpClientOptions().timeout);

} // namespace Tarnwick::Core::Http
