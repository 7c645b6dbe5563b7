#include "VaultListViewModel.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"

#include "Tarnwick.Desktop/Services/ErrorText.h"
#include "Tarnwick.Desktop/Services/RegionNames.h"

#include "Tarnwick.Core/Errors.h"

#include <QHash>

#include <algorithm>

namespace Tarnwick::KeyVault::Desktop {

namespace {

const QString CountSeparator = QStringLiteral(" \u00b7 ");

} // namespace

VaultItemViewModel::VaultItemViewModel(Vault::VaultInfo vault, QObject *parent)
    : ViewModelBase(parent),
      m_vault(std::move(vault)),
      m_regionLabel(Tarnwick::Desktop::RegionNames::Label(m_vault.Location)),
      m_description(m_regionLabel)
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

int VaultItemListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Count();
}

QVariant VaultItemListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    VaultItemViewModel *item = m_items[static_cast<std::size_t>(index.row())];
    switch (role) {
    case ItemRole:
        return QVariant::fromValue(item);
    case Qt::DisplayRole:
    case NameRole:
        return item->Name();
    default:
        return {};
    }
}

QHash<int, QByteArray> VaultItemListModel::roleNames() const
{
    return {{ItemRole, "item"}, {NameRole, "name"}};
}

VaultItemViewModel *VaultItemListModel::At(int row) const
{
    return row >= 0 && row < Count() ? m_items[static_cast<std::size_t>(row)] : nullptr;
}

int VaultItemListModel::IndexOf(const VaultItemViewModel *item) const
{
    if (!item)
        return -1;
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

void VaultItemListModel::Reset(std::vector<VaultItemViewModel *> items)
{
    const int before = Count();
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    if (before != Count())
        emit countChanged();
}

void VaultItemListModel::Refilter(const std::vector<VaultItemViewModel *> &full, const std::vector<bool> &pass)
{
    // Each run of rows that comes or goes is one change the view lays itself out for; past a
    // handful of runs (a filter that thins a long list evenly), one reset is far cheaper.
    std::vector<VaultItemViewModel *> shown;
    int runs = 0;
    bool changing = false;
    {
        std::size_t at = 0;
        for (std::size_t i = 0; i < full.size(); ++i) {
            const bool isShown = at < m_items.size() && m_items[at] == full[i];
            if (isShown)
                ++at;
            if (pass[i])
                shown.push_back(full[i]);
            const bool changes = isShown != pass[i];
            if (changes && !changing)
                ++runs;
            changing = changes;
        }
    }
    if (runs > MaxIncrementalRuns) {
        Reset(std::move(shown));
        return;
    }

    const int before = Count();
    int row = 0;
    std::size_t i = 0;
    const auto shownAt = [this](int at, VaultItemViewModel *item) {
        return at < Count() && m_items[static_cast<std::size_t>(at)] == item;
    };
    while (i < full.size()) {
        const bool shown = shownAt(row, full[i]);
        if (shown == pass[i]) {
            row += shown ? 1 : 0;
            ++i;
            continue;
        }
        if (shown) {
            // A run of shown rows that no longer pass goes in one removal.
            std::size_t end = i;
            int last = row;
            while (end < full.size() && !pass[end] && shownAt(last, full[end])) {
                ++end;
                ++last;
            }
            beginRemoveRows({}, row, last - 1);
            m_items.erase(m_items.begin() + row, m_items.begin() + last);
            endRemoveRows();
            i = end;
        } else {
            // A run of passing items that are not shown yet goes in one insertion before `row`.
            std::size_t end = i;
            while (end < full.size() && pass[end] && !shownAt(row, full[end]))
                ++end;
            const int count = static_cast<int>(end - i);
            beginInsertRows({}, row, row + count - 1);
            m_items.insert(m_items.begin() + row, full.begin() + static_cast<std::ptrdiff_t>(i),
                           full.begin() + static_cast<std::ptrdiff_t>(end));
            endInsertRows();
            row += count;
            i = end;
        }
    }
    if (row < Count()) {
        // Rows that are not in the full list at all; not expected, but never left behind.
        beginRemoveRows({}, row, Count() - 1);
        m_items.erase(m_items.begin() + row, m_items.end());
        endRemoveRows();
    }
    if (before != Count())
        emit countChanged();
}

VaultListViewModel::VaultListViewModel(KeyVaultServices &services, QObject *parent)
    : ViewModelBase(parent), m_services(services), m_vaults(new VaultItemListModel(this))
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

void VaultListViewModel::SetError(std::optional<QString> error)
{
    SetProperty(m_error, std::move(error), &VaultListViewModel::errorChanged);
}

void VaultListViewModel::SetIsLoading(bool loading)
{
    SetProperty(m_isLoading, loading, &VaultListViewModel::isLoadingChanged);
}

Tarnwick::Desktop::AsyncRelayCommand *VaultListViewModel::RefreshCommand()
{
    if (!m_refreshCommand) {
        m_refreshCommand = new Tarnwick::Desktop::AsyncRelayCommand(
            Tarnwick::Desktop::AsyncRelayCommand::Body([this] { return RefreshAsync(); }), {}, this);
    }
    return m_refreshCommand;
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
    const int generation = m_generation.Next();
    SetIsLoading(true);
    SetError(std::nullopt);
    KeyVaultServices &services = m_services;
    const auto current = [&self, generation] { return self && self->m_generation.Is(generation); };
    try {
        std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync(stop);
        if (!current())
            co_return;
        std::vector<Vault::VaultInfo> vaults = co_await service->GetVaultsAsync(services.TenantId(), stop);
        if (!current())
            co_return;
        self->ReplaceList(std::move(vaults));
        self->SetIsLoading(false);
        emit self->loaded();
        if (!current())
            co_return;
        co_await self->LoadCountsAsync(service, self->AllVaults(), generation, stop);
    } catch (const Core::OperationCanceled &) {
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (current())
            self->SetError(Tarnwick::Desktop::ErrorText::Short(failure));
    }
    if (current())
        self->SetIsLoading(false);
}

QCoro::Task<void> VaultListViewModel::LoadCountsAsync(std::shared_ptr<Vault::IVaultService> service,
                                                      std::vector<Vault::VaultInfo> vaults, int generation,
                                                      std::stop_token stop)
{
    QPointer<VaultListViewModel> self(this);
    Vault::SecretSearchResult result;
    try {
        // The empty text matches every secret: one search counts every vault.
        result = co_await service->FindSecretsAsync(std::move(vaults), QString(), false, stop);
    } catch (...) {
        // Without counts the lines keep their region alone; no error is shown for that.
        co_return;
    }
    if (self && self->m_generation.Is(generation))
        self->ApplyCounts(result);
}

void VaultListViewModel::ApplyCounts(const Vault::SecretSearchResult &result)
{
    QHash<QUrl, int> counts;
    for (const Vault::SecretMatch &match : result.Matches)
        ++counts[match.VaultUri];
    for (VaultItemViewModel *item : m_all) {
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
            m_vaults->Refilter(m_all, pass);
        VaultItemViewModel *reselected = nullptr;
        if (selectedVault) {
            const auto found = std::find_if(shown.begin(), shown.end(), [&selectedVault](const VaultItemViewModel *item) {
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
    m_generation.Next();
    ReplaceList({});
    SetError(std::nullopt);
    SetIsLoading(false);
    emit loaded();
}

} // namespace Tarnwick::KeyVault::Desktop
