// The value comparison over 10 vaults of 200 secrets each, with an injected latency per request.
// Reports the wall time against the lower bound that the read limits allow, the requests each
// vault served, the challenges and token fetches, and the most reads a vault had in flight.
//
//   ValueDriftBenchmark [runs] [latency-ms] [vaults] [--in-process] [--trace]
//
// By default through the real secrets client against loopback HTTPS Key Vault fakes. With
// --in-process the vault service talks to an in-memory client that only waits out the latency,
// which measures the service's own scheduling without the cost of TLS on this machine.
//
// With --trace each run also says where the time beyond the latency goes: "listing" is the time
// to a vault's first read (its pages); then, over the reads (median/mean): "out" from our
// transport taking a request to the fake reading it, "fake" the fake's time beyond the latency
// until its answer was ready, "back" from then to our transport handing the answer back, "turn"
// from one answer to the next request the freed read slot makes. And the CPU each thread used
// per request: the UI thread, Qt's HTTP thread, and the fakes' threads.

#include "Tarnwick.Core/Http/HttpClient.h"
#include "Tarnwick.Vault/KeyVault/SecretClient.h"
#include "Tarnwick.Vault/VaultService.h"

#include "Tarnwick.Core/Async/Delay.h"
#include "Tarnwick.Core/Azure/IResourceGraphService.h"

#include "fakes/FakeKeyVault.h"
#include "fakes/TestCa.h"
#include "support/StubCredential.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace Tarnwick;
using namespace Tarnwick::Testing;
using namespace Tarnwick::Vault;

namespace {

constexpr int SecretsPerVault = 200;
constexpr int DisabledPerVault = 10;
constexpr int PageSize = 25; // Key Vault's page of secret properties

class NoResourceGraph final : public Core::IResourceGraphService
{
public:
    QCoro::Task<std::vector<nlohmann::json>> QueryAsync(QString, std::optional<QString>, std::stop_token) override
    {
        co_return std::vector<nlohmann::json>{};
    }
};

// A vault held in memory: the listing pages and every read wait out the latency.
struct MemoryVault
{
    std::vector<SecretProperties> listing;
    std::map<QString, QString> values;
    std::size_t requests = 0;
    int inFlight = 0;
    int highWater = 0;
};

class MemoryClient final : public ISecretClient
{
public:
    MemoryClient(QUrl uri, std::shared_ptr<MemoryVault> vault, std::chrono::milliseconds latency)
        : m_uri(std::move(uri)), m_vault(std::move(vault)), m_latency(latency)
    {
    }

    QUrl VaultUri() const override { return m_uri; }

    QCoro::Task<std::vector<SecretProperties>> GetPropertiesOfSecretsAsync(std::stop_token stop) override
    {
        auto vault = m_vault;
        const auto latency = m_latency;
        for (std::size_t page = 0; page < vault->listing.size(); page += PageSize) {
            ++vault->requests;
            co_await Core::Async::Delay(latency, stop);
        }
        co_return std::vector<SecretProperties>(vault->listing);
    }

    QCoro::Task<KeyVaultSecret> GetSecretAsync(QString name, QString, std::stop_token stop) override
    {
        auto vault = m_vault;
        const auto latency = m_latency;
        ++vault->requests;
        vault->highWater = std::max(vault->highWater, ++vault->inFlight);
        co_await Core::Async::Delay(latency, stop);
        --vault->inFlight;
        SecretProperties properties;
        properties.Name = name;
        co_return KeyVaultSecret{properties, vault->values.at(name)};
    }

