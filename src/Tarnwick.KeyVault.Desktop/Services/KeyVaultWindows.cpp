#include "KeyVaultWindows.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/AddSecretViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/CopyToVaultsViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/DeletedSecretsViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/HistoryViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/RecentChangesViewModel.h"

#include "Tarnwick.Desktop/Views/OwnedWindow.h"
#include "Tarnwick.Desktop/Views/WindowPlacement.h"

#include "Tarnwick.Core/Async/Spawn.h"

#include <QCoro/QCoroSignal>
#include <QQmlEngine>
#include <QQuickWindow>

namespace Tarnwick::KeyVault::Desktop {

KeyVaultWindows::KeyVaultWindows(OwnerProvider owner, WindowFactory factory)
    : m_owner(std::move(owner)), m_factory(std::move(factory))
{
}

QQuickWindow *KeyVaultWindows::ShowModeless(const QString &file, QObject *viewModel)
{
    QQuickWindow *window = m_factory(file, viewModel);
    if (viewModel)
        viewModel->setParent(window);
    Show(window);
    return window;
}

void KeyVaultWindows::Show(QQuickWindow *window)
{
    QWindow *owner = m_owner ? m_owner() : nullptr;
    // A closed secondary window is gone for good: a second opening makes a new one.
    QObject::connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        if (!visible)
            window->deleteLater();
    });
    if (owner) {
        // Qt keeps a transient window in front of its parent but does not close it with it, and
        // the process ends only when the last window is gone: close it with the owner ourselves.
        Tarnwick::Desktop::OwnedWindow::Own(window, owner);
        QPointer<QQuickWindow> owned(window);
        QObject::connect(owner, &QWindow::visibleChanged, window, [owned](bool visible) {
            if (!visible && owned)
                owned->close();
        });
        QObject::connect(owner, &QObject::destroyed, window, [owned] {
            if (owned)
                owned->close();
        });
    } else {
        // On its own: a top-level window of its own, with its own taskbar entry.
        window->setTransientParent(nullptr);
        window->setFlags((window->flags() & ~Qt::WindowType_Mask) | Qt::Window);
    }
    window->setModality(Qt::NonModal);
    window->show();
}

QCoro::Task<void> KeyVaultWindows::ShowModalAsync(QString file, QObject *viewModel)
{
    QWindow *owner = m_owner ? m_owner() : nullptr;
    if (!owner)
        co_return;
    QPointer<QQuickWindow> window(m_factory(file, viewModel));
    window->setTransientParent(owner);
    Tarnwick::Desktop::WindowPlacement::PlaceOver(*window, *owner);
    window->setModality(Qt::WindowModal);
    window->show();
    while (window && window->isVisible())
        co_await qCoro(window.data(), &QWindow::visibleChanged);
    if (window)
        window->deleteLater();
}

void KeyVaultWindows::ShowHistory(HistoryViewModel *viewModel)
{
    ShowModeless(QStringLiteral("Views/HistoryWindow.qml"), viewModel);
}

void KeyVaultWindows::ShowDeleted(DeletedSecretsViewModel *viewModel)
{
    ShowModeless(QStringLiteral("Views/DeletedSecretsWindow.qml"), viewModel);
}

QCoro::Task<void> KeyVaultWindows::ShowAddAsync(AddSecretViewModel *viewModel)
{
    // The caller keeps the view model, which has no parent: the QML engine must never take it
    // for its own and collect it.
    QQmlEngine::setObjectOwnership(viewModel, QQmlEngine::CppOwnership);
    return ShowModalAsync(QStringLiteral("Views/AddSecretWindow.qml"), viewModel);
}

void KeyVaultWindows::ShowChanges(RecentChangesViewModel *viewModel)
{
    QQuickWindow *window = m_factory(QStringLiteral("Views/RecentChangesWindow.qml"), viewModel);
    // Not the window's child: a load still under way when the window closes ends against the
    // view model, which goes only then.
    QQmlEngine::setObjectOwnership(viewModel, QQmlEngine::CppOwnership);
    QPointer<RecentChangesViewModel> kept(viewModel);
    QObject::connect(window, &QObject::destroyed, &viewModel->Work(), [kept] {
        if (kept)
            kept->Work().DeleteWhenIdle(kept);
    });
    Show(window);
}

QCoro::Task<void> KeyVaultWindows::ShowCopyAsync(CopyToVaultsViewModel *viewModel)
{
    QQmlEngine::setObjectOwnership(viewModel, QQmlEngine::CppOwnership);
    return ShowModalAsync(QStringLiteral("Views/CopyToVaultsWindow.qml"), viewModel);
}

void KeyVaultWindows::OpenHistory(KeyVaultServices &services, const Vault::VaultInfo &vault, const QString &name,
                                  std::function<void()> reload)
{
    auto *viewModel = new HistoryViewModel(vault, name, services, std::move(reload));
    QPointer<HistoryViewModel> opened(viewModel);
    ShowHistory(viewModel);
    if (opened)
        Core::Async::spawn(opened->LoadAsync(), QStringLiteral("Reading a secret's history"));
}

void KeyVaultWindows::OpenDeleted(KeyVaultServices &services, const Vault::VaultInfo &vault,
                                  std::function<void()> reload)
{
    auto *viewModel = new DeletedSecretsViewModel(vault, services, std::move(reload));
    QPointer<DeletedSecretsViewModel> opened(viewModel);
    ShowDeleted(viewModel);
    if (opened)
        Core::Async::spawn(opened->LoadAsync(), QStringLiteral("Reading the deleted secrets"));
}

QCoro::Task<void> KeyVaultWindows::OpenAddAsync(KeyVaultServices &services, Vault::VaultInfo vault,
                                                std::vector<QString> names, std::function<void()> reload)
{
    // An add may still be under way when the dialog closes; it ends on its own and the view
    // model goes once the events of the moment are done.
    auto *viewModel = new AddSecretViewModel(std::move(vault), names, services, std::move(reload));
    QPointer<AddSecretViewModel> opened(viewModel);
    co_await ShowAddAsync(viewModel);
    if (opened)
        opened->deleteLater();
}

void KeyVaultWindows::OpenChanges(KeyVaultServices &services, const Vault::VaultInfo &vault)
{
    auto *viewModel = new RecentChangesViewModel(vault, services);
    ShowChanges(viewModel);
    Core::Async::spawn(viewModel->LoadAsync(), QStringLiteral("Reading a vault's recent changes"));
}

QCoro::Task<void> KeyVaultWindows::OpenCopyAsync(KeyVaultServices &services, Vault::VaultInfo vault, QString name,
                                                 std::vector<Vault::VaultInfo> vaults)
{
    auto *viewModel = new CopyToVaultsViewModel(std::move(vault), std::move(name), vaults, services);
    QPointer<CopyToVaultsViewModel> opened(viewModel);
    Core::Async::spawn(viewModel->LoadAsync(), QStringLiteral("Reading a secret's state in every vault"));
    if (opened)
        co_await ShowCopyAsync(opened);
    // A read or a copy still under way when the dialog closes ends against the view model,
    // which goes only then.
    if (opened)
        opened->Work().DeleteWhenIdle(opened);
}

} // namespace Tarnwick::KeyVault::Desktop
