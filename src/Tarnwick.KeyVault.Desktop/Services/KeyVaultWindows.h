#pragma once

#include "IKeyVaultWindows.h"

#include <QPointer>

#include <functional>

class QWindow;

namespace Tarnwick::KeyVault::Desktop {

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

private:
    OwnerProvider m_owner;
    WindowFactory m_factory;
};

} // namespace Tarnwick::KeyVault::Desktop
