#pragma once

#include "Tarnwick.Desktop/Services/DialogService.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class QQmlEngine;
class QQuickWindow;
class QWindow;

namespace Tarnwick::Desktop {

class SettingsViewModel;

// Makes the module's windows and shows them modal over an owner: what the dialog service, the
// crash handling and the main window hand their presenters to.
class WindowPresenter
{
public:
    explicit WindowPresenter(QQmlEngine &engine);

    // A window of the module (such as "Views/ConfirmWindow.qml") with its required properties
    // set; the caller owns it. Throws Core::Error when the file cannot be made into a window.
    QQuickWindow *Create(const QString &file, const QVariantMap &properties);

    // Shows the window modal over the owner and ends once it is hidden; answers its `answer`
    // (undefined when it was closed by its frame). Deletes the window afterwards.
    static QCoro::Task<QVariant> ShowModalAsync(QQuickWindow *window, QWindow *owner);

    // The confirm window: true for Yes, false for No, none when closed by its frame.
    QCoro::Task<std::optional<bool>> ConfirmAsync(QWindow *owner, ConfirmRequest request);
    QCoro::Task<void> ShowCrashAsync(QWindow *owner, QString appName, QString report, bool lastTime);
    QCoro::Task<void> ShowAboutAsync(QWindow *owner, QString appName, QString note);
    // True when the settings were saved.
    QCoro::Task<bool> ShowSettingsAsync(QWindow *owner, SettingsViewModel *viewModel);

private:
    QPointer<QQmlEngine> m_engine;
};

} // namespace Tarnwick::Desktop
