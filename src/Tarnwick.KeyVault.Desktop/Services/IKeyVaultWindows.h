#pragma once

#include "Tarnwick.Vault/VaultRecords.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <vector>

class QObject;
class QQuickWindow;

namespace Tarnwick::KeyVault::Desktop {

class KeyVaultServices;

// The one place that opens the application's secondary windows, so that view models never make
// views. The history, deleted-secrets, recent-changes, copy and add-secret operations are thin
// calls of these two with their window's file, added with their screens.
class IKeyVaultWindows
{
public:
    virtual ~IKeyVaultWindows() = default;

    // A new window of the file with the view model as its `viewModel`, shown modeless: owned by
    // the main window (in front of it, closing with it) or, with no main window, on its own with
    // a taskbar entry. The window takes the view model and deletes both when it closes. Returns
    // at once with the window.
    virtual QQuickWindow *ShowModeless(const QString &file, QObject *viewModel) = 0;

    // A new window of the file shown as a dialog over the main window; ends when it closes. With
    // no main window nothing is shown and it ends at once. The caller keeps the view model,
    // which carries any result.
    virtual QCoro::Task<void> ShowModalAsync(QString file, QObject *viewModel) = 0;

    // The vault editor's windows, each handed what its view model is made of: the hub, the
    // vault, and where the window may change the vault's list, a callback that reloads the
    // editor without waiting. An opener whose window does not exist yet shows nothing (and a
    // modal one ends at once).

    // The secret's version history, modeless.
    virtual void OpenHistory(KeyVaultServices &, const Vault::VaultInfo &, const QString & /*name*/,
                             std::function<void()> /*reload*/)
    {
    }
    // The vault's deleted secrets, modeless.
    virtual void OpenDeleted(KeyVaultServices &, const Vault::VaultInfo &, std::function<void()> /*reload*/) {}
    // The vault's recent changes from its audit logs, modeless.
    virtual void OpenChanges(KeyVaultServices &, const Vault::VaultInfo &) {}
    // The add-secret dialog, given the names the vault holds; ends when it closes.
    virtual QCoro::Task<void> OpenAddAsync(KeyVaultServices &, Vault::VaultInfo, std::vector<QString> /*names*/,
                                           std::function<void()> /*reload*/)
    {
        co_return;
    }
    // The copy-to-other-vaults dialog for one secret, given every listed vault; ends when it closes.
    virtual QCoro::Task<void> OpenCopyAsync(KeyVaultServices &, Vault::VaultInfo, QString /*name*/,
                                            std::vector<Vault::VaultInfo> /*vaults*/)
    {
        co_return;
    }
};

} // namespace Tarnwick::KeyVault::Desktop
