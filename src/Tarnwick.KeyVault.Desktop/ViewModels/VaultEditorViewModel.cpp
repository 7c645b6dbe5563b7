#include "VaultEditorViewModel.h"

namespace Tarnwick::KeyVault::Desktop {

VaultEditorViewModel::VaultEditorViewModel(Vault::VaultInfo vault, KeyVaultServices &services,
                                           VaultsFunction allVaults, QObject *parent)
    : ViewModelBase(parent), m_vault(std::move(vault)), m_services(services), m_allVaults(std::move(allVaults))
{
}

void VaultEditorViewModel::SetFilter(const QString &filter)
{
    SetProperty(m_filter, filter, &VaultEditorViewModel::filterChanged);
}

QCoro::Task<void> VaultEditorViewModel::LoadAsync(std::stop_token)
{
    co_return;
}

void VaultEditorViewModel::HideAllValues()
{
    ++m_hideCount;
}

} // namespace Tarnwick::KeyVault::Desktop
