#pragma once

#include "Tarnwick.Desktop/ViewModels/ObjectListModel.h"
#include "Tarnwick.Desktop/ViewModels/ViewModelBase.h"
#include "Tarnwick.Vault/VaultRecords.h"

#include <QtQmlIntegration/qqmlintegration.h>

#include <vector>

namespace Tarnwick::KeyVault::Desktop {

class VaultChoiceListModel;

// One tickable vault of a screen's tick list. Its vault never changes, so only the tick is
// announced.
class VaultChoiceViewModel : public Tarnwick::Desktop::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the tick list.")
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString region READ Region CONSTANT)
    Q_PROPERTY(bool isChecked READ IsChecked WRITE SetIsChecked NOTIFY isCheckedChanged)

public:
    explicit VaultChoiceViewModel(Vault::VaultInfo vault, QObject *parent = nullptr);

    const Vault::VaultInfo &Vault() const { return m_vault; }
    QString Name() const { return m_vault.Name; }
    QString Region() const;
    bool IsChecked() const { return m_isChecked; }
    void SetIsChecked(bool checked);

    // Rebuilds the list from the vault list in its order, in one reset. A vault keeps its tick
    // when a ticked entry had the same address (compared as addresses); every entry is new.
    static void Sync(VaultChoiceListModel &list, const std::vector<Vault::VaultInfo> &vaults);

signals:
    void isCheckedChanged();

private:
    Vault::VaultInfo m_vault;
    bool m_isChecked = false;
};

// A screen's tick list (Compare, Rules check): one entry per listed vault, in the vault list's
// order. It owns its entries; each sync replaces them all. The checked role can be written by
// a view as well as the entry's own property.
class VaultChoiceListModel final : public Tarnwick::Desktop::ObjectListModel<VaultChoiceViewModel>
{
    Q_OBJECT

public:
    enum ChoiceRoles
    {
        ChoiceRole = ObjectRole,
        RegionRole = NameRole + 1,
        IsCheckedRole,
    };

    explicit VaultChoiceListModel(QObject *parent = nullptr) : ObjectListModel("choice", parent) {}

    const std::vector<VaultChoiceViewModel *> &Choices() const { return Rows(); }
    // The vaults of the ticked entries, in list order.
    std::vector<Vault::VaultInfo> CheckedVaults() const;

    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    friend class VaultChoiceViewModel;
    void Replace(std::vector<VaultChoiceViewModel *> choices);
};

} // namespace Tarnwick::KeyVault::Desktop
