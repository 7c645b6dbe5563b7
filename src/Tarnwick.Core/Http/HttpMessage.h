#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>

namespace Tarnwick::Core::Http {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// Case-insensitive header lookup and replacement over an ordered header list.
std::optional<QByteArray> FindHeader(const HttpHeaders &headers, QByteArrayView name);
void SetHeader(HttpHeaders &headers, const QByteArray &name, const QByteArray &value);
void RemoveHeader(HttpHeaders &headers, QByteArrayView name);

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;

    // Redirects are answered to the caller unless it asks to follow some. A followed redirect
    // never carries credentials to another origin, nor goes from https to http.
    int maxRedirects = 0;

    // Stop reading and fail once the answer's body passes this many bytes (declared or not).
    std::optional<qint64> maxResponseBytes;

    // The answer is complete once its status and headers have arrived: the body is not read
    // (the response's body stays empty) and the connection is dropped.
    bool headersOnly = false;

    std::optional<QByteArray> Header(QByteArrayView name) const { return FindHeader(headers, name); }
    void SetHeader(const QByteArray &name, const QByteArray &value) { Http::SetHeader(headers, name, value); }
};

struct HttpResponse
{
    int status = 0;
    QByteArray reasonPhrase;
    HttpHeaders headers;
    QByteArray body;
    QUrl url; // where the answer came from, after any followed redirect

    bool IsSuccess() const { return status >= 200 && status < 300; }
    std::optional<QByteArray> Header(QByteArrayView name) const { return FindHeader(headers, name); }
};

// The standard reason phrase of a status, for answers that carry none (HTTP/2).
QByteArray ReasonPhrase(int status);

// Same scheme, host (without regard to case) and effective port.
bool SameOrigin(const QUrl &a, const QUrl &b);

// An absolute https address, or plain http to this machine's loopback, where nobody on the way
// can read or change what is sent. No credential goes anywhere else.
bool IsSecureAddress(const QUrl &address);

// The sentence for a credential that was not sent to `address` because it is not secure.
QString InsecureAddressMessage(const QUrl &address);

} // namespace Tarnwick::Core::Http
