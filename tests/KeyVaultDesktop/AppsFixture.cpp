#include "AppsFixture.h"

#include "Tarnwick.Core/Errors.h"

#include <QDir>

namespace Tarnwick::Testing {

QCoro::Task<std::vector<nlohmann::json>> AppsGraph::QueryAsync(QString, std::optional<QString> tenantId,
                                                               std::stop_token stop)
{
    tenants.push_back(tenantId);
    std::vector<nlohmann::json> answer = rows;
    const std::optional<QString> fails = failure;
    if (m_holdNext > 0) {
        --m_holdNext;
        auto held = std::make_shared<Core::Async::CompletionEvent>();
        m_held.push_back(held);
        co_await held->WaitAsync(stop);
    }
    if (fails)
        throw Core::Error(*fails);
    co_return answer;
}

std::shared_ptr<Core::WebAppService> AppsWorld::Make()
{
    ++servicesMade;
    Core::WebAppServiceOptions options;
    options.resourceManager = QStringLiteral("https://management.example");
    options.delay = [clock = clock](std::chrono::milliseconds pause, std::stop_token stop) -> QCoro::Task<void> {
        if (clock->hold) {
            auto held = std::make_shared<Core::Async::CompletionEvent>();
            clock->held.push_back(held);
            co_await held->WaitAsync(stop);
        }
        clock->now += pause;
        clock->pauses.push_back(pause);
    };
    options.clock = [clock = clock] { return clock->now; };
    return std::make_shared<Core::WebAppService>(
        credential, graph, std::make_shared<Core::AzureRestClient>(credential, arm), probe, std::move(options));
}

QString AppsWorld::IdOf(const Site &site)
{
    QString id = QStringLiteral("/subscriptions/") + site.subscription + QStringLiteral("/resourceGroups/") +
                 site.resourceGroup + QStringLiteral("/providers/Microsoft.Web/sites/") + site.name;
    if (site.slot)
        id += QStringLiteral("/slots/") + *site.slot;
    return id;
}

nlohmann::json AppsWorld::Row(const Site &site)
{
    const QString name = site.slot ? site.name + QLatin1Char('/') + *site.slot : site.name;
    const QString host = site.slot ? site.name + QLatin1Char('-') + *site.slot : site.name;
    return {{"id", IdOf(site).toStdString()},
            {"name", name.toStdString()},
            {"type", site.slot ? "Microsoft.Web/sites/slots" : "Microsoft.Web/sites"},
            {"kind", site.kind.toStdString()},
            {"location", site.location.toStdString()},
            {"resourceGroup", site.resourceGroup.toStdString()},
            {"subscriptionName", ("Sub " + site.subscription).toStdString()},
            {"defaultHostName", (host + QStringLiteral(".azurewebsites.net")).toStdString()},
            {"state", site.state.toStdString()}};
}

void AppsWorld::ThenRestarted(std::optional<QString> healthPath)
{
    arm->Then(200);
    if (healthPath)
        arm->Then(
            200,
            (QStringLiteral(R"({"properties":{"healthCheckPath":")") + *healthPath + QStringLiteral("\"}}")).toUtf8());
    else
        arm->Then(200, QByteArrayLiteral(R"({"properties":{}})"));
}

AppsHub::AppsHub()
{
    settings = std::make_unique<Desktop::SettingsStore>(QDir(DataFolder()).filePath(QStringLiteral("desktop.json")));
    account = std::make_unique<Desktop::AccountViewModel>(signIn, *settings, photos);
    services = std::make_unique<KeyVault::Desktop::KeyVaultServices>(
        [](std::shared_ptr<Core::TokenCredential>) { return std::shared_ptr<Vault::IVaultService>(); },
        [this](std::shared_ptr<Core::TokenCredential>) { return world.Make(); }, *account, *settings, dialogs,
        [](const QString &) { return false; }, windows);
    signIn.account = Core::SignInAccount{QStringLiteral("ada@contoso.example"), QStringLiteral("tenant-a")};
    Await(account->RefreshAsync());
}

AppsHub::~AppsHub() = default;

void AppsHub::SetSites(const std::vector<AppsWorld::Site> &sites)
{
    world.graph->rows.clear();
    for (const AppsWorld::Site &site : sites)
        world.graph->rows.push_back(AppsWorld::Row(site));
}

} // namespace Tarnwick::Testing
