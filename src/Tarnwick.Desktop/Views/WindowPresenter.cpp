#include "WindowPresenter.h"

#include "QmlModule.h"
#include "WindowPlacement.h"

#include "Tarnwick.Desktop/ViewModels/CrashViewModel.h"
#include "Tarnwick.Desktop/ViewModels/SettingsViewModel.h"

#include "Tarnwick.Core/Errors.h"

#include <QCoro/QCoroSignal>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>

namespace Tarnwick::Desktop {

WindowPresenter::WindowPresenter(QQmlEngine &engine) : m_engine(&engine)
{
    QmlModule::PrepareEngine(engine);
}

QQuickWindow *WindowPresenter::Create(const QString &file, const QVariantMap &properties)
{
    if (!m_engine)
        throw Core::Error(QStringLiteral("The windows cannot be made any more: the QML engine is gone."));
    QQmlComponent component(m_engine, QmlModule::FileUrl(file));
    std::unique_ptr<QObject> made(component.createWithInitialProperties(properties));
    auto *window = qobject_cast<QQuickWindow *>(made.get());
    if (!window)
        throw Core::Error(
            QStringLiteral("The window %1 could not be made: %2").arg(file, component.errorString().trimmed()));
    made.release();
    return window;
}

QCoro::Task<QVariant> WindowPresenter::ShowModalAsync(QQuickWindow *window, QWindow *owner)
{
    QPointer<QQuickWindow> shown(window);
    shown->setTransientParent(owner);
    if (owner)
        WindowPlacement::PlaceOver(*shown, *owner);
    shown->setModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    shown->show();
    // The dialog takes the keyboard, so its Enter and Escape work at once.
    shown->requestActivate();
    while (shown && shown->isVisible())
        co_await qCoro(shown.data(), &QWindow::visibleChanged);
    if (!shown)
        co_return QVariant();
    const QVariant answer = shown->property("answer");
    shown->deleteLater();
    co_return answer;
}

QCoro::Task<std::optional<bool>> WindowPresenter::ConfirmAsync(QWindow *owner, ConfirmRequest request)
{
    auto *window = Create(QStringLiteral("Views/ConfirmWindow.qml"),
                          {{QStringLiteral("question"), request.Question}, {QStringLiteral("detail"), request.Detail}});
    const QVariant answer = co_await ShowModalAsync(window, owner);
    if (answer.userType() != QMetaType::Bool)
        co_return std::nullopt;
    co_return answer.toBool();
}

QCoro::Task<void> WindowPresenter::ShowCrashAsync(QWindow *owner, QString appName, QString report, bool lastTime)
{
    auto viewModel = std::make_unique<CrashViewModel>(std::move(appName), std::move(report), lastTime);
    auto *window = Create(QStringLiteral("Views/CrashWindow.qml"),
                          {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel.get())}});
    // The window's texts live as long as the window.
    viewModel.release()->setParent(window);
    co_await ShowModalAsync(window, owner);
}

QCoro::Task<void> WindowPresenter::ShowAboutAsync(QWindow *owner, QString appName, QString note)
{
    auto viewModel = std::make_unique<AboutViewModel>(std::move(appName), std::move(note));
    auto *window = Create(QStringLiteral("Views/AboutWindow.qml"),
                          {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel.get())}});
    // The window's texts live as long as the window.
    viewModel.release()->setParent(window);
    co_await ShowModalAsync(window, owner);
}

QCoro::Task<bool> WindowPresenter::ShowSettingsAsync(QWindow *owner, SettingsViewModel *viewModel)
{
    auto *window = Create(QStringLiteral("Views/SettingsWindow.qml"),
                          {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel)}});
    const QVariant answer = co_await ShowModalAsync(window, owner);
    co_return answer.userType() == QMetaType::Bool &&answer.toBool();
}

} // namespace Tarnwick::Desktop
