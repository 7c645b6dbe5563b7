#include "RecentChangesViewModel.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/Services/Labels.h"

#include "Tarnwick.Vault/IVaultService.h"

#include "Tarnwick.Core/Async/Spawn.h"

namespace Tarnwick::KeyVault::Desktop {

using Tarnwick::Desktop::AsyncRelayCommand;
using Tarnwick::Desktop::RelayCommand;

namespace {

// The vault service answers at most this many changes.
constexpr int NewestLimit = 1000;

} // namespace

ChangeRowViewModel::ChangeRowViewModel(const Vault::VaultChange &change, RecentChangesViewModel *owner, QObject *parent)
    : ViewModelBase(parent), m_owner(owner), m_when(Labels::When(change.At)), m_secretName(change.SecretName),
      m_change(Labels::Operation(change.Operation)), m_who(change.Who)
{
}

RelayCommand *ChangeRowViewModel::ShowHistoryCommand()
{
    if (!m_showHistoryCommand)
        m_showHistoryCommand = new RelayCommand([this] { ShowHistory(); }, {}, this);
    return m_showHistoryCommand;
}

void ChangeRowViewModel::ShowHistory()
{
    if (m_owner)
        m_owner->ShowHistory(this);
}

RecentChangesViewModel::RecentChangesViewModel(Vault::VaultInfo vault, KeyVaultServices &services, QObject *parent)
    : ScreenViewModel(parent), m_services(services), m_vault(std::move(vault)),
      m_changes(
          new RowsModel({{"secretName", [](ChangeRowViewModel *const &row) { return QVariant(row->SecretName()); }},
                         {"row", [](ChangeRowViewModel *const &row) { return QVariant::fromValue(row); }}},
                        this)),
      m_work(new RunningWork(this))
{
    // Another account may sign in: what this window showed is no longer that user's to see.
    ClearWhenSignedOut(m_services.Account(), [this] { Clear(); });
}

QStringList RecentChangesViewModel::DayNames()
{
    return {QStringLiteral("Last day"), QStringLiteral("Last 7 days"), QStringLiteral("Last 30 days"),
            QStringLiteral("Last 90 days")};
}

int RecentChangesViewModel::Days() const
{
    switch (m_daysIndex) {
    case 0: return 1;
    case 2: return 30;
    case 3: return 90;
    default: return 7;
    }
}

void RecentChangesViewModel::SetDaysIndex(int index)
{
    if (index == m_daysIndex)
        return;
    m_daysIndex = index;
    Core::Async::spawn(LoadAsync(), QStringLiteral("Reading a vault's recent changes"));
    Announce(&RecentChangesViewModel::daysIndexChanged);
}

void RecentChangesViewModel::SetFilter(const QString &filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    ApplyFilter();
    Announce(&RecentChangesViewModel::filterChanged);
}

AsyncRelayCommand *RecentChangesViewModel::RefreshCommand()
{
    if (!m_refreshCommand)
        m_refreshCommand = new AsyncRelayCommand(AsyncRelayCommand::Body([this] { return RefreshAsync(); }), {}, this);
    return m_refreshCommand;
}

QCoro::Task<void> RecentChangesViewModel::LoadAsync(std::stop_token stop)
{
    RunningWork::Scope running(m_work);
    KeyVaultServices &services = m_services;
    const Vault::VaultReference vault = KeyVaultServices::ToReference(m_vault);
    const int days = Days();
    const std::optional<QString> tenantId = services.TenantId();
    auto fetch = [&services, vault, days, tenantId, stop]() -> QCoro::Task<Vault::VaultChanges> {
        std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync(stop);
        Vault::VaultChanges changes = co_await service->GetVaultChangesAsync(vault, days, tenantId, stop);
        co_return changes;
    };
    auto apply = [this, days](Vault::VaultChanges changes) { Apply(std::move(changes), days); };
    QCoro::Task<bool> load = Load(std::move(fetch), std::move(apply));
    co_await std::move(load);
}

void RecentChangesViewModel::Apply(Vault::VaultChanges changes, int days)
{
    std::vector<ChangeRowViewModel *> rows;
    rows.reserve(changes.Changes.size());
    for (const Vault::VaultChange &change : changes.Changes)
        rows.push_back(new ChangeRowViewModel(change, this, this));
    m_retiredRows.Retire(m_all);
    m_all = std::move(rows);
    m_shownDays = days;
    m_applied = true;
    SetProperty(m_note, std::move(changes.Note), &RecentChangesViewModel::noteChanged);
    ApplyFilter();
}

void RecentChangesViewModel::ApplyFilter()
{
    const QString filter = m_filter.trimmed();
    std::vector<ChangeRowViewModel *> shown;
    for (ChangeRowViewModel *row : m_all) {
        if (filter.isEmpty() || row->SecretName().contains(filter, Qt::CaseInsensitive) ||
            row->Who().contains(filter, Qt::CaseInsensitive))
            shown.push_back(row);
    }
    m_changes->Reset(std::move(shown));

    // The summary belongs to an applied load; before the first one there is none.
    if (!m_applied)
        return;
    if (m_note) {
        SetProperty(m_summary, std::optional<QString>(*m_note), &RecentChangesViewModel::summaryChanged);
        return;
    }
    const int days = m_shownDays;
    const QString period = days == 1 ? QStringLiteral("the last day")
                                     : QStringLiteral("the last ") + QString::number(days) + QStringLiteral(" days");
    const int all = AllCount();
    const QString summary = QString::number(m_changes->Count()) + QStringLiteral(" of ") + QString::number(all) +
                            QStringLiteral(" changes in ") + period +
                            (all == NewestLimit ? QStringLiteral(" (the newest 1000)") : QString()) +
                            QStringLiteral(".");
    SetProperty(m_summary, std::optional<QString>(summary), &RecentChangesViewModel::summaryChanged);
}

void RecentChangesViewModel::Clear()
{
    ClearScreen();
    m_retiredRows.Retire(m_all);
    m_all.clear();
    m_applied = false;
    SetProperty(m_note, std::optional<QString>(), &RecentChangesViewModel::noteChanged);
    SetProperty(m_summary, std::optional<QString>(), &RecentChangesViewModel::summaryChanged);
    ApplyFilter();
}

void RecentChangesViewModel::ShowHistory(ChangeRowViewModel *row)
{
    if (!row)
        return;
    m_services.Windows().OpenHistory(m_services, m_vault, row->SecretName(), {});
}

} // namespace Tarnwick::KeyVault::Desktop
