#include "WebAppService.h"

#include "ResourceGraphService.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Http/HttpClient.h"
#include "Tarnwick.Core/Http/HttpErrors.h"
#include "Tarnwick.Core/Text/JsonMembers.h"

namespace Tarnwick::Core {

struct WebAppService::Parts
{
    std::shared_ptr<IResourceGraphService> graph;
    std::shared_ptr<AzureRestClient> rest;
    std::shared_ptr<Http::IHttpTransport> probe;
    QString resourceManager;
    Async::DelayFunction delay;
    std::function<std::chrono::steady_clock::time_point()> clock;
};

namespace {

constexpr const char *SiteApiVersion = "api-version=2023-12-01";

// Same-host redirects (a trailing slash, a moved path) are followed this far.
constexpr int ProbeRedirects = 5;

// A Resource Manager address for a resource id. The id goes into the path as a path, so that
// nothing in it can change the host the token is sent to, and only when it cannot name another
// resource once the address is parsed ("../" segments are resolved away).
QString SiteAddress(const QString &resourceManager, const QString &resourceId, const QString &suffix)
{
    if (!AzureCloud::IsSafeResourceId(resourceId))
        throw Error(QStringLiteral("The web app's resource id is not a valid Azure resource id, so it was not sent."));
    QUrl url(resourceManager);
    QString path = url.path();
    if (!resourceId.startsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + resourceId + suffix);
    url.setQuery(QString::fromLatin1(SiteApiVersion));
    return url.toString(QUrl::FullyEncoded);
}

bool IsRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One probe. A redirect to another host is answered as the redirect itself: an app that sends
// its health path to a sign-in page is not healthy, however the sign-in page answers.
QCoro::Task<Http::HttpResponse> ProbeAsync(std::shared_ptr<Http::IHttpTransport> probe, QUrl address,
                                           std::stop_token stop)
{
    for (int hop = 0;; ++hop) {
        Http::HttpRequest request;
        request.url = address;
        // The status decides: a health page's body, however long or slow, is never read.
        request.headersOnly = true;
        Http::HttpResponse response = co_await probe->SendAsync(std::move(request), stop);
        if (!IsRedirect(response.status) || hop >= ProbeRedirects)
            co_return response;
        const auto location = response.Header("Location");
        if (!location)
            co_return response;
        const QUrl next = address.resolved(QUrl::fromEncoded(*location));
        if (!next.isValid() || !Http::SameOrigin(next, address))
            co_return response;
        address = next;
    }
}

std::chrono::milliseconds Since(const WebAppService::Parts &parts, std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(parts.clock() - start);
}

// A report for a restart whose health check could not run, saying why.
AppRestartReport NotChecked(WebAppInfo app, QString why)
{
    HealthResult health;
    health.LastError = std::move(why);
    return AppRestartReport{std::move(app), std::nullopt, std::move(health)};
}

} // namespace

QString WebAppInfo::DisplayName() const
{
    return SlotName ? Name + QLatin1Char('/') + *SlotName : Name;
}

QString WebAppInfo::ToString() const
{
    return QStringLiteral("WebAppInfo { Name = %1, SlotName = %2, Kind = %3, State = %4, Location = %5, "
                          "ResourceGroup = %6, SubscriptionName = %7, DefaultHostName = %8, ResourceId = %9 }")
        .arg(Name, SlotName.value_or(QString()), Kind, State, Location, ResourceGroup, SubscriptionName,
             DefaultHostName, ResourceId);
}

WebAppService::WebAppService(std::shared_ptr<TokenCredential> credential, std::shared_ptr<IResourceGraphService> graph,
                             std::shared_ptr<AzureRestClient> rest, std::shared_ptr<Http::IHttpTransport> probe,
                             WebAppServiceOptions options)
{
    auto parts = std::make_shared<Parts>();
    parts->resourceManager = AzureCloud::Trimmed(options.resourceManager);
    parts->graph =
        graph ? std::move(graph) : std::make_shared<ResourceGraphService>(credential, nullptr, parts->resourceManager);
    parts->rest = rest ? std::move(rest) : std::make_shared<AzureRestClient>(credential);
    parts->probe = probe ? std::move(probe) : Http::SharedHttpClient(std::chrono::seconds(15));
    parts->delay = std::move(options.delay);
    parts->clock = std::move(options.clock);
    m_parts = std::move(parts);
}

QString WebAppService::WebAppQuery()
{
    return QStringList{
        QStringLiteral("resources"),
        QStringLiteral(R"(| where type =~ "microsoft.web/sites" or type =~ "microsoft.web/sites/slots")"),
        QStringLiteral(
            R"(| join kind=leftouter (resourcecontainers | where type =~ "microsoft.resources/subscriptions" | project subscriptionId, subscriptionName = name) on subscriptionId)"),
        QStringLiteral(
            R"(| project id, name, type, kind, location, resourceGroup, subscriptionName, defaultHostName = tostring(properties.defaultHostName), state = tostring(properties.state))"),
        QStringLiteral("| order by name asc"),
    }
        .join(QStringLiteral("\r\n"));
}

WebAppInfo WebAppService::ToWebApp(const nlohmann::json &row)
{
    WebAppInfo app;
    app.Name = Text::MemberTextOrEmpty(row, "name");
    if (Text::MemberTextOrEmpty(row, "type").endsWith(QStringLiteral("/slots"), Qt::CaseInsensitive)) {
        // A slot is named "site/slot"; a slash only at the start names no site.
        const auto slash = app.Name.indexOf(QLatin1Char('/'));
        if (slash > 0) {
            app.SlotName = app.Name.mid(slash + 1);
            app.Name.truncate(slash);
        }
    }
    app.Kind = Text::MemberTextOrEmpty(row, "kind");
    app.State = Text::MemberTextOrEmpty(row, "state");
    app.Location = Text::MemberTextOrEmpty(row, "location");
    app.ResourceGroup = Text::MemberTextOrEmpty(row, "resourceGroup");
    app.SubscriptionName = Text::MemberTextOrEmpty(row, "subscriptionName");
    app.DefaultHostName = Text::MemberTextOrEmpty(row, "defaultHostName");
    app.ResourceId = Text::MemberTextOrEmpty(row, "id");
    return app;
}

QUrl WebAppService::ProbeAddress(const QString &hostName, const QString &healthPath)
{
    QString path = healthPath;
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return QUrl(QStringLiteral("https://") + hostName + QLatin1Char('/') + path);
}

QCoro::Task<std::vector<WebAppInfo>> WebAppService::GetWebAppsAsync(std::optional<QString> tenantId,
                                                                    std::stop_token stop)
{
    const auto parts = m_parts;
    const std::vector<nlohmann::json> rows =
        co_await parts->graph->QueryAsync(WebAppQuery(), std::move(tenantId), stop);
    std::vector<WebAppInfo> apps;
    apps.reserve(rows.size());
    for (const auto &row : rows)
        apps.push_back(ToWebApp(row));
    co_return apps;
}

QCoro::Task<void> WebAppService::RestartAsync(WebAppInfo app, std::optional<QString> tenantId, std::stop_token stop)
{
    const auto parts = m_parts;
    try {
        co_await parts->rest->SendAsync(
            "POST", SiteAddress(parts->resourceManager, app.ResourceId, QStringLiteral("/restart")),
            AzureCloud::ScopeOf(parts->resourceManager), std::nullopt, std::move(tenantId), stop);
    } catch (const nlohmann::json::exception &) {
        // The status accepted the restart; its body (usually empty) is not used, so a body that
        // is not JSON must not turn an accepted restart into a failed one.
    }
}

QCoro::Task<std::optional<QString>>
WebAppService::GetHealthCheckPathAsync(WebAppInfo app, std::optional<QString> tenantId, std::stop_token stop)
{
    const auto parts = m_parts;
    const std::optional<nlohmann::json> config = co_await parts->rest->SendAsync(
        "GET", SiteAddress(parts->resourceManager, app.ResourceId, QStringLiteral("/config/web")),
        AzureCloud::ScopeOf(parts->resourceManager), std::nullopt, std::move(tenantId), stop);
    if (!config || !config->is_object())
        co_return std::nullopt;
    const auto properties = config->find("properties");
    if (properties == config->end() || !properties->is_object())
        co_return std::nullopt;
    const std::optional<QString> path = Text::MemberText(*properties, "healthCheckPath");
    if (!path || path->isEmpty())
        co_return std::nullopt;
    co_return *path;
}

QCoro::Task<AppRestartReport> WebAppService::RestartAndCheckAsync(WebAppInfo app, std::optional<QString> healthPath,
                                                                  bool skipHealth, std::chrono::milliseconds firstDelay,
                                                                  std::chrono::milliseconds interval,
                                                                  std::chrono::milliseconds timeout,
                                                                  std::optional<QString> tenantId, std::stop_token stop)
{
    // Calls below go through a copy of this service: the caller may drop the original meanwhile.
    WebAppService self = *this;

    co_await self.RestartAsync(app, tenantId, stop);
    if (skipHealth)
        co_return AppRestartReport{std::move(app), std::nullopt, std::nullopt};

    if (!healthPath) {
        // The restart has been sent by now: a failed read must not read as a failed restart.
        std::optional<QString> readFailure;
        try {
            healthPath = co_await self.GetHealthCheckPathAsync(app, tenantId, stop);
        } catch (const OperationCanceled &) {
            throw;
        } catch (const std::exception &e) {
            readFailure = QStringLiteral("its health check path could not be read: ") + MessageOf(e);
        }
        if (readFailure)
            co_return NotChecked(std::move(app), std::move(*readFailure));
    }
    if (!healthPath || healthPath->isEmpty())
        co_return AppRestartReport{std::move(app), std::nullopt, std::nullopt};

    // Probing an address without a host would only burn the whole time-out.
    if (app.DefaultHostName.trimmed().isEmpty())
        co_return NotChecked(std::move(app), QStringLiteral("it has no host name, so its health was not checked"));
    const QUrl address = ProbeAddress(app.DefaultHostName, *healthPath);
    if (!address.isValid() || address.host().isEmpty())
        co_return NotChecked(std::move(app), QStringLiteral("its health check address is not valid, so its health "
                                                            "was not checked"));

    HealthResult health = co_await self.WaitForHealthAsync(address, firstDelay, interval, timeout, stop);
    co_return AppRestartReport{std::move(app), address, std::move(health)};
}

QCoro::Task<HealthResult> WebAppService::WaitForHealthAsync(QUrl address, std::chrono::milliseconds firstDelay,
                                                            std::chrono::milliseconds interval,
                                                            std::chrono::milliseconds timeout, std::stop_token stop)
{
    const auto parts = m_parts;
    const auto start = parts->clock();
    HealthResult result;

    co_await parts->delay(firstDelay, stop);
    for (;;) {
        ++result.Attempts;
        result.LastError.reset();
        try {
            const Http::HttpResponse response = co_await ProbeAsync(parts->probe, address, stop);
            result.StatusCode = response.status;
            if (response.IsSuccess()) {
                result.Healthy = true;
                result.Elapsed = Since(*parts, start);
                co_return result;
            }
        } catch (const Http::HttpTimeoutException &) {
            if (stop.stop_requested())
                throw OperationCanceled();
            result.LastError = QStringLiteral("The request timed out.");
        } catch (const Http::HttpRequestException &e) {
            result.LastError = e.Message();
        }

        result.Elapsed = Since(*parts, start);
        if (result.Elapsed + interval > timeout)
            co_return result;
        co_await parts->delay(interval, stop);
    }
}

} // namespace Tarnwick::Core
