// The Compare tab over 20 vaults of 500 secrets each (every name in one vault only, so the
// comparison shows 10,000 rows), by value, through the real vault service and secrets client
// against loopback HTTPS Key Vault fakes with an injected latency, in its real view in an
// offscreen window. Reports, per run: the wall time from Compare to the first frame that shows
// the rows against the bound the read limits allow, the requests each vault served (and whether
// any name was read twice or a disabled secret read at all), the most reads a vault had in
// flight, and the longest stall of a 10 ms heartbeat on the UI thread during the run. Then the
// filter keystrokes over the 10,000 rows with their frames, and the resident memory.
//
//   CompareBenchmark [runs] [latency-ms] [vaults] [secrets-per-vault]

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/CompareViewModel.h"

#include "Tarnwick.Desktop/Views/QmlModule.h"

#include "Tarnwick.Vault/VaultService.h"

#include "fakes/FakeKeyVault.h"
#include "support/TestEnvironment.h"

#include "LoopbackHub.h"
#include "ScreenMeasures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

void qml_register_types_Tarnwick_KeyVault_Desktop();

using namespace Tarnwick;
using Tarnwick::Benchmarks::ResidentMegabytes;
using Tarnwick::Benchmarks::UntilFramed;
using Tarnwick::Testing::FakeKeyVault;

