#pragma once

#include "Tarnwick.Desktop/ViewModels/ViewModelBase.h"
#include "Tarnwick.Vault/VaultRecords.h"

#include <QCoro/QCoroTask>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <stop_token>
#include <vector>

namespace Tarnwick::KeyVault::Desktop {

class KeyVaultServices;

// The editor of the open vault. For now it holds only what the main view model and the main
// window use of it: the vault, its name and the filter; its secret rows, its value handling and
// its commands come with the editor screen.
class VaultEditorViewModel : public Tarnwick::Desktop::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main view model for each vault opened.")
    Q_PROPERTY(QString vaultName READ VaultName CONSTANT)
    Q_PROPERTY(QString filter READ Filter WRITE SetFilter NOTIFY filterChanged)

public:
    using VaultsFunction = std::function<std::vector<Vault::VaultInfo>()>;

    VaultEditorViewModel(Vault::VaultInfo vault, KeyVaultServices &services, VaultsFunction allVaults,
                         QObject *parent = nullptr);

    const Vault::VaultInfo &Vault() const { return m_vault; }
    QString VaultName() const { return m_vault.Name; }
    QString Filter() const { return m_filter; }
    void SetFilter(const QString &filter);

    // Loads the vault's secrets. Never fails.
    QCoro::Task<void> LoadAsync(std::stop_token stop = {});
    // Forgets every shown value.
    void HideAllValues();
    // How many times the values were hidden (until the rows exist, the one trace of it).
    int HideCount() const { return m_hideCount; }

signals:
    void filterChanged();

private:
    Vault::VaultInfo m_vault;
    KeyVaultServices &m_services;
    VaultsFunction m_allVaults;
    QString m_filter;
    int m_hideCount = 0;
};

} // namespace Tarnwick::KeyVault::Desktop
