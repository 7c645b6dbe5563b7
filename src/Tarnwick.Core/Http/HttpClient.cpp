#include "HttpClient.h"

#include "HttpErrors.h"
#include "Tarnwick.Core/Async/EventLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <coroutine>
#include <functional>
#include <map>
#include <optional>

namespace Tarnwick::Core::Http {

namespace {

class NoCookies final : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// Resumes through the event loop when the reply finishes or disappears.
class ReplyFinished
{
public:
    explicit ReplyFinished(QNetworkReply *reply) : m_reply(reply) {}

    bool await_ready() const { return !m_reply || m_reply->isFinished(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        auto resumed = std::make_shared<bool>(false);
        auto resume = [handle, resumed] {
            if (*resumed)
                return;
            *resumed = true;
            Async::PostResume(handle);
        };
        QObject::connect(m_reply, &QNetworkReply::finished, m_reply, resume);
        QObject::connect(m_reply, &QObject::destroyed, QCoreApplication::instance(), resume);
    }

    void await_resume() const {}

private:
    QPointer<QNetworkReply> m_reply;
};

bool IsRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Headers that carry a credential and must not follow a redirect to another origin.
bool IsCredentialHeader(const QByteArray &name)
{
    static const char *const names[] = {"authorization", "proxy-authorization", "cookie",
                                        "api-key",       "x-api-key",           "x-ms-authorization-auxiliary"};
    for (const char *n : names) {
        if (name.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void Configure(QNetworkAccessManager &manager)
{
    manager.setCookieJar(new NoCookies(&manager));
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager.setStrictTransportSecurityEnabled(false);
}

QNetworkReply *Start(QNetworkAccessManager &manager, const HttpRequest &request,
                     const std::optional<QSslConfiguration> &tls)
{
    QNetworkRequest qrequest(request.url);
    qrequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    qrequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qrequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto &[name, value] : request.headers)
        qrequest.setRawHeader(name, value);
    if (tls)
        qrequest.setSslConfiguration(*tls);

    return request.body.isEmpty() && (request.method == "GET" || request.method == "HEAD")
               ? manager.sendCustomRequest(qrequest, request.method)
               : manager.sendCustomRequest(qrequest, request.method, request.body);
}

// A status line arrived but the exchange broke later (a body cut short, a reset): the answer is
// incomplete and must not pass for a whole one. Qt reports plain HTTP error statuses with
// content, protocol-operation or server error codes instead.
bool IsBroken(const QNetworkReply &reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied &&
            error != QNetworkReply::ProxyAuthenticationRequiredError) ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

HttpTimeoutException TimedOut(const QUrl &url, std::chrono::milliseconds timeout)
{
    return HttpTimeoutException(QStringLiteral("The request to %1 did not finish within %2 seconds.")
                                    .arg(url.host())
                                    .arg(timeout.count() / 1000.0));
}

// Resumes through the event loop when the reply has news: headers, bytes, its end, or its
// disappearance. Connections last only while the coroutine waits.
class ReplyActivity
{
public:
    explicit ReplyActivity(QNetworkReply *reply) : m_reply(reply) {}

    bool await_ready() const { return !m_reply || m_reply->isFinished() || m_reply->bytesAvailable() > 0; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        auto resumed = std::make_shared<bool>(false);
        auto resume = [handle, resumed] {
            if (*resumed)
                return;
            *resumed = true;
            Async::PostResume(handle);
        };
        m_connections->append(QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, resume));
        m_connections->append(QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, resume));
        m_connections->append(QObject::connect(m_reply, &QNetworkReply::finished, m_reply, resume));
        m_connections->append(QObject::connect(m_reply, &QObject::destroyed, QCoreApplication::instance(), resume));
    }

    void await_resume() const
    {
        for (const QMetaObject::Connection &connection : std::as_const(*m_connections))
            QObject::disconnect(connection);
        m_connections->clear();
    }

private:
    QPointer<QNetworkReply> m_reply;
    std::shared_ptr<QList<QMetaObject::Connection>> m_connections = std::make_shared<QList<QMetaObject::Connection>>();
};

struct StreamFlags
{
    bool canceled = false;
    bool timedOut = false;
};

// Aborts the reply on the next turn when the token asks: aborting emits signals, which must not
// run inside request_stop().
class AbortOnStop
{
public:
    AbortOnStop(std::stop_token stop, QPointer<QNetworkReply> reply, std::shared_ptr<StreamFlags> flags)
        : m_callback(std::move(stop), [reply, flags] {
              flags->canceled = true;
              Async::Post([reply] {
                  if (reply)
                      reply->abort();
              });
          })
    {
    }

private:
    std::stop_callback<std::function<void()>> m_callback;
};

class ReplyBodyStream final : public IHttpBodyStream
{
public:
    ReplyBodyStream(std::unique_ptr<QNetworkAccessManager> manager, QNetworkReply *reply,
                    std::shared_ptr<StreamFlags> flags, QUrl url, std::chrono::milliseconds timeout)
        : m_manager(std::move(manager)), m_reply(reply), m_flags(std::move(flags)), m_url(std::move(url)),
          m_timeout(timeout)
    {
    }

