#pragma once

#include "fakes/TestCa.h"

#include <QString>
#include <QUrl>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Tarnwick::Testing {

using FakeHeaders = std::vector<std::pair<std::string, std::string>>;

// A canned answer. `hang` holds the request until ReleaseHung() or the server stops, then
// answers with the rest of this (a stopping server's answer usually never arrives).
struct FakeResponse
{
    FakeResponse(int status = 200, std::string body = {}, FakeHeaders headers = {},
                 std::string contentType = "application/json")
        : status(status), body(std::move(body)), headers(std::move(headers)), contentType(std::move(contentType))
    {
    }

    int status;
    std::string body;
    FakeHeaders headers;
    std::string contentType;
    std::chrono::milliseconds delay{0};
    bool hang = false;
    // Declare the whole body, send only this many bytes of it, then drop the connection.
    std::optional<size_t> cutAfter;

    FakeResponse &Delayed(std::chrono::milliseconds time)
    {
        delay = time;
        return *this;
    }
    FakeResponse &Hanging()
    {
        hang = true;
        return *this;
    }

    static FakeResponse Hang() { return FakeResponse().Hanging(); }
    static FakeResponse Json(int status, const nlohmann::json &body, FakeHeaders headers = {})
    {
        return FakeResponse(status, body.dump(), std::move(headers));
    }
    // A transport failure after the status line: a body cut short by a dropped connection.
    static FakeResponse Cut(int status = 200, size_t declared = 1000, size_t sent = 10)
    {
        FakeResponse answer(status, std::string(declared, 'x'));
        answer.cutAfter = sent;
        return answer;
    }
    static FakeResponse Redirect(int status, const std::string &location)
    {
        return FakeResponse(status, {}, {{"Location", location}});
    }
};

// One request as the fake saw it.
struct FakeRequest
{
    std::string method;
    std::string path;
    std::string query; // as sent, without "?"
    httplib::Headers headers;
    std::string body;
    std::chrono::steady_clock::time_point at;
    // When the answer was ready to be written (after the latency and the handler).
    std::optional<std::chrono::steady_clock::time_point> answered;

    std::optional<std::string> Header(const std::string &name) const;
};

struct FakeServerOptions
{
    bool https = true;
    // The certificate served; by default the test authority's one for localhost and 127.0.0.1.
    std::optional<IssuedCertificate> certificate;
    // Worker threads: every hung request holds one until released.
    int threads = 16;
    bool startNow = true;

    // (Designated initialisers trip -Wmissing-field-initializers under g++.)
    static FakeServerOptions Plain()
    {
        FakeServerOptions options;
        options.https = false;
        return options;
    }
    static FakeServerOptions Serving(std::optional<IssuedCertificate> certificate)
    {
        FakeServerOptions options;
        options.certificate = std::move(certificate);
        return options;
    }
    static FakeServerOptions Deferred()
    {
        FakeServerOptions options;
        options.startNow = false;
        return options;
    }
};

// A loopback HTTP(S) service on 127.0.0.1 and an ephemeral port, served on its own thread, for
// tests to stand in for the outside services. Every request is logged, then delayed by the
// latency set for it, then answered by the next scripted answer queued for its method and path,
// else by the first route whose pattern matches, else 404. Subclasses add their routes in their
// constructor (with startNow false in the options, then Start()) or at any time after. A
// subclass whose handlers use its own members calls Stop() first thing in its destructor, so no
// handler still runs while those members go.
class FakeServer
{
public:
    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;

    explicit FakeServer(FakeServerOptions options = {});
    virtual ~FakeServer();
    FakeServer(const FakeServer &) = delete;
    FakeServer &operator=(const FakeServer &) = delete;

    void Start();
    // Releases every hung or delayed request and joins the thread. Idempotent. A connection left
    // idle by a client that is still alive holds it up to a second (httplib's keep-alive wait),
    // so let clients go before their fakes where a test cares.
    void Stop();

    int Port() const { return m_port; }
    // "https://127.0.0.1:PORT" (or http), no trailing slash.
    QString BaseUrl() const;
    QUrl Url(const QString &pathAndQuery) const { return QUrl(BaseUrl() + pathAndQuery); }

    // `pattern` is a regular expression over the whole path (httplib's style: "/secrets/([^/]+)").
    // The handler runs on a worker thread; matches are in request.matches.
    void Route(const std::string &method, const std::string &pattern, Handler handler);

    // Queues answers for method + exact path, used one per request before any route.
    void Script(const std::string &method, const std::string &path, FakeResponse response);
    void ClearScripts();

    void SetLatency(std::chrono::milliseconds latency);
    void SetLatency(const std::string &method, const std::string &path, std::chrono::milliseconds latency);

    void ReleaseHung();
    int HungCount() const;

    std::vector<FakeRequest> Requests() const;
    std::vector<FakeRequest> Requests(const std::string &method, const std::string &path) const;
    size_t RequestCount() const;
    void ClearRequests();

    int InFlight() const { return m_inFlight.load(); }
    int MaxInFlight() const { return m_maxInFlight.load(); }
    void ResetMaxInFlight() { m_maxInFlight = m_inFlight.load(); }

    // Writes a canned answer into an httplib response (for route handlers that answer like a script).
    static void Apply(const FakeResponse &answer, httplib::Response &response);

protected:
    // Sleeps for the time given, waking early when the server stops. False when stopping.
    bool Sleep(std::chrono::milliseconds time);
    // Holds the calling worker until ReleaseHung() or Stop(). False when stopping.
    bool Hang();
    bool Stopping() const;

private:
    struct RouteEntry
    {
        std::string method;
        std::regex pattern;
        Handler handler;
    };

    void Dispatch(const httplib::Request &request, httplib::Response &response);

    FakeServerOptions m_options;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_gate;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_started = false;
    unsigned m_releases = 0; // bumped by ReleaseHung
    int m_hung = 0;
    std::vector<RouteEntry> m_routes;
    std::map<std::pair<std::string, std::string>, std::deque<FakeResponse>> m_scripts;
    std::chrono::milliseconds m_latency{0};
    std::map<std::pair<std::string, std::string>, std::chrono::milliseconds> m_routeLatency;
    std::vector<FakeRequest> m_requests;

    std::atomic<int> m_inFlight{0};
    std::atomic<int> m_maxInFlight{0};
};

} // namespace Tarnwick::Testing
