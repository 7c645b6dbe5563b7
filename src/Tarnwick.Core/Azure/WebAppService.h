#pragma once

#include "AzureCloud.h"
#include "AzureRestClient.h"
#include "IResourceGraphService.h"
#include "Tarnwick.Core/Async/Delay.h"
#include "Tarnwick.Core/Http/IHttpTransport.h"
#include "Tarnwick.Core/Identity/TokenCredential.h"

#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Tarnwick::Core {

// One web or function app, or one deployment slot of it (then Name is the site's name).
struct WebAppInfo
{
    QString Name;
    std::optional<QString> SlotName; // none for the production site
    QString Kind;
    QString State;
    QString Location;
    QString ResourceGroup;
    QString SubscriptionName;
    QString DefaultHostName;
    QString ResourceId;

    // Name, or Name/SlotName for a slot.
    QString DisplayName() const;
    QString ToString() const;

    bool operator==(const WebAppInfo &) const = default;
};

// The outcome of one health wait.
struct HealthResult
{
    bool Healthy = false;                 // a probe answered with a 2xx status
    std::optional<int> StatusCode;        // the last status any probe received
    std::chrono::milliseconds Elapsed{0}; // from the start of the wait, the first delay included
    int Attempts = 0;                     // probes sent
    std::optional<QString> LastError;     // why the last probe got no answer, or why none was sent

    bool operator==(const HealthResult &) const = default;
};

// One restart: the probed address and the wait's result are none when no health check ran.
struct AppRestartReport
{
    WebAppInfo App;
    std::optional<QUrl> HealthUrl;
    std::optional<HealthResult> Health;
};

struct WebAppServiceOptions
{
    QString resourceManager = QString::fromLatin1(AzureCloud::PublicResourceManager);
    // The health wait's pauses and stopwatch, so that tests need not wait minutes.
    Async::DelayFunction delay = Async::RealDelay();
    std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
};

// Lists a tenant's web and function apps with their slots, restarts one, and waits for its
// health check to answer.
class WebAppService
{
public:
    // Missing collaborators are made over the credential: the Resource Graph service and the REST
    // client on their classes' shared HTTP clients, and the shared probe client (15 seconds).
    explicit WebAppService(std::shared_ptr<TokenCredential> credential,
                           std::shared_ptr<IResourceGraphService> graph = nullptr,
                           std::shared_ptr<AzureRestClient> rest = nullptr,
                           std::shared_ptr<Http::IHttpTransport> probe = nullptr, WebAppServiceOptions options = {});

    // Every site and slot of the tenant (none: the home tenant), ordered by name.
    QCoro::Task<std::vector<WebAppInfo>> GetWebAppsAsync(std::optional<QString> tenantId, std::stop_token stop);

    // Restarts the site, or only the slot for a slot.
    QCoro::Task<void> RestartAsync(WebAppInfo app, std::optional<QString> tenantId, std::stop_token stop);

    // The site's configured health check path; none when it has none or an empty one.
    QCoro::Task<std::optional<QString>> GetHealthCheckPathAsync(WebAppInfo app, std::optional<QString> tenantId,
                                                                std::stop_token stop);

    // Restarts the app and, unless skipped, waits for its health check path (the given one, or
    // else the configured one). A failure of the restart fails the call; anything that keeps the
    // health check from running once the restart was sent is told in the report instead.
    QCoro::Task<AppRestartReport> RestartAndCheckAsync(WebAppInfo app, std::optional<QString> healthPath,
                                                       bool skipHealth, std::chrono::milliseconds firstDelay,
                                                       std::chrono::milliseconds interval,
                                                       std::chrono::milliseconds timeout,
                                                       std::optional<QString> tenantId, std::stop_token stop);

    // Waits the first delay, then probes until a 2xx answer or until one more interval would
    // pass the time-out. Unanswered probes are data, not failures.
    QCoro::Task<HealthResult> WaitForHealthAsync(QUrl address, std::chrono::milliseconds firstDelay,
                                                 std::chrono::milliseconds interval, std::chrono::milliseconds timeout,
                                                 std::stop_token stop);

    static WebAppInfo ToWebApp(const nlohmann::json &row);

    // The Resource Graph query for every site and slot with its subscription's name.
    static QString WebAppQuery();

    // "https://", the host, "/" and the path without its leading slashes.
    static QUrl ProbeAddress(const QString &hostName, const QString &healthPath);

    struct Parts;

private:
    std::shared_ptr<const Parts> m_parts;
};

} // namespace Tarnwick::Core
