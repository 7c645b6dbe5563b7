#include "KeyVaultWindows.h"

#include <QCoro/QCoroSignal>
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
        window->setTransientParent(owner);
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
    }
    // A window of its own kind in both cases (not a dialog): the owned one stays in front of its
    // owner through the transient parent; the other one gets its own taskbar entry.
    window->setFlags((window->flags() & ~Qt::WindowType_Mask) | Qt::Window);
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
    window->setModality(Qt::WindowModal);
    window->show();
    while (window && window->isVisible())
        co_await qCoro(window.data(), &QWindow::visibleChanged);
    if (window)
        window->deleteLater();
}

} // namespace Tarnwick::KeyVault::Desktop
