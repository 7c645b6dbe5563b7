#include "fakes/FakeServer.h"

#include <stdexcept>

namespace Tarnwick::Testing {

std::optional<std::string> FakeRequest::Header(const std::string &name) const
{
    const auto found = headers.find(name); // httplib's headers compare names without case
    if (found == headers.end())
        return std::nullopt;
    return found->second;
}

FakeServer::FakeServer(FakeServerOptions options) : m_options(std::move(options))
{
    if (m_options.startNow)
        Start();
}

FakeServer::~FakeServer()
{
    Stop();
}

void FakeServer::Start()
{
    {
        std::lock_guard lock(m_gate);
        if (m_started)
            return;
        m_started = true;
    }
    if (m_options.https) {
        const IssuedCertificate certificate = m_options.certificate.value_or(TestCa::Server());
        // SSLServer takes its own references on the certificate and key.
        auto server = std::make_unique<httplib::SSLServer>(certificate.Certificate(), certificate.Key());
        if (!server->is_valid())
            throw std::runtime_error("fake server: TLS set-up failed");
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<httplib::Server>();
    }

    const size_t threads = static_cast<size_t>(std::max(2, m_options.threads));
    m_server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Idle keep-alive connections hold a worker each; let them go soon.
    m_server->set_keep_alive_timeout(1);
    // Answer at once (no Nagle delay) and keep a client's connections for many requests, as a
    // real service does, so latency figures measured against a fake mean something.
    m_server->set_tcp_nodelay(true);
    m_server->set_keep_alive_max_count(1000);
    m_server->set_read_timeout(std::chrono::seconds(2));
    m_server->set_write_timeout(std::chrono::seconds(5));

    const Handler dispatch = [this](const httplib::Request &request, httplib::Response &response) {
        Dispatch(request, response);
    };
    m_server->Get(".*", dispatch);
    m_server->Post(".*", dispatch);
    m_server->Put(".*", dispatch);
    m_server->Patch(".*", dispatch);
    m_server->Delete(".*", dispatch);
    m_server->Options(".*", dispatch);

    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("fake server: no free port on 127.0.0.1");

    auto ended = std::make_shared<std::atomic<bool>>(false);
    httplib::Server *server = m_server.get();
    m_thread = std::thread([server, ended] {
        server->listen_after_bind();
        *ended = true;
    });
    // stop() does nothing to a server that has not begun listening, so Stop() could never
    // join the thread; wait here until it is running.
    while (!server->is_running() && !*ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (*ended) {
        m_thread.join();
        throw std::runtime_error("fake server: listening failed");
    }
}

void FakeServer::Stop()
{
    {
        std::lock_guard lock(m_gate);
        m_stopping = true;
    }
    // Hung and delayed handlers wake first: the server's stop joins its workers.
    m_wake.notify_all();
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString FakeServer::BaseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_options.https ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port);
}

void FakeServer::Route(const std::string &method, const std::string &pattern, Handler handler)
{
    std::lock_guard lock(m_gate);
    m_routes.push_back({method, std::regex(pattern), std::move(handler)});
}

void FakeServer::Script(const std::string &method, const std::string &path, FakeResponse response)
{
    std::lock_guard lock(m_gate);
    m_scripts[{method, path}].push_back(std::move(response));
}

void FakeServer::ClearScripts()
{
    std::lock_guard lock(m_gate);
    m_scripts.clear();
}

void FakeServer::SetLatency(std::chrono::milliseconds latency)
{
    std::lock_guard lock(m_gate);
    m_latency = latency;
}

void FakeServer::SetLatency(const std::string &method, const std::string &path, std::chrono::milliseconds latency)
{
    std::lock_guard lock(m_gate);
    m_routeLatency[{method, path}] = latency;
}

void FakeServer::ReleaseHung()
{
    {
        std::lock_guard lock(m_gate);
        ++m_releases;
    }
    m_wake.notify_all();
}

int FakeServer::HungCount() const
{
    std::lock_guard lock(m_gate);
    return m_hung;
}

std::vector<FakeRequest> FakeServer::Requests() const
{
    std::lock_guard lock(m_gate);
    return m_requests;
}

std::vector<FakeRequest> FakeServer::Requests(const std::string &method, const std::string &path) const
{
    std::lock_guard lock(m_gate);
    std::vector<FakeRequest> found;
    for (const FakeRequest &request : m_requests) {
        if (request.method == method && request.path == path)
            found.push_back(request);
    }
    return found;
}

size_t FakeServer::RequestCount() const
{
    std::lock_guard lock(m_gate);
    return m_requests.size();
}

void FakeServer::ClearRequests()
{
    std::lock_guard lock(m_gate);
    m_requests.clear();
}

void FakeServer::Apply(const FakeResponse &answer, httplib::Response &response)
{
    response.status = answer.status;
    for (const auto &[name, value] : answer.headers)
        response.set_header(name, value);
    if (answer.cutAfter) {
        const size_t sent = std::min(*answer.cutAfter, answer.body.size());
        response.set_content_provider(
            answer.body.size(), answer.contentType,
            [part = answer.body.substr(0, sent)](size_t offset, size_t, httplib::DataSink &sink) {
                // Failing the provider makes httplib close the connection.
                return offset < part.size() && sink.write(part.data() + offset, part.size() - offset);
            });
        return;
    }
    if (!answer.body.empty())
        response.set_content(answer.body, answer.contentType);
}

bool FakeServer::Sleep(std::chrono::milliseconds time)
{
    std::unique_lock lock(m_gate);
    return !m_wake.wait_for(lock, time, [this] { return m_stopping; });
}

bool FakeServer::Hang()
{
    std::unique_lock lock(m_gate);
    const unsigned release = m_releases;
    ++m_hung;
    m_wake.wait(lock, [&] { return m_stopping || m_releases != release; });
    --m_hung;
    return !m_stopping;
}

bool FakeServer::Stopping() const
{
    std::lock_guard lock(m_gate);
    return m_stopping;
}

void FakeServer::Dispatch(const httplib::Request &request, httplib::Response &response)
{
    const int inFlight = ++m_inFlight;
    for (int high = m_maxInFlight.load(); inFlight > high && !m_maxInFlight.compare_exchange_weak(high, inFlight);) {
    }
    struct Leave
    {
        std::atomic<int> &count;
        ~Leave() { --count; }
    } leave{m_inFlight};

    FakeRequest seen;
    seen.method = request.method;
    seen.path = request.path;
    if (const auto mark = request.target.find('?'); mark != std::string::npos)
        seen.query = request.target.substr(mark + 1);
    seen.headers = request.headers;
    seen.body = request.body;
    seen.at = std::chrono::steady_clock::now();

    // HEAD is answered as GET would be, as httplib itself does.
    const std::string method = request.method == "HEAD" ? std::string("GET") : request.method;
    std::optional<FakeResponse> scripted;
    Handler handler;
    std::chrono::milliseconds latency{0};
    std::size_t index = 0;
    {
        std::lock_guard lock(m_gate);
        index = m_requests.size();
        m_requests.push_back(seen);
        const auto routeLatency = m_routeLatency.find({method, request.path});
        latency = routeLatency != m_routeLatency.end() ? routeLatency->second : m_latency;
        const auto script = m_scripts.find({method, request.path});
        if (script != m_scripts.end() && !script->second.empty()) {
            scripted = std::move(script->second.front());
            script->second.pop_front();
        } else {
            for (const RouteEntry &route : m_routes) {
                // Routes see their captures in request.matches, as with httplib's own routing.
                auto &matches = const_cast<httplib::Request &>(request).matches;
                if (route.method == method && std::regex_match(request.path, matches, route.pattern)) {
                    handler = route.handler;
                    break;
                }
            }
        }
    }

    // The log may have been cleared meanwhile; then this request is no longer in it.
    struct Answered
    {
        FakeServer &server;
        std::size_t index;
        std::chrono::steady_clock::time_point at;
        ~Answered()
        {
            std::lock_guard lock(server.m_gate);
            if (index < server.m_requests.size() && server.m_requests[index].at == at)
                server.m_requests[index].answered = std::chrono::steady_clock::now();
        }
    } answered{*this, index, seen.at};

    const auto stopping = [&response] {
        response.status = 503;
        response.set_content("fake server stopping", "text/plain");
    };
    if (latency.count() > 0 && !Sleep(latency))
        return stopping();
    if (scripted) {
        if (scripted->delay.count() > 0 && !Sleep(scripted->delay))
            return stopping();
        if (scripted->hang && !Hang())
            return stopping();
        Apply(*scripted, response);
        return;
    }
    if (handler) {
        handler(request, response);
        return;
    }
    response.status = 404;
    response.set_content("no route for " + request.method + " " + request.path, "text/plain");
}

} // namespace Tarnwick::Testing
