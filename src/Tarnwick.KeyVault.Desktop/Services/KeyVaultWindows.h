#pragma once

#include "IKeyVaultWindows.h"

#include <QPointer>

#include <functional>

class QWindow;

namespace Tarnwick::KeyVault::Desktop {

class AddSecretViewModel;
class CopyToVaultsViewModel;
class DeletedSecretsViewModel;
class HistoryViewModel;
class RecentChangesViewModel;

class KeyVaultWindows final : public IKeyVaultWindows
{
public:
    // The window new windows belong to, read at each opening; null when there is none.
    using OwnerProvider = std::function<QWindow *()>;
    // Makes (not shows) a window of the file with the view model set; throws when it cannot.
    using WindowFactory = std::function<QQuickWindow *(const QString &file, QObject *viewModel)>;

    KeyVaultWindows(OwnerProvider owner, WindowFactory factory);

    QQuickWindow *ShowModeless(const QString &file, QObject *viewModel) override;
    QCoro::Task<void> ShowModalAsync(QString file, QObject *viewModel) override;

    // Shows a made window modeless as above.
    void Show(QQuickWindow *window);

    // A new history window, modeless; the window takes the view model. The caller starts its load.
    void ShowHistory(HistoryViewModel *viewModel);
    // A new deleted-secrets window, modeless; the window takes the view model. The caller starts
    // its load.
    void ShowDeleted(DeletedSecretsViewModel *viewModel);
    // The add-secret dialog over the main window; ends when it closes. The caller keeps the view
    // model.
    QCoro::Task<void> ShowAddAsync(AddSecretViewModel *viewModel);
    // A new recent-changes window, modeless. The view model outlives the window until its last
    // load has ended, then goes. The caller starts its load.
    void ShowChanges(RecentChangesViewModel *viewModel);
    // The copy dialog over the main window; ends when it closes. The caller keeps the view model.
    QCoro::Task<void> ShowCopyAsync(CopyToVaultsViewModel *viewModel);

    // The editor's openers: each makes its view model, shows its window and, for the modeless
    // ones, starts the first load without waiting for it.
    void OpenHistory(KeyVaultServices &services, const Vault::VaultInfo &vault, const QString &name,
                     std::function<void()> reload) override;
    void OpenDeleted(KeyVaultServices &services, const Vault::VaultInfo &vault, std::function<void()> reload) override;
    QCoro::Task<void> OpenAddAsync(KeyVaultServices &services, Vault::VaultInfo vault, std::vector<QString> names,
                                   std::function<void()> reload) override;
    void OpenChanges(KeyVaultServices &services, const Vault::VaultInfo &vault) override;
    QCoro::Task<void> OpenCopyAsync(KeyVaultServices &services, Vault::VaultInfo vault, QString name,
                                    std::vector<Vault::VaultInfo> vaults) override;

private:
    OwnerProvider m_owner;
    WindowFactory m_factory;
};

} // namespace Tarnwick::KeyVault::Desktop
