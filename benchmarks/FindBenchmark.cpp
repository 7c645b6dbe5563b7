// Find in all vaults over 30 vaults of 500 secrets each, with an injected latency per request:
// the Find tab's search as the user starts it (FindViewModel over the real vault service and
// secrets client against loopback HTTPS Key Vault fakes, the Find view in an offscreen window).
// Reports the wall time from the start to the first frame that shows the rows against the lower
// bound (each vault's pages one after another, the vaults in parallel), the requests, and the
// longest stall of the UI thread while the search ran and its rows were made and drawn.
//
//   FindBenchmark [runs] [latency-ms] [vaults] [secrets]

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/FindViewModel.h"

#include "Tarnwick.Desktop/Views/QmlModule.h"

#include "Tarnwick.Vault/VaultService.h"

#include "fakes/FakeKeyVault.h"
#include "support/TestEnvironment.h"

#include "LoopbackHub.h"
#include "ScreenMeasures.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <memory>
#include <vector>

// The application's QML module, registered by hand as the tests do.
void qml_register_types_Tarnwick_KeyVault_Desktop();

using namespace Tarnwick;
using namespace Tarnwick::Testing;

namespace {

constexpr int PageSize = 25; // Key Vault's page of secret properties

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The longest gap between two turns of the UI thread's event loop while it runs, on the wall
// clock (which a loaded machine stretches by taking the thread off the processor) and in the
// thread's own processor time (the work it did between two turns, whatever the load).
class StallWatch
{
public:
    StallWatch()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    }
    void Start()
    {
        m_longestWall = 0;
        m_longestCpu = 0;
        m_clock.start();
        m_lastWall = 0;
        m_lastCpu = ThreadCpuMs();
        m_timer.start();
    }
    void Stop()
    {
        Tick();
        m_timer.stop();
    }
    double LongestWall() const { return m_longestWall; }
    double LongestCpu() const { return m_longestCpu; }

private:
    void Tick()
    {
        const double wall = double(m_clock.nsecsElapsed()) / 1e6;
        const double cpu = ThreadCpuMs();
        m_longestWall = std::max(m_longestWall, wall - m_lastWall);
        m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
        m_lastWall = wall;
        m_lastCpu = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_lastWall = 0;
    double m_lastCpu = 0;
    double m_longestWall = 0;
    double m_longestCpu = 0;
};

struct Run
{
    QString text;
    double wallMs = 0;
    double stallMs = 0;
    double workMs = 0;
    std::size_t requests = 0;
    std::size_t rows = 0;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const auto latency = std::chrono::milliseconds(argc > 2 ? std::atoi(argv[2]) : 20);
    const int vaultCount = argc > 3 ? std::max(1, std::atoi(argv[3])) : 30;
    const int secrets = argc > 4 ? std::max(1, std::atoi(argv[4])) : 500;

    std::vector<std::unique_ptr<FakeKeyVault>> fakes;
    std::vector<Vault::VaultInfo> listed;
    for (int v = 0; v < vaultCount; ++v) {
        auto vault = std::make_unique<FakeKeyVault>("kv-team" + std::to_string(v));
        vault->SetPageSize(PageSize);
        for (int s = 0; s < secrets; ++s)
            vault->AddSecret("App--Setting-" + std::to_string(s), "value-" + std::to_string(s));
        vault->SetLatency(latency);
        Vault::VaultInfo info;
        info.Name = QString::fromStdString(vault->Name());
        info.VaultUri = vault->VaultUri();
        info.Location = QStringLiteral("westeurope");
        listed.push_back(info);
        fakes.push_back(std::move(vault));
    }

    // The hub as the application composes it, over the loopback vaults.
    Benchmarks::LoopbackHub hub;
    KeyVault::Desktop::KeyVaultServices &services = hub.services;
    KeyVault::Desktop::FindViewModel find(
        services, [&listed] { return listed; }, [](const Vault::VaultInfo &, const QString &) {});