namespace {

constexpr int PageSize = 25;      // Key Vault's page of secret properties
constexpr int DisabledEvery = 25; // one secret in 25 is disabled

// The longest gap between two beats of a 10 ms timer on the UI thread.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setInterval(10);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void Start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double StopMs()
    {
        m_timer.stop();
        const qint64 now = m_clock.nsecsElapsed();
        return static_cast<double>(std::max(m_longest, now - m_last)) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

QString SecretName(int vault, int secret, int perVault)
{
    const int n = vault * perVault + secret;
    return QStringLiteral("app%1-secret-%2").arg(n % 40).arg(n);
}

struct Run
{
    double wallMs = 0;
    double stallMs = 0;
    std::size_t minRequests = 0;
    std::size_t maxRequests = 0;
    int repeats = 0;
    int disabledReads = 0;
    int minHigh = 0;
    int maxHigh = 0;
    std::size_t rows = 0;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const auto latency = std::chrono::milliseconds(argc > 2 ? std::atoi(argv[2]) : 20);
    const int vaultCount = argc > 3 ? std::max(2, std::atoi(argv[3])) : 20;
    const int perVault = argc > 4 ? std::max(1, std::atoi(argv[4])) : 500;

    // The vaults, each on its own port.
    std::vector<std::unique_ptr<FakeKeyVault>> vaults;
    std::vector<Vault::VaultInfo> infos;
    std::vector<std::set<std::string>> disabled(static_cast<std::size_t>(vaultCount));
    for (int v = 0; v < vaultCount; ++v) {
        auto vault = std::make_unique<FakeKeyVault>("vault" + std::to_string(v));
        vault->SetPageSize(PageSize);
        for (int s = 0; s < perVault; ++s) {
            const std::string name = SecretName(v, s, perVault).toStdString();
            const bool enabled = s % DisabledEvery != 0;
            vault->AddSecret(name, "value-" + std::to_string(s % 7), std::nullopt, enabled);
            if (!enabled)
                disabled[static_cast<std::size_t>(v)].insert(name);
        }
        vault->SetLatency(latency);
        Vault::VaultInfo info;
        info.Name = QString::fromStdString(vault->Name());
        info.VaultUri = vault->VaultUri();
        info.Location = QStringLiteral("westeurope");
        infos.push_back(info);
        vaults.push_back(std::move(vault));
    }

    // The hub as the application composes it, over the loopback vaults.
    Benchmarks::LoopbackHub hub;
    KeyVault::Desktop::KeyVaultServices &services = hub.services;
    KeyVault::Desktop::CompareViewModel model(services, [&infos] { return infos; });
    model.SyncChoices();
    for (auto *choice : model.Choices())
        choice->SetIsChecked(true);
    model.SetCompareValues(true); // nothing compared yet: only the switch moves

    QQmlEngine engine;
    Desktop::QmlModule::PrepareEngine(engine);
    qml_register_types_Tarnwick_KeyVault_Desktop();
    auto hosted = Benchmarks::HostView(engine, QStringLiteral("CompareView.qml"), &model);
    if (!hosted)
        return 1;
    QQuickWindow *window = hosted->window;
    const double before = ResidentMegabytes();

    const int pages = (perVault + PageSize - 1) / PageSize;
    const int enabled = perVault - (perVault + DisabledEvery - 1) / DisabledEvery;
    const int readRounds = (enabled + Vault::VaultService::ReadsPerVault - 1) / Vault::VaultService::ReadsPerVault;
    const double boundMs = double(pages + readRounds) * double(latency.count());

    std::vector<Run> results;
    Heartbeat heartbeat;
    for (int r = 0; r < runs; ++r) {
        for (auto &vault : vaults) {
            vault->ClearRequests();
            vault->ResetMaxInFlight();
        }
        Run run;
        QElapsedTimer clock;
        clock.start();
        heartbeat.Start();
        Testing::Await(model.CompareAsync(), std::chrono::minutes(2));
        run.wallMs = UntilFramed(*window, clock);
        run.stallMs = heartbeat.StopMs();
        if (model.Error()) {
            std::fprintf(stderr, "comparison failed: %s\n", qPrintable(*model.Error()));
            return 1;
        }
        run.rows = model.Rows().size();
        run.minRequests = std::numeric_limits<std::size_t>::max();
        run.minHigh = std::numeric_limits<int>::max();
        for (std::size_t v = 0; v < vaults.size(); ++v) {
            const auto requests = vaults[v]->Requests();
            // A challenged request comes again with its token; count the authorised ones.
            std::map<std::string, int> reads;
            std::size_t authorised = 0;
            for (const auto &request : requests) {
                if (!request.Header("Authorization"))
                    continue;
                ++authorised;
                const std::string prefix = "/secrets/";
                if (request.path.rfind(prefix, 0) == 0 && request.path.size() > prefix.size()) {
                    std::string name = request.path.substr(prefix.size());
                    name = name.substr(0, name.find('/'));
                    if (++reads[name] == 2)
                        ++run.repeats;
                    if (disabled[v].count(name))
                        ++run.disabledReads;
                }
            }
            run.minRequests = std::min(run.minRequests, authorised);
            run.maxRequests = std::max(run.maxRequests, authorised);
            run.minHigh = std::min(run.minHigh, vaults[v]->MaxInFlight());
            run.maxHigh = std::max(run.maxHigh, vaults[v]->MaxInFlight());
        }
        results.push_back(run);
    }
    const double loaded = ResidentMegabytes();

    // Typing "app17-secret-1" and then deleting it again, one keystroke at a time.
    const Benchmarks::Keystrokes keys = Benchmarks::TypeAndDelete(
        *window, QStringLiteral("app17-secret-1"), [&model](const QString &text) { model.SetFilter(text); });

    std::printf("Compare tab by value: %d vaults x %d secrets (1 in %d disabled), %lld ms latency, page of %d, "
                "offscreen software rendering 1280x780\n",
                vaultCount, perVault, DisabledEvery, static_cast<long long>(latency.count()), PageSize);
    std::printf("Bound per vault (vaults in parallel): %d pages + ceil(%d/4) = %d read rounds -> %.0f ms\n", pages,
                enabled, readRounds, boundMs);
    std::printf("Expected authorised requests per vault: %d pages + %d reads = %d\n", pages, enabled, pages + enabled);
    std::printf("%-4s %10s %7s %-22s %8s %9s %-14s %12s %8s\n", "run", "painted ms", "ratio",
                "requests/vault (min-max)", "repeats", "disabled", "in flight", "UI stall ms", "rows");
    std::vector<double> walls;
    for (std::size_t r = 0; r < results.size(); ++r) {
        const Run &run = results[r];
        std::printf("%-4zu %10.1f %7.3f %10zu-%-11zu %8d %9d %6d-%-7d %12.1f %8zu\n", r + 1, run.wallMs,
                    run.wallMs / boundMs, run.minRequests, run.maxRequests, run.repeats, run.disabledReads, run.minHigh,
                    run.maxHigh, run.stallMs, run.rows);
        walls.push_back(run.wallMs);
    }
    std::sort(walls.begin(), walls.end());
    const double median = walls[walls.size() / 2];
    std::printf("median painted %.1f ms, %.3f x the bound (target 1.1)\n", median, median / boundMs);

    Benchmarks::ReportTimes("filter keystroke (view model)", keys.only);
    Benchmarks::ReportTimes("filter keystroke with its frame", keys.framed);
    std::printf("%-44s %7.1f MB (before the rows %7.1f MB)\n", "resident memory with the rows on screen", loaded,
                before);
    // The view goes before its view model.
    hosted.reset();
    return 0;
}
