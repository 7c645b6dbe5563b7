#include "AppsViewModel.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"

#include "Tarnwick.Desktop/Services/ErrorText.h"
#include "Tarnwick.Desktop/Services/IDialogService.h"
#include "Tarnwick.Desktop/Services/RegionNames.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace Tarnwick::KeyVault::Desktop {

using Tarnwick::Desktop::AsyncRelayCommand;
using Tarnwick::Desktop::ErrorText;

namespace {

const QString Separator = QStringLiteral(" \u00b7 ");

QCoro::Task<void> Nothing()
{
    co_return;
}

bool IsSlot(const Core::WebAppInfo &app)
{
    return app.SlotName.has_value();
}

// Text that ends a sentence gets no second full stop.
QString Sentence(const QString &text)
{
    return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

} // namespace

RestartTargetViewModel::RestartTargetViewModel(Core::WebAppInfo app, AppGroupViewModel *group, AppsViewModel *owner,
                                               QObject *parent)
    : ViewModelBase(parent), m_app(std::move(app)), m_group(group), m_owner(owner)
{
}

QString RestartTargetViewModel::Label() const
{
    return m_app.SlotName ? *m_app.SlotName : QStringLiteral("Production");
}

AsyncRelayCommand *RestartTargetViewModel::RestartCommand()
{
    if (!m_restartCommand) {
        m_restartCommand = new AsyncRelayCommand(AsyncRelayCommand::Body([this]() -> QCoro::Task<void> {
                                                     if (m_owner && m_group)
                                                         return m_owner->RestartAsync(m_group, this);
                                                     return Nothing();
                                                 }),
                                                 {}, this);
    }
    return m_restartCommand;
}

AppGroupViewModel::AppGroupViewModel(QString key, const std::vector<Core::WebAppInfo> &apps, AppsViewModel *owner,
                                     QObject *parent)
    : ViewModelBase(parent), m_key(std::move(key)), m_targets(new RestartTargetListModel(this))
{
    if (apps.empty())
        return;
    const Core::WebAppInfo &first = apps.front();
    m_name = first.Name;
    m_region = Tarnwick::Desktop::RegionNames::Label(first.Location);
    m_placement = first.SubscriptionName + QStringLiteral(" / ") + first.ResourceGroup;

    const auto production =
        std::find_if(apps.begin(), apps.end(), [](const Core::WebAppInfo &app) { return !IsSlot(app); });
    const QString kind = first.Kind.contains(QStringLiteral("functionapp"), Qt::CaseInsensitive)
                             ? QStringLiteral("function app")
                             : QStringLiteral("web app");
    const QString state = production != apps.end() ? production->State : first.State;
    QStringList slotNames;
    for (const Core::WebAppInfo &app : apps) {
        if (IsSlot(app))
            slotNames << *app.SlotName;
    }
    QStringList parts;
    for (const QString &part :
         {kind, state, m_region,
          slotNames.isEmpty() ? QString() : QStringLiteral("slots: ") + slotNames.join(QStringLiteral(", "))}) {
        if (!part.isEmpty())
            parts << part;
    }
    m_description = parts.join(Separator);

    std::vector<RestartTargetViewModel *> targets;
    targets.reserve(apps.size());
    for (const Core::WebAppInfo &app : apps)
        targets.push_back(new RestartTargetViewModel(app, this, owner, this));
    m_targets->Reset(std::move(targets));
}

QString AppGroupViewModel::KeyOf(const Core::WebAppInfo &app)
{
    QStringList segments = app.ResourceId.split(QLatin1Char('/'));
    // .../sites/<site>/slots/<slot> names a slot of .../sites/<site>.
    const qsizetype count = segments.size();
    if (count >= 4 && segments[count - 2].compare(QStringLiteral("slots"), Qt::CaseInsensitive) == 0 &&
        segments[count - 4].compare(QStringLiteral("sites"), Qt::CaseInsensitive) == 0) {
        segments.resize(count - 2);
    }
    const QString site = segments.join(QLatin1Char('/'));
    if (!site.trimmed().isEmpty())
        return site.toLower();
    // Without an id the best name of the site is where it lives; a line break cannot occur in
    // a resource id, so these keys never meet a real one.
    return (QStringLiteral("\n") + app.SubscriptionName + QLatin1Char('\n') + app.ResourceGroup + QLatin1Char('\n') +
            app.Name)
        .toLower();
}

QString AppGroupViewModel::SearchText() const
{
    QStringList labels;
    for (const RestartTargetViewModel *target : Targets())
        labels << target->Label();
    return m_name + QLatin1Char(' ') + m_placement + QLatin1Char(' ') + m_region + QLatin1Char(' ') +
           labels.join(QLatin1Char(' '));
}

void AppGroupViewModel::SetResult(std::optional<QString> result, bool isError)
{
    SetProperty(m_result, std::move(result), &AppGroupViewModel::resultChanged);
    SetProperty(m_resultIsError, isError, &AppGroupViewModel::resultIsErrorChanged);
}

void AppGroupViewModel::SetIsRestarting(bool restarting)
{
    SetProperty(m_isRestarting, restarting, &AppGroupViewModel::isRestartingChanged);
}

AppsViewModel::AppsViewModel(KeyVaultServices &services, std::optional<std::chrono::milliseconds> firstWait,
                             std::optional<std::chrono::milliseconds> probeInterval, QObject *parent)
    : ScreenViewModel(parent), m_services(services), m_firstWait(firstWait.value_or(DefaultFirstWait)),
      m_probeInterval(probeInterval.value_or(DefaultProbeInterval)), m_apps(new AppGroupListModel(this))
{
}

void AppsViewModel::SetFilter(const QString &filter)
{
    if (SetProperty(m_filter, filter, &AppsViewModel::filterChanged))
        ApplyFilter(false);
}

void AppsViewModel::SetSummary(const QString &summary)
{
    SetProperty(m_summary, summary, &AppsViewModel::summaryChanged);
}

void AppsViewModel::SetIsLoaded(bool loaded)
{
    SetProperty(m_isLoaded, loaded, &AppsViewModel::isLoadedChanged);
}

AsyncRelayCommand *AppsViewModel::RefreshCommand()
{
    if (!m_refreshCommand)
        m_refreshCommand = new AsyncRelayCommand(AsyncRelayCommand::Body([this] { return RefreshAsync(); }), {}, this);
    return m_refreshCommand;
}

QCoro::Task<void> AppsViewModel::LoadAsync(std::stop_token stop)
{
    KeyVaultServices &services = m_services;
    auto fetch = [&services,
                  stop](const Tarnwick::Desktop::LoadTicket &ticket) -> QCoro::Task<std::vector<Core::WebAppInfo>> {
        std::shared_ptr<Core::WebAppService> service = co_await services.GetWebAppServiceAsync(stop);
        ticket.ThrowIfSuperseded();
        std::vector<Core::WebAppInfo> apps = co_await service->GetWebAppsAsync(services.TenantId(), stop);
        co_return apps;
    };
    auto apply = [this](std::vector<Core::WebAppInfo> apps) {
        ReplaceGroups(std::move(apps));
        SetIsLoaded(true);
    };
    QCoro::Task<bool> load = Load(std::move(fetch), std::move(apply));
    co_await std::move(load);
}

void AppsViewModel::Clear()
{
    SupersedeLoads();
    ReplaceGroups({});
    SetIsLoaded(false);
    SetIsBusy(false);
}

void AppsViewModel::ReplaceGroups(std::vector<Core::WebAppInfo> apps)
{
    struct Site
    {
        QString key;
        std::vector<Core::WebAppInfo> apps;
    };
    std::vector<Site> sites;
    QHash<QString, std::size_t> byKey;
    for (Core::WebAppInfo &app : apps) {
        QString key = AppGroupViewModel::KeyOf(app);
        const auto found = byKey.constFind(key);
        if (found != byKey.constEnd()) {
            sites[*found].apps.push_back(std::move(app));
            continue;
        }
        byKey.insert(key, sites.size());
        sites.push_back(Site{std::move(key), {std::move(app)}});
    }
    const auto siteName = [](const Site &site) { return site.apps.front().Name; };
    std::stable_sort(sites.begin(), sites.end(), [&siteName](const Site &a, const Site &b) {
        return siteName(a).compare(siteName(b), Qt::CaseInsensitive) < 0;
    });

    std::erase_if(m_restarting, [](const QPointer<AppGroupViewModel> &group) { return group.isNull(); });
    std::vector<AppGroupViewModel *> groups;
    groups.reserve(sites.size());
    for (Site &site : sites) {
        const auto running =
            std::find_if(m_restarting.begin(), m_restarting.end(),
                         [&site](const QPointer<AppGroupViewModel> &group) { return group->Key() == site.key; });
        if (running != m_restarting.end()) {
            // Its outcome must land where the user can see it.
            groups.push_back(running->data());
            continue;
        }
        std::stable_sort(site.apps.begin(), site.apps.end(), [](const Core::WebAppInfo &a, const Core::WebAppInfo &b) {
            return a.SlotName.value_or(QString()).compare(b.SlotName.value_or(QString()), Qt::CaseInsensitive) < 0;
        });
        groups.push_back(new AppGroupViewModel(site.key, site.apps, this, this));
    }

    std::vector<AppGroupViewModel *> old = std::move(m_all);
    m_all = std::move(groups);
    ApplyFilter(true);
    // A view lets go of the rows of a reset only when it next lays itself out, later than a
    // deferred delete would run: the entries replaced now go with the next replacement. A running
    // restart keeps its entry until it ends.
    for (const QPointer<AppGroupViewModel> &group : m_retired) {
        if (group && !group->IsRestarting() && !IsListed(group))
            group->deleteLater();
    }
    m_retired.clear();
    for (AppGroupViewModel *group : old) {
        if (!IsListed(group))
            m_retired.emplace_back(group);
    }
}

bool AppsViewModel::IsListed(const AppGroupViewModel *group) const
{
    return std::find(m_all.begin(), m_all.end(), group) != m_all.end();
}

void AppsViewModel::ApplyFilter(bool newList)
{
    const QString text = m_filter.trimmed();
    std::vector<bool> pass(m_all.size());
    std::vector<AppGroupViewModel *> shown;
    for (std::size_t i = 0; i < m_all.size(); ++i) {
        pass[i] = text.isEmpty() || m_all[i]->SearchText().contains(text, Qt::CaseInsensitive);
        if (pass[i])
            shown.push_back(m_all[i]);
    }
    if (newList)
        m_apps->Reset(std::move(shown));
    else
        m_apps->Refilter(m_all, pass, AppGroupListModel::MaxIncrementalRuns);

    const int total = static_cast<int>(m_all.size());
    if (text.isEmpty())
        SetSummary(QString::number(total) + (total == 1 ? QStringLiteral(" app") : QStringLiteral(" apps")));
    else
        SetSummary(QString::number(m_apps->Count()) + QStringLiteral(" of ") + QString::number(total) +
                   QStringLiteral(" apps"));
}

int AppsViewModel::RoundSeconds(std::chrono::milliseconds elapsed)
{
    const long long ms = elapsed.count();
    const bool negative = ms < 0;
    const long long magnitude = negative ? -ms : ms;
    long long seconds = magnitude / 1000;
    const long long rest = magnitude % 1000;
    if (rest > 500 || (rest == 500 && seconds % 2 == 1))
        ++seconds;
    return static_cast<int>(negative ? -seconds : seconds);
}

std::pair<QString, bool> AppsViewModel::Outcome(const Core::AppRestartReport &report)
{
    const QString name = report.App.DisplayName();
    if (!report.Health) {
        return {QStringLiteral("Restarted ") + name +
                    QStringLiteral(". It has no health check path set, so its health was not checked."),
                false};
    }
    const Core::HealthResult &health = *report.Health;
    if (health.Attempts == 0) {
        // Nothing was probed (no host name, no usable address, an unreadable health path): the
        // restart went out, but nothing is known about the app's health.
        const QString why = health.LastError.value_or(QStringLiteral("its health was not checked"));
        return {QStringLiteral("Restarted ") + name + QStringLiteral(", but ") + Sentence(why), true};
    }
    const QString seconds = QString::number(RoundSeconds(health.Elapsed));
    if (health.Healthy) {
        return {QStringLiteral("Restarted ") + name + QStringLiteral(". Healthy: status ") +
                    QString::number(health.StatusCode.value_or(0)) + QStringLiteral(" after ") + seconds +
                    QStringLiteral(" seconds (") + QString::number(health.Attempts) +
                    (health.Attempts == 1 ? QStringLiteral(" check).") : QStringLiteral(" checks).")),
                false};
    }
    QString what;
    if (health.StatusCode)
        what = QStringLiteral("last status ") + QString::number(*health.StatusCode);
    else if (health.LastError)
        what = *health.LastError;
    else
        what = QStringLiteral("no response");
    return {QStringLiteral("Restarted ") + name + QStringLiteral(", but it was not healthy after ") + seconds +
                QStringLiteral(" seconds: ") + Sentence(what),
            true};
}

QCoro::Task<void> AppsViewModel::RestartAsync(AppGroupViewModel *group, RestartTargetViewModel *target)
{
    QPointer<AppsViewModel> self(this);
    QPointer<AppGroupViewModel> entry(group);
    if (!group || !target || group->IsRestarting())
        co_return;
    KeyVaultServices *services = &m_services;
    const Core::WebAppInfo app = target->App();
    const QString name = app.DisplayName();
    const std::chrono::milliseconds firstWait = m_firstWait;
    const std::chrono::milliseconds interval = m_probeInterval;

    const QString question = app.SlotName ? QStringLiteral("Restart ") + name + QLatin1Char('?')
                                          : QStringLiteral("Restart ") + name + QStringLiteral(" in production?");
    const QString detail = QStringLiteral("This restarts ") + name + QStringLiteral(" in ") + app.ResourceGroup +
                           QStringLiteral(", then waits up to 3 minutes for its health check.");
    const bool yes = co_await services->Dialogs().ConfirmAsync(question, detail);
    // Another button of the entry may have started a restart while this one asked.
    if (!yes || !self || !entry || entry->IsRestarting())
        co_return;

    entry->SetIsRestarting(true);
    entry->SetResult(QStringLiteral("Restarting ") + name + QStringLiteral(" and waiting for its health check..."),
                     false);
    self->m_restarting.emplace_back(entry);

    std::pair<QString, bool> outcome;
    try {
        std::shared_ptr<Core::WebAppService> service = co_await services->GetWebAppServiceAsync();
        const std::optional<QString> tenant = services->TenantId();
        Core::AppRestartReport report = co_await service->RestartAndCheckAsync(app, std::nullopt, false, firstWait,
                                                                               interval, HealthTimeout, tenant, {});
        outcome = Outcome(report);
    } catch (...) {
        outcome = {QStringLiteral("Could not restart ") + name + QStringLiteral(": ") +
                       ErrorText::Short(std::current_exception()),
                   true};
    }

    if (!entry)
        co_return;
    entry->SetIsRestarting(false);
    if (!self)
        co_return;
    std::erase_if(self->m_restarting,
                  [&entry](const QPointer<AppGroupViewModel> &group) { return group.isNull() || group == entry; });
    if (!self->IsListed(entry)) {
        // The list was reloaded without this site, or cleared: nobody can see the outcome. The
        // entry goes with the next replacement, as the other replaced ones do.
        self->m_retired.emplace_back(entry);
        co_return;
    }
    entry->SetResult(outcome.first, outcome.second);
}

} // namespace Tarnwick::KeyVault::Desktop