    QCoro::Task<std::vector<SecretProperties>> GetPropertiesOfSecretVersionsAsync(QString, std::stop_token) override
    {
        throw std::logic_error("not used");
        co_return {};
    }
    QCoro::Task<KeyVaultSecret> SetSecretAsync(QString, QString, std::optional<QString>, std::stop_token) override
    {
        throw std::logic_error("not used");
        co_return {};
    }
    QCoro::Task<DeletedSecret> DeleteSecretAndWaitAsync(QString, std::stop_token) override
    {
        throw std::logic_error("not used");
        co_return {};
    }
    QCoro::Task<std::vector<DeletedSecret>> GetDeletedSecretsAsync(std::stop_token) override
    {
        throw std::logic_error("not used");
        co_return {};
    }
    QCoro::Task<SecretProperties> RecoverDeletedSecretAndWaitAsync(QString, std::stop_token) override
    {
        throw std::logic_error("not used");
        co_return {};
    }

private:
    QUrl m_uri;
    std::shared_ptr<MemoryVault> m_vault;
    std::chrono::milliseconds m_latency;
};

std::string ValueOf(int secret, int vault)
{
    // Most values agree across vaults; every seventh differs per vault.
    return secret % 7 == 0 ? "value-" + std::to_string(secret) + "-" + std::to_string(vault)
                           : "value-" + std::to_string(secret);
}

// What our transport saw of one request, on the UI thread's clock (the fakes share it).
struct Traced
{
    QString path;
    int port = 0;
    std::chrono::steady_clock::time_point sent;
    std::chrono::steady_clock::time_point answered;
};

class TracingTransport final : public Core::Http::IHttpTransport
{
public:
    TracingTransport(std::shared_ptr<Core::Http::IHttpTransport> wire, std::shared_ptr<std::vector<Traced>> log)
        : m_wire(std::move(wire)), m_log(std::move(log))
    {
    }

    QCoro::Task<Core::Http::HttpResponse> SendAsync(Core::Http::HttpRequest request, std::stop_token stop) override
    {
        auto log = m_log;
        Traced traced;
        traced.path = request.url.path();
        traced.port = request.url.port();
        traced.sent = std::chrono::steady_clock::now();
        auto response = co_await m_wire->SendAsync(std::move(request), std::move(stop));
        traced.answered = std::chrono::steady_clock::now();
        log->push_back(traced);
        co_return response;
    }

private:
    std::shared_ptr<Core::Http::IHttpTransport> m_wire;
    std::shared_ptr<std::vector<Traced>> m_log;
};

// CPU time (ns) of every thread of this process by name, from the scheduler's own account.
std::map<QString, double> ThreadCpu()
{
    std::map<QString, double> byName;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile stat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (!comm.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
            continue;
        QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (tid == QString::number(QCoreApplication::applicationPid()))
            name = QStringLiteral("ui");
        else if (name.startsWith(QLatin1String("QNetwork")))
            name = QStringLiteral("qt-http");
        else
            name = QStringLiteral("fakes");
        byName[name] += QString::fromLatin1(stat.readAll()).split(QLatin1Char(' ')).value(0).toDouble();
    }
    return byName;
}

// "median/mean" of the values.
QString Spread(std::vector<double> values)
{
    if (values.empty())
        return QStringLiteral("-");
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (double v : values)
        sum += v;
    return QStringLiteral("%1/%2")
        .arg(values[values.size() / 2], 0, 'f', 2)
        .arg(sum / double(values.size()), 0, 'f', 2);
}

struct Run
{
    double wallMs = 0;
    std::vector<std::size_t> requests; // per vault
    std::vector<int> highWater;        // per vault
    int challenges = 0;
    std::size_t tokenFetches = 0;
    int clientsMade = 0;
    int drifting = 0;
    QString trace;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<const char *> args;
    bool inProcess = false;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--in-process") == 0)
            inProcess = true;
        else if (std::strcmp(argv[i], "--trace") == 0)
            trace = true;
        else
            args.push_back(argv[i]);
    }
    const int runs = args.size() > 0 ? std::max(1, std::atoi(args[0])) : 5;
    const auto latency = std::chrono::milliseconds(args.size() > 1 ? std::atoi(args[1]) : 20);
    const int vaultCount = args.size() > 2 ? std::max(1, std::atoi(args[2])) : 10;

    std::vector<std::unique_ptr<FakeKeyVault>> vaults;
    std::vector<std::shared_ptr<MemoryVault>> memoryVaults;
    std::vector<VaultReference> references;
    for (int v = 0; v < vaultCount; ++v) {
        const std::string name = "vault" + std::to_string(v);
        if (inProcess) {
            auto vault = std::make_shared<MemoryVault>();
            for (int s = 0; s < SecretsPerVault; ++s) {
                SecretProperties properties;
                properties.Name = QStringLiteral("secret-%1").arg(s);
                properties.Enabled = s >= DisabledPerVault;
                vault->listing.push_back(properties);
                vault->values[properties.Name] = QString::fromStdString(ValueOf(s, v));
            }
            references.push_back(
                {QString::fromStdString(name),
                 QUrl(QStringLiteral("https://%1.vault.azure.net/").arg(QString::fromStdString(name)))});
            memoryVaults.push_back(std::move(vault));
            continue;
        }
        auto vault = std::make_unique<FakeKeyVault>(name);
        vault->SetPageSize(PageSize);
        for (int s = 0; s < SecretsPerVault; ++s)
            vault->AddSecret("secret-" + std::to_string(s), ValueOf(s, v), std::nullopt, s >= DisabledPerVault);
        vault->SetLatency(latency);
        references.push_back({QString::fromStdString(vault->Name()), vault->VaultUri()});
        vaults.push_back(std::move(vault));
    }

