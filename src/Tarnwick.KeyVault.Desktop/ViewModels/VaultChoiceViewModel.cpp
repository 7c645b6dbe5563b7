#include "VaultChoiceViewModel.h"

#include "Tarnwick.KeyVault.Desktop/Services/VaultAddress.h"

#include "Tarnwick.Desktop/Services/RegionNames.h"

#include <QSet>

namespace Tarnwick::KeyVault::Desktop {

VaultChoiceViewModel::VaultChoiceViewModel(Vault::VaultInfo vault, QObject *parent)
    : ViewModelBase(parent), m_vault(std::move(vault))
{
}

QString VaultChoiceViewModel::Region() const
{
    return Tarnwick::Desktop::RegionNames::Label(m_vault.Location);
}

void VaultChoiceViewModel::SetIsChecked(bool checked)
{
    SetProperty(m_isChecked, checked, &VaultChoiceViewModel::isCheckedChanged);
}

void VaultChoiceViewModel::Sync(VaultChoiceListModel &list, const std::vector<Vault::VaultInfo> &vaults)
{
    QSet<QString> ticked;
    for (const VaultChoiceViewModel *choice : list.Choices()) {
        if (choice->IsChecked())
            ticked.insert(VaultAddress::Key(choice->Vault().VaultUri));
    }
    std::vector<VaultChoiceViewModel *> choices;
    choices.reserve(vaults.size());
    for (const Vault::VaultInfo &vault : vaults) {
        auto *choice = new VaultChoiceViewModel(vault, &list);
        choice->m_isChecked = ticked.contains(VaultAddress::Key(vault.VaultUri));
        choices.push_back(choice);
    }
    list.Replace(std::move(choices));
}

std::vector<Vault::VaultInfo> VaultChoiceListModel::CheckedVaults() const
{
    std::vector<Vault::VaultInfo> vaults;
    for (const VaultChoiceViewModel *choice : Choices()) {
        if (choice->IsChecked())
            vaults.push_back(choice->Vault());
    }
    return vaults;
}

QVariant VaultChoiceListModel::data(const QModelIndex &index, int role) const
{
    if (role != RegionRole && role != IsCheckedRole)
        return ObjectListModel::data(index, role);
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const VaultChoiceViewModel *choice = At(index.row());
    return role == RegionRole ? QVariant(choice->Region()) : QVariant(choice->IsChecked());
}

bool VaultChoiceListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != IsCheckedRole && role != Qt::CheckStateRole)
        return false;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const bool checked = role == Qt::CheckStateRole ? value.toInt() == Qt::Checked : value.toBool();
    // The entry announces the change, which reaches the view as dataChanged.
    At(index.row())->SetIsChecked(checked);
    return true;
}

Qt::ItemFlags VaultChoiceListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return ObjectListModel::flags(index);
    return ObjectListModel::flags(index) | Qt::ItemIsUserCheckable | Qt::ItemIsEditable;
}

QHash<int, QByteArray> VaultChoiceListModel::roleNames() const
{
    QHash<int, QByteArray> names = ObjectListModel::roleNames();
    names.insert(RegionRole, "region");
    names.insert(IsCheckedRole, "isChecked");
    return names;
}

void VaultChoiceListModel::Replace(std::vector<VaultChoiceViewModel *> choices)
{
    const std::vector<VaultChoiceViewModel *> old = Choices();
    for (VaultChoiceViewModel *choice : choices) {
        connect(choice, &VaultChoiceViewModel::isCheckedChanged, this, [this, choice] {
            const QModelIndex at = index(IndexOf(choice));
            emit dataChanged(at, at, {IsCheckedRole});
        });
    }
    Reset(std::move(choices));
    // A view may still hold an old entry until its delegates go.
    for (VaultChoiceViewModel *choice : old) {
        disconnect(choice, nullptr, this, nullptr);
        choice->deleteLater();
    }
}

} // namespace Tarnwick::KeyVault::Desktop