    ~ReplyBodyStream() override
    {
        if (m_reply) {
            QObject::disconnect(m_reply, nullptr, nullptr, nullptr);
            if (!m_reply->isFinished())
                m_reply->abort();
        }
        // Going with its manager closes the connection: an aborted reply alone may leave it open,
        // and the server writing on.
        m_manager.release()->deleteLater();
    }

    QCoro::Task<std::optional<QByteArray>> ReadAsync(std::stop_token stop) override
    {
        for (;;) {
            if (m_flags->canceled || stop.stop_requested() || !m_reply)
                throw OperationCanceled();
            if (m_flags->timedOut)
                throw TimedOut(m_url, m_timeout);
            if (m_reply->bytesAvailable() > 0)
                co_return m_reply->readAll();
            if (m_reply->isFinished()) {
                if (IsBroken(*m_reply))
                    throw HttpRequestException(m_reply->errorString());
                co_return std::nullopt;
            }
            AbortOnStop onStop(stop, m_reply, m_flags);
            ReplyActivity activity(m_reply.data());
            co_await activity;
        }
    }

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    std::shared_ptr<StreamFlags> m_flags;
    QUrl m_url;
    std::chrono::milliseconds m_timeout;
};

struct Attempt
{
    std::optional<HttpResponse> headers; // a headers-only answer, taken as soon as it arrived
    bool canceled = false;
    bool timedOut = false;
    bool tooLarge = false;
    QString transportError;
};

} // namespace

HttpClient::HttpClient(HttpClientOptions options)
    : m_options(std::move(options)), m_manager(std::make_unique<QNetworkAccessManager>())
{
    if (m_options.trustedRoots) {
        m_tls = QSslConfiguration::defaultConfiguration();
        m_tls->setCaCertificates(*m_options.trustedRoots);
    }
    Configure(*m_manager);
}

HttpClient::~HttpClient()
{
    // Replies still in flight finish as aborted; their coroutines resume on the next turn and
    // touch nothing of this object.
    const auto replies = m_manager->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        reply->abort();
}

std::shared_ptr<HttpClient> SharedHttpClient(std::chrono::milliseconds timeout)
{
    // Deliberately leaked, and only ever touched on the UI thread.
    static auto *const clients = new std::map<std::chrono::milliseconds, std::shared_ptr<HttpClient>>();
    auto &client = (*clients)[timeout];
    if (!client) {
        HttpClientOptions options;
        options.timeout = timeout;
        client = std::make_shared<HttpClient>(options);
    }
    return client;
}

QCoro::Task<HttpResponse> HttpClient::SendAsync(HttpRequest request, std::stop_token stop)
{
    if (stop.stop_requested())
        throw OperationCanceled();

    // Everything the coroutine needs after a suspension is copied here: the client may be gone.
    QPointer<QNetworkAccessManager> manager = m_manager.get();
    const auto timeout = m_options.timeout;
    const auto tls = m_tls;
    QDeadlineTimer deadline(timeout.count());

    for (int redirects = 0;; ++redirects) {
        if (!manager)
            throw OperationCanceled();
        QNetworkReply *reply = Start(*manager, request, tls);
        QPointer<QNetworkReply> guard(reply);

        auto attempt = std::make_shared<Attempt>();
        QByteArray body;
        const auto limit = request.maxResponseBytes;

        QTimer timer;
        timer.setSingleShot(true);
        // A coarse timer may fire up to 5% early, cutting off an answer still within its time.
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, reply, [reply, attempt] {
            attempt->timedOut = true;
            reply->abort();
        });
        timer.start(std::max<qint64>(deadline.remainingTime(), 0));

        if (request.headersOnly) {
            QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, attempt] {
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                if (attempt->headers || !status.isValid())
                    return;
                HttpResponse answer;
                answer.status = status.toInt();
                answer.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
                for (const auto &pair : reply->rawHeaderPairs())
                    answer.headers.append(pair);
                attempt->headers = std::move(answer);
                // Dropped on the next turn, without an abort: Qt may report an aborted reply's end
                // twice. Deleting it closes its connection and resumes the wait (destroyed).
                QPointer<QNetworkReply> later(reply);
                Async::Post([later] {
                    if (later && !later->isFinished())
                        delete later.data();
                });
            });
        } else if (limit) {
            QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, attempt, limit] {
                bool ok = false;
                const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
                if (ok && declared > *limit) {
                    attempt->tooLarge = true;
                    reply->abort();
                }
            });
            QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, attempt, limit, &body] {
                body += reply->readAll();
                if (body.size() > *limit) {
                    attempt->tooLarge = true;
                    reply->abort();
                }
            });
        }

        std::optional<std::stop_callback<std::function<void()>>> onStop;
        onStop.emplace(stop, [guard, attempt] {
            attempt->canceled = true;
            // Abort on the next turn: aborting emits signals, which must not run inside request_stop().
            Async::Post([guard] {
                if (guard)
                    guard->abort();
            });
        });

        co_await ReplyFinished(reply);
        onStop.reset();
        timer.stop();

        if (!guard && !attempt->headers) // the manager went away with the client
            throw OperationCanceled();
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(guard.data(), [](QNetworkReply *r) {
            if (r)
                r->deleteLater();
        });
        if (guard)
            QObject::disconnect(reply, nullptr, nullptr, nullptr);

        if (attempt->canceled || stop.stop_requested())
            throw OperationCanceled();
        if (attempt->timedOut)
            throw TimedOut(request.url, timeout);
        if (attempt->tooLarge)
            throw HttpResponseTooLargeException(
                QStringLiteral("The answer from %1 was larger than %2 bytes.").arg(request.url.host()).arg(*limit));

        HttpResponse response;
        const QVariant statusAttribute =
            attempt->headers ? QVariant() : reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (attempt->headers) {
            response = std::move(*attempt->headers);
        } else if (!statusAttribute.isValid()) {
            // No HTTP answer at all: a transport failure.
            throw HttpRequestException(reply->errorString());
        }

        if (!attempt->headers) {
            if (IsBroken(*reply))
                throw HttpRequestException(reply->errorString());

            body += reply->readAll();
            // The last bytes can come with the end of the reply rather than through readyRead.
            if (limit && body.size() > *limit)
                throw HttpResponseTooLargeException(
                    QStringLiteral("The answer from %1 was larger than %2 bytes.").arg(request.url.host()).arg(*limit));

            response.status = statusAttribute.toInt();
            response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
            for (const auto &pair : reply->rawHeaderPairs())
                response.headers.append(pair);
            response.body = std::move(body);
        }
        if (response.reasonPhrase.isEmpty())
            response.reasonPhrase = ReasonPhrase(response.status);
        response.url = request.url;

        if (!IsRedirect(response.status) || redirects >= request.maxRedirects)
            co_return response;

        const auto location = response.Header("Location");
        if (!location)
            co_return response;
        const QUrl next = request.url.resolved(QUrl::fromEncoded(*location));
        // Never downgrade from https, and never carry credentials to another origin.
        if (!next.isValid() ||
            (request.url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https")))
            co_return response;
        if (!SameOrigin(next, request.url))
            request.headers.removeIf([](const auto &h) { return IsCredentialHeader(h.first); });
        if (response.status == 303 ||
            ((response.status == 301 || response.status == 302) && request.method == "POST")) {
            request.method = "GET";
            request.body.clear();
            RemoveHeader(request.headers, "Content-Type");
        }
        request.url = next;
    }
}