    const int pages = (SecretsPerVault + PageSize - 1) / PageSize;
    const int enabled = SecretsPerVault - DisabledPerVault;
    const int readRounds = (enabled + VaultService::ReadsPerVault - 1) / VaultService::ReadsPerVault;
    const double boundMs = double(pages + readRounds) * double(latency.count());

    // Each run is one operation as the application makes it: a new service over a new factory.
    // The first run starts with nothing learnt about the vaults (so it meets each vault's
    // challenge); later runs share what the first learnt, as the process-wide cache would.
    auto challenges = std::make_shared<ChallengeCache>();
    std::vector<Run> results;
    // One long-lived transport, as the application keeps one: later runs reuse its connections.
    Tarnwick::Core::Http::HttpClientOptions transportOptions;
    transportOptions.trustedRoots = TestCa::TrustedRoots();
    const auto transport = std::make_shared<Tarnwick::Core::Http::HttpClient>(transportOptions);
    for (int r = 0; r < runs; ++r) {
        for (auto &vault : vaults) {
            vault->ClearRequests();
            vault->ResetMaxInFlight();
        }
        for (auto &vault : memoryVaults) {
            vault->requests = 0;
            vault->highWater = 0;
        }
        const int challengesBefore = [&] {
            int n = 0;
            for (auto &vault : vaults)
                n += vault->ChallengeCount();
            return n;
        }();
        auto traced = std::make_shared<std::vector<Traced>>();
        auto credential = std::make_shared<StubCredential>();
        SecretClientFactory inner;
        if (inProcess) {
            inner = [&references, &memoryVaults, latency](const QUrl &uri) -> std::unique_ptr<ISecretClient> {
                for (std::size_t i = 0; i < references.size(); ++i) {
                    if (references[i].VaultUri == uri)
                        return std::make_unique<MemoryClient>(uri, memoryVaults[i], latency);
                }
                return nullptr;
            };
        } else {
            SecretClientOptions options;
            options.transport = transport;
            if (trace)
                options.transport = std::make_shared<TracingTransport>(transport, traced);
            options.disableChallengeResourceVerification = true;
            options.challengeCache = challenges;
            inner = MakeSecretClientFactory(credential, options);
        }
        auto made = std::make_shared<int>(0);
        SecretClientFactory counting = [inner, made](const QUrl &uri) {
            ++*made;
            return inner(uri);
        };
        VaultService service(counting, std::make_shared<NoResourceGraph>());

        const auto cpuBefore = ThreadCpu();
        const auto begun = std::chrono::steady_clock::now();
        QElapsedTimer timer;
        timer.start();
        const ValueDriftReport report = Await(service.GetValueDriftAsync(references, false), std::chrono::minutes(2));
        Run run;
        run.wallMs = double(timer.nsecsElapsed()) / 1e6;
        if (trace && !inProcess) {
            const auto cpuAfter = ThreadCpu();
            std::vector<double> out, late, back, turn, listing;
            std::size_t total = 0;
            // Paired by port (each vault has its own) and path; a challenged path keeps its
            // second, authorised arrival.
            for (std::size_t v = 0; v < vaults.size(); ++v) {
                std::map<std::string, FakeRequest> arrived;
                for (const auto &seen : vaults[v]->Requests())
                    arrived[seen.path] = seen;
                total += vaults[v]->RequestCount();
                std::vector<const Traced *> mine;
                for (const auto &t : *traced) {
                    if (t.path.startsWith(QStringLiteral("/secrets/")) && t.port == vaults[v]->Port())
                        mine.push_back(&t);
                }
                std::vector<std::chrono::steady_clock::time_point> starts;
                for (const Traced *t : mine) {
                    const auto found = arrived.find(t->path.toStdString());
                    if (found == arrived.end())
                        continue;
                    const auto at = found->second.at;
                    const auto ready = found->second.answered.value_or(at + latency);
                    out.push_back(std::chrono::duration<double, std::milli>(at - t->sent).count());
                    late.push_back(std::chrono::duration<double, std::milli>(ready - (at + latency)).count());
                    back.push_back(std::chrono::duration<double, std::milli>(t->answered - ready).count());
                    starts.push_back(t->sent);
                }
                std::sort(starts.begin(), starts.end());
                if (!starts.empty())
                    listing.push_back(std::chrono::duration<double, std::milli>(starts.front() - begun).count());
                std::vector<std::chrono::steady_clock::time_point> ends;
                for (const Traced *t : mine)
                    ends.push_back(t->answered);
                std::sort(ends.begin(), ends.end());
                // The k-th answer frees the slot that makes the (k+4)-th request.
                for (std::size_t k = 0; k + VaultService::ReadsPerVault < starts.size() && k < ends.size(); ++k)
                    turn.push_back(
                        std::chrono::duration<double, std::milli>(starts[k + VaultService::ReadsPerVault] - ends[k])
                            .count());
            }
            auto per = [&](const char *name) {
                const auto a = cpuAfter.find(QString::fromLatin1(name));
                const auto b = cpuBefore.find(QString::fromLatin1(name));
                const double ns = (a == cpuAfter.end() ? 0 : a->second) - (b == cpuBefore.end() ? 0 : b->second);
                return total ? ns / 1e3 / double(total) : 0.0;
            };
            run.trace = QStringLiteral("listing %7 ms; out %1, fake %8, back %2, turn %3 ms (median/mean); CPU per "
                                       "request: ui %4 us, qt-http %5 us, fakes %6 us")
                            .arg(Spread(out), Spread(back), Spread(turn))
                            .arg(per("ui"), 0, 'f', 0)
                            .arg(per("qt-http"), 0, 'f', 0)
                            .arg(per("fakes"), 0, 'f', 0)
                            .arg(Spread(listing), Spread(late));
        }
        for (auto &vault : vaults) {
            run.requests.push_back(vault->RequestCount());
            run.highWater.push_back(vault->MaxInFlight());
            run.challenges += vault->ChallengeCount();
        }
        for (auto &vault : memoryVaults) {
            run.requests.push_back(vault->requests);
            run.highWater.push_back(vault->highWater);
        }
        run.challenges -= challengesBefore;
        run.tokenFetches = credential->requests.size();
        run.clientsMade = *made;
        run.drifting = int(std::count_if(report.Rows().begin(), report.Rows().end(),
                                         [](const ValueDriftRow &row) { return row.HasDrift(); }));
        if (report.Rows().size() != std::size_t(SecretsPerVault))
            std::fprintf(stderr, "unexpected report: %zu rows\n", report.Rows().size());
        results.push_back(std::move(run));
    }

