#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QObject;
class QQuickWindow;

namespace Tarnwick::KeyVault::Desktop {

class AddSecretViewModel;
class DeletedSecretsViewModel;
class HistoryViewModel;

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

    // A new history window, modeless; the caller starts the view model's load.
    void ShowHistory(HistoryViewModel *viewModel);
    // A new deleted-secrets window, modeless; the caller starts the view model's load.
    void ShowDeleted(DeletedSecretsViewModel *viewModel);
    // The add-secret dialog over the main window; ends when it closes.
    QCoro::Task<void> ShowAddAsync(AddSecretViewModel *viewModel);
};

} // namespace Tarnwick::KeyVault::Desktop