    QQmlEngine engine;
    Desktop::QmlModule::PrepareEngine(engine);
    qml_register_types_Tarnwick_KeyVault_Desktop();
    auto hosted = Benchmarks::HostView(engine, QStringLiteral("FindView.qml"), &find);
    if (!hosted)
        return 1;
    QQuickWindow *window = hosted->window;

    const int pages = (secrets + PageSize - 1) / PageSize;
    const double boundMs = double(pages) * double(latency.count());
    // Every name (the empty text), then one name in every vault.
    const QStringList texts = {QString(), QStringLiteral("setting-42")};
    std::vector<Run> results;
    StallWatch stalls;
    // The same watch over a second of nothing: what the machine's own load makes of a "stall".
    stalls.Start();
    {
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    stalls.Stop();
    const double idleStallMs = stalls.LongestWall();
    for (int r = 0; r < runs; ++r) {
        for (const QString &text : texts) {
            for (auto &vault : fakes)
                vault->ClearRequests();
            find.SetText(text);
            stalls.Start();
            QElapsedTimer timer;
            timer.start();
            Await(find.SearchAsync(), std::chrono::minutes(2));
            Run run;
            run.text = text.isEmpty() ? QStringLiteral("(every name)") : text;
            run.wallMs = Benchmarks::UntilFramed(*window, timer);
            stalls.Stop();
            run.stallMs = stalls.LongestWall();
            run.workMs = stalls.LongestCpu();
            for (auto &vault : fakes)
                run.requests += vault->RequestCount();
            run.rows = find.Results().size();
            if (find.Error())
                std::fprintf(stderr, "search failed: %s\n", qPrintable(*find.Error()));
            results.push_back(run);
        }
    }

    std::printf("Find in all vaults through the secrets client over loopback HTTPS, to the first frame of the rows "
                "(offscreen software rendering 1280x780): %d vaults x %d secrets, %lld ms latency, page of %d\n",
                vaultCount, secrets, static_cast<long long>(latency.count()), PageSize);
    std::printf("Lower bound (vaults in parallel): %d pages x %lld ms = %.0f ms\n", pages,
                static_cast<long long>(latency.count()), boundMs);
    std::printf("Expected requests: %d pages x %d vaults = %d (+1 challenge a vault on the first search)\n", pages,
                vaultCount, pages * vaultCount);
    std::printf("Longest UI stall over an idle second (the machine's own noise): %.1f ms\n", idleStallMs);
    std::printf("%-4s %-14s %9s %7s %9s %7s %12s %12s\n", "run", "text", "wall ms", "ratio", "requests", "rows",
                "UI stall ms", "UI work ms");
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Run &run = results[i];
        std::printf("%-4zu %-14s %9.1f %7.2f %9zu %7zu %12.1f %12.1f\n", i / std::size_t(texts.size()) + 1,
                    qPrintable(run.text), run.wallMs, run.wallMs / boundMs, run.requests, run.rows, run.stallMs,
                    run.workMs);
    }
    for (const QString &text : texts) {
        std::vector<double> walls;
        double stall = 0;
        double work = 0;
        const QString label = text.isEmpty() ? QStringLiteral("(every name)") : text;
        for (std::size_t i = std::size_t(texts.size()); i < results.size(); ++i) {
            if (results[i].text == label) {
                walls.push_back(results[i].wallMs);
                stall = std::max(stall, results[i].stallMs);
                work = std::max(work, results[i].workMs);
            }
        }
        if (walls.empty())
            continue;
        std::sort(walls.begin(), walls.end());
        std::printf("%s, runs after the first: median %.1f ms (%.2f x the bound), longest UI stall %.1f ms "
                    "(of which UI work %.1f ms)\n",
                    qPrintable(label), walls[walls.size() / 2], walls[walls.size() / 2] / boundMs, stall, work);
    }
    return 0;
}
