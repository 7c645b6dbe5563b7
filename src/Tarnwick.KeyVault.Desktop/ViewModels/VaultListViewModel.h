#pragma once

#include "Tarnwick.Desktop/ViewModels/ObjectListModel.h"
#include "Tarnwick.Desktop/ViewModels/RelayCommand.h"
#include "Tarnwick.Desktop/ViewModels/ScreenViewModel.h"
#include "Tarnwick.Desktop/ViewModels/VectorListModel.h"
#include "Tarnwick.Desktop/ViewModels/ViewModelBase.h"
#include "Tarnwick.Vault/IVaultService.h"
#include "Tarnwick.Vault/VaultRecords.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace Tarnwick::KeyVault::Desktop {

class KeyVaultServices;

// One line of the vault list.
class VaultItemViewModel : public Tarnwick::Desktop::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the vault list.")
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString description READ Description NOTIFY descriptionChanged)

public:
    explicit VaultItemViewModel(Vault::VaultInfo vault, QObject *parent = nullptr);

    const Vault::VaultInfo &Vault() const { return m_vault; }
    QString Name() const { return m_vault.Name; }
    const QString &RegionLabel() const { return m_regionLabel; }
    QString Description() const { return m_description; }

    // The region label and the count ("0 secrets", "1 secret", "12 secrets"); none: the label alone.
    void SetCount(std::optional<int> count);

    static QString CountText(int count);

signals:
    void descriptionChanged();

private:
    Vault::VaultInfo m_vault;
    QString m_regionLabel;
    QString m_description;
};

// The shown lines of the vault list. A filter change removes and inserts runs of rows, so the
// view keeps what did not change; a new load replaces them all.
class VaultItemListModel final : public Tarnwick::Desktop::ObjectListModel<VaultItemViewModel>
{
    Q_OBJECT

public:
    static constexpr int ItemRole = ObjectRole;
    static constexpr int MaxIncrementalRuns = 8;

    explicit VaultItemListModel(QObject *parent = nullptr) : ObjectListModel("item", parent) {}

    const std::vector<VaultItemViewModel *> &Items() const { return Rows(); }
};

// The signed-in tenant's vaults on the Vaults tab.
class VaultListViewModel : public Tarnwick::Desktop::ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main view model.")
    Q_PROPERTY(QObject *vaults READ VaultsModel CONSTANT)
    Q_PROPERTY(QString filter READ Filter WRITE SetFilter NOTIFY filterChanged)
    Q_PROPERTY(QString summary READ Summary NOTIFY summaryChanged)
    Q_PROPERTY(Tarnwick::KeyVault::Desktop::VaultItemViewModel *selected READ Selected WRITE SetSelected NOTIFY
                   selectedChanged)
    Q_PROPERTY(int selectedIndex READ SelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(Tarnwick::Desktop::Command *refreshCommand READ RefreshCommand CONSTANT)

public:
    explicit VaultListViewModel(KeyVaultServices &services, QObject *parent = nullptr);

    VaultItemListModel *VaultsModel() const { return m_vaults; }
    const std::vector<VaultItemViewModel *> &Vaults() const { return m_vaults->Items(); }
    QString Filter() const { return m_filter; }
    void SetFilter(const QString &filter);
    QString Summary() const { return m_summary; }
    VaultItemViewModel *Selected() const { return m_selected; }
    void SetSelected(VaultItemViewModel *item);
    int SelectedIndex() const { return m_vaults->IndexOf(m_selected); }
    // True while the filter rebuilds the shown lines; selection changes meanwhile are not the user's.
    bool IsRebuilding() const { return m_rebuilding; }

    Tarnwick::Desktop::AsyncRelayCommand *RefreshCommand();

    // Lists the tenant's vaults, shows them, then counts their secrets. Never fails: a failure
    // ends in `error`; a load superseded by a newer one or by Clear changes nothing.
    QCoro::Task<void> LoadAsync(std::stop_token stop = {});
    QCoro::Task<void> RefreshAsync() { return LoadAsync(); }
    // Empties the list (sign-out) and voids every load under way.
    void Clear();
    // The vault's count as the editor now knows it, after the user's own adds and deletes.
    void SetSecretCount(const QUrl &vaultUri, int count);
    // Counts the secrets of these listed vaults again, as a load does, after a copy wrote to
    // them. Never fails; a load or Clear meanwhile drops its counts.
    QCoro::Task<void> RecountAsync(QList<QUrl> vaultUris);
    // Every loaded vault in the list's order, whatever the filter: a snapshot.
    std::vector<Vault::VaultInfo> AllVaults() const;

    // The row the user picked in the view; -1 for none.
    Q_INVOKABLE void select(int row);

signals:
    void filterChanged();
    void summaryChanged();
    void selectedChanged();
    void selectedIndexChanged();
    // After a load's list is applied and after Clear.
    void loaded();

private:
    void SetSummary(const QString &summary);
    void ReplaceList(std::vector<Vault::VaultInfo> vaults);
    void ApplyFilter(bool newList);
    // The counts land only while `ticket`'s load is still the newest.
    QCoro::Task<void> LoadCountsAsync(std::shared_ptr<Vault::IVaultService> service,
                                      std::vector<Vault::VaultInfo> vaults, Tarnwick::Desktop::LoadTicket ticket,
                                      std::stop_token stop);
    // Only the lines of the counted vaults change.
    void ApplyCounts(const Vault::SecretSearchResult &result, const QSet<QUrl> &counted);

    KeyVaultServices &m_services;
    std::vector<VaultItemViewModel *> m_all;
    VaultItemListModel *m_vaults;
    QString m_filter;
    // The load whose list is shown: the counts belong to it.
    std::optional<Tarnwick::Desktop::LoadTicket> m_listedBy;
    QString m_summary;
    QPointer<VaultItemViewModel> m_selected;
    Tarnwick::Desktop::AsyncRelayCommand *m_refreshCommand = nullptr;
    bool m_rebuilding = false;
};

} // namespace Tarnwick::KeyVault::Desktop
