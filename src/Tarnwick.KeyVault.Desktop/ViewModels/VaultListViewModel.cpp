#include "VaultListViewModel.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/Services/VaultAddress.h"

#include "Tarnwick.Desktop/Services/RegionNames.h"

#include <QHash>

#include <algorithm>

namespace Tarnwick::KeyVault::Desktop {

namespace {

const QString CountSeparator = QStringLiteral(" \u00b7 ");

} // namespace

VaultItemViewModel::VaultItemViewModel(Vault::VaultInfo vault, QObject *parent)
    : ViewModelBase(parent), m_vault(std::move(vault)),
      m_regionLabel(Tarnwick::Desktop::RegionNames::Label(m_vault.Location)), m_description(m_regionLabel)
{
}

QString VaultItemViewModel::CountText(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" secret") : QStringLiteral(" secrets"));
}

void VaultItemViewModel::SetCount(std::optional<int> count)
{
    QString description = count ? m_regionLabel + CountSeparator + CountText(*count) : m_regionLabel;
    SetProperty(m_description, std::move(description), &VaultItemViewModel::descriptionChanged);
}

VaultListViewModel::VaultListViewModel(KeyVaultServices &services, QObject *parent)
    : ScreenViewModel(parent), m_services(services), m_vaults(new VaultItemListModel(this))
{
}

void VaultListViewModel::SetFilter(const QString &filter)
{
    if (SetProperty(m_filter, filter, &VaultListViewModel::filterChanged))
        ApplyFilter(false);
}

void VaultListViewModel::SetSelected(VaultItemViewModel *item)
{
    if (SetProperty(m_selected, item, &VaultListViewModel::selectedChanged))
        Announce(&VaultListViewModel::selectedIndexChanged);
}

void VaultListViewModel::select(int row)
{
    SetSelected(m_vaults->At(row));
}

void VaultListViewModel::SetSummary(const QString &summary)
{
    SetProperty(m_summary, summary, &VaultListViewModel::summaryChanged);
}

Tarnwick::Desktop::AsyncRelayCommand *VaultListViewModel::RefreshCommand()
{
    if (!m_refreshCommand) {
        m_refreshCommand = new Tarnwick::Desktop::AsyncRelayCommand(
            Tarnwick::Desktop::AsyncRelayCommand::Body([this] { return RefreshAsync(); }), {}, this);
    }
    return m_refreshCommand;
}

void VaultListViewModel::SetSecretCount(const QUrl &vaultUri, int count)
{
    for (VaultItemViewModel *item : m_all) {
        if (item->Vault().VaultUri == vaultUri)
            item->SetCount(count);
    }
}

std::vector<Vault::VaultInfo> VaultListViewModel::AllVaults() const
{
    std::vector<Vault::VaultInfo> vaults;
    vaults.reserve(m_all.size());
    for (const VaultItemViewModel *item : m_all)
        vaults.push_back(item->Vault());
    return vaults;
}

QCoro::Task<void> VaultListViewModel::LoadAsync(std::stop_token stop)
{
    QPointer<VaultListViewModel> self(this);
    KeyVaultServices &services = m_services;
    // The counts ask the same service once the list is shown; this frame outlives the fetch.
    std::shared_ptr<Vault::IVaultService> service;
    auto fetch = [&services, &service,
                  stop](const Tarnwick::Desktop::LoadTicket &ticket) -> QCoro::Task<std::vector<Vault::VaultInfo>> {
        service = co_await services.GetVaultServiceAsync(stop);
        ticket.ThrowIfSuperseded();
        std::vector<Vault::VaultInfo> vaults = co_await service->GetVaultsAsync(services.TenantId(), stop);
        co_return vaults;
    };
    auto apply = [this](std::vector<Vault::VaultInfo> vaults, const Tarnwick::Desktop::LoadTicket &ticket) {
        ReplaceList(std::move(vaults));
        m_listedBy = ticket;
    };
    QCoro::Task<bool> load = Load(std::move(fetch), std::move(apply));
    const bool shown = co_await std::move(load);
    if (!shown || !self)
        co_return;
    emit self->loaded();
    if (!self || !self->m_listedBy || !self->m_listedBy->IsCurrent())
        co_return;
    const Tarnwick::Desktop::LoadTicket listedBy = *self->m_listedBy;
    co_await self->LoadCountsAsync(service, self->AllVaults(), listedBy, stop);
}

QCoro::Task<void> VaultListViewModel::RecountAsync(QList<QUrl> vaultUris)
{
    QPointer<VaultListViewModel> self(this);
    const Tarnwick::Desktop::LoadTicket ticket(this, LoadGenerationValue());
    std::vector<Vault::VaultInfo> vaults;
    for (const VaultItemViewModel *item : m_all) {
        const QUrl &uri = item->Vault().VaultUri;
        if (std::any_of(vaultUris.begin(), vaultUris.end(),
                        [&uri](const QUrl &u) { return VaultAddress::Same(u, uri); }))
            vaults.push_back(item->Vault());
    }
    if (vaults.empty())
        co_return;
    KeyVaultServices &services = m_services;
    std::shared_ptr<Vault::IVaultService> service;
    try {
        service = co_await services.GetVaultServiceAsync();
    } catch (...) {
        // As for a load's counts: the lines keep what they show.
        co_return;
    }
    if (ticket.IsCurrent())
        co_await self->LoadCountsAsync(service, std::move(vaults), ticket, {});
}