    std::printf("Value comparison %s: %d vaults x %d secrets (%d disabled), %lld ms latency, page of %d\n",
                inProcess ? "through an in-memory client" : "through the secrets client over loopback HTTPS",
                vaultCount, SecretsPerVault, DisabledPerVault, static_cast<long long>(latency.count()), PageSize);
    std::printf("Lower bound per vault (vaults in parallel): %d pages + ceil(%d/4) = %d read rounds -> %.0f ms\n",
                pages, enabled, readRounds, boundMs);
    std::printf("Expected requests per vault: %d pages + %d reads (+1 challenge when not yet learnt)\n", pages,
                enabled);
    std::printf("%-4s %10s %7s %-22s %-14s %10s %6s %8s %8s\n", "run", "wall ms", "ratio", "requests/vault (min-max)",
                "in flight max", "challenges", "tokens", "clients", "drifting");
    std::vector<double> walls;
    for (std::size_t r = 0; r < results.size(); ++r) {
        const Run &run = results[r];
        const auto [minReq, maxReq] = std::minmax_element(run.requests.begin(), run.requests.end());
        const auto [minHigh, maxHigh] = std::minmax_element(run.highWater.begin(), run.highWater.end());
        std::printf("%-4zu %10.1f %7.3f %10zu-%-11zu %6d-%-7d %10d %6zu %8d %8d\n", r + 1, run.wallMs,
                    run.wallMs / boundMs, *minReq, *maxReq, *minHigh, *maxHigh, run.challenges, run.tokenFetches,
                    run.clientsMade, run.drifting);
        walls.push_back(run.wallMs);
        if (!run.trace.isEmpty())
            std::printf("     %s\n", qPrintable(run.trace));
    }
    std::sort(walls.begin(), walls.end());
    const double median = walls[walls.size() / 2];
    std::printf("median wall %.1f ms, %.3f x the bound (target 1.1)\n", median, median / boundMs);
    return 0;
}