QCoro::Task<HttpStreamingResponse> HttpClient::OpenAsync(HttpRequest request, std::stop_token stop)
{
    if (stop.stop_requested())
        throw OperationCanceled();

    // A manager of its own, so that letting the body go ends the exchange on the wire too.
    auto manager = std::make_unique<QNetworkAccessManager>();
    Configure(*manager);
    const auto timeout = m_options.timeout;
    QNetworkReply *reply = Start(*manager, request, m_tls);
    QPointer<QNetworkReply> guard(reply);
    auto flags = std::make_shared<StreamFlags>();

    // Lives with the reply, so the limit runs on while the body is read.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, flags] {
        flags->timedOut = true;
        reply->abort();
    });
    timer->start(timeout);

    // Owns the reply from here, on every path.
    auto body = std::make_unique<ReplyBodyStream>(std::move(manager), reply, flags, request.url, timeout);
    while (guard && !guard->isFinished() && !guard->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        AbortOnStop onStop(stop, guard, flags);
        ReplyActivity activity(guard.data());
        co_await activity;
    }

    if (!guard || flags->canceled || stop.stop_requested())
        throw OperationCanceled();
    if (flags->timedOut)
        throw TimedOut(request.url, timeout);
    const QVariant statusAttribute = guard->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid())
        throw HttpRequestException(guard->errorString());

    HttpStreamingResponse response;
    response.status = statusAttribute.toInt();
    response.reasonPhrase = guard->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    if (response.reasonPhrase.isEmpty())
        response.reasonPhrase = ReasonPhrase(response.status);
    for (const auto &pair : guard->rawHeaderPairs())
        response.headers.append(pair);
    response.url = request.url;
    response.body = std::move(body);
    co_return response;
}

QCoro::Task<QByteArray> ReadAllAsync(IHttpBodyStream &body, std::stop_token stop)
{
    QByteArray all;
    for (;;) {
        std::optional<QByteArray> bytes = co_await body.ReadAsync(stop);
        if (!bytes)
            co_return all;
        all += *bytes;
    }
}

} // namespace Tarnwick::Core::Http