QCoro::Task<void> VaultListViewModel::LoadCountsAsync(std::shared_ptr<Vault::IVaultService> service,
                                                      std::vector<Vault::VaultInfo> vaults,
                                                      Tarnwick::Desktop::LoadTicket ticket, std::stop_token stop)
{
    QPointer<VaultListViewModel> self(this);
    QSet<QUrl> counted;
    for (const Vault::VaultInfo &vault : vaults)
        counted.insert(vault.VaultUri);
    Vault::SecretSearchResult result;
    try {
        // The empty text matches every secret: one search counts every vault.
        result = co_await service->FindSecretsAsync(std::move(vaults), QString(), false, stop);
    } catch (...) {
        // Without counts the lines keep their region alone; no error is shown for that.
        co_return;
    }
    if (ticket.IsCurrent())
        self->ApplyCounts(result, counted);
}

void VaultListViewModel::ApplyCounts(const Vault::SecretSearchResult &result, const QSet<QUrl> &counted)
{
    QHash<QUrl, int> counts;
    for (const Vault::SecretMatch &match : result.Matches)
        ++counts[match.VaultUri];
    for (VaultItemViewModel *item : m_all) {
        if (!counted.contains(item->Vault().VaultUri))
            continue;
        const QString prefix = item->Name() + QStringLiteral(": ");
        const bool unlisted = std::any_of(result.Problems.begin(), result.Problems.end(),
                                          [&prefix](const QString &problem) { return problem.startsWith(prefix); });
        item->SetCount(unlisted ? std::nullopt : std::optional<int>(counts.value(item->Vault().VaultUri, 0)));
    }
}

void VaultListViewModel::ReplaceList(std::vector<Vault::VaultInfo> vaults)
{
    std::stable_sort(vaults.begin(), vaults.end(), [](const Vault::VaultInfo &a, const Vault::VaultInfo &b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
    std::vector<VaultItemViewModel *> old = std::move(m_all);
    m_all.clear();
    m_all.reserve(vaults.size());
    for (Vault::VaultInfo &vault : vaults)
        m_all.push_back(new VaultItemViewModel(std::move(vault), this));
    ApplyFilter(true);
    // Views may still hold the old lines until they have caught up with the new rows.
    for (VaultItemViewModel *item : old)
        item->deleteLater();
}

void VaultListViewModel::ApplyFilter(bool newList)
{
    const QString text = m_filter.trimmed();
    std::optional<QUrl> selectedVault;
    if (m_selected)
        selectedVault = m_selected->Vault().VaultUri;

    m_rebuilding = true;
    try {
        std::vector<bool> pass(m_all.size());
        std::vector<VaultItemViewModel *> shown;
        for (std::size_t i = 0; i < m_all.size(); ++i) {
            const VaultItemViewModel *item = m_all[i];
            pass[i] = text.isEmpty() || item->Name().contains(text, Qt::CaseInsensitive) ||
                      item->RegionLabel().contains(text, Qt::CaseInsensitive);
            if (pass[i])
                shown.push_back(m_all[i]);
        }
        if (newList)
            m_vaults->Reset(shown);
        else
            m_vaults->Refilter(m_all, pass, VaultItemListModel::MaxIncrementalRuns);
        VaultItemViewModel *reselected = nullptr;
        if (selectedVault) {
            const auto found =
                std::find_if(shown.begin(), shown.end(), [&selectedVault](const VaultItemViewModel *item) {
                    return item->Vault().VaultUri == *selectedVault;
                });
            if (found != shown.end())
                reselected = *found;
        }
        SetSelected(reselected);
        // The rows moved under the selection even when it stayed the same item.
        Announce(&VaultListViewModel::selectedIndexChanged);
    } catch (...) {
        m_rebuilding = false;
        throw;
    }
    m_rebuilding = false;

    // The main view model ignored the change during the rebuild; a lost selection must still
    // close the editor.
    if (selectedVault && !m_selected)
        Announce(&VaultListViewModel::selectedChanged);

    const int total = static_cast<int>(m_all.size());
    if (text.isEmpty())
        SetSummary(QString::number(total) + (total == 1 ? QStringLiteral(" vault") : QStringLiteral(" vaults")));
    else
        SetSummary(QString::number(m_vaults->Count()) + QStringLiteral(" of ") + QString::number(total) +
                   QStringLiteral(" vaults"));
}

void VaultListViewModel::Clear()
{
    SupersedeLoads();
    ReplaceList({});
    SetError(std::nullopt);
    SetIsBusy(false);
    emit loaded();
}

} // namespace Tarnwick::KeyVault::Desktop
