#include "MainWindowActions.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/MainViewModel.h"

#include "Tarnwick.Desktop/ViewModels/SettingsViewModel.h"
#include "Tarnwick.Desktop/Views/WindowPresenter.h"

#include "Tarnwick.Core/Async/Spawn.h"
#include "Tarnwick.Core/TarnwickPaths.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace Tarnwick::KeyVault::Desktop {

namespace {

QQuickItem *FindBox(QQuickItem *item, const QString &name)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name && item->inherits("QQuickTextInput"))
        return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = FindBox(child, name))
            return found;
    }
    return nullptr;
}

// The closed window goes with a deferred delete and binds to its view model until then, so the
// view model goes the same way, after it.
struct LaterDelete
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

QCoro::Task<void> ShowSettingsAsync(Tarnwick::Desktop::WindowPresenter &presenter, QPointer<QQuickWindow> owner,
                                    std::unique_ptr<Tarnwick::Desktop::SettingsViewModel, LaterDelete> viewModel)
{
    if (!owner)
        co_return;
    co_await presenter.ShowSettingsAsync(owner, viewModel.get());
}

} // namespace

MainWindowActions::MainWindowActions(MainViewModel &main, Tarnwick::Desktop::WindowPresenter &presenter,
                                     QObject *parent)
    : QObject(parent), m_main(main), m_presenter(presenter)
{
}

QString MainWindowActions::HelpAddress() const
{
    return Core::TarnwickLinks::Help(QStringLiteral("keyvault"));
}

void MainWindowActions::showSettings(QQuickWindow *owner)
{
    std::unique_ptr<Tarnwick::Desktop::SettingsViewModel, LaterDelete> viewModel(m_main.CreateSettings());
    Core::Async::spawn(ShowSettingsAsync(m_presenter, owner, std::move(viewModel)), QStringLiteral("Settings"));
}

void MainWindowActions::showAbout(QQuickWindow *owner)
{
    Core::Async::spawn(
        m_presenter.ShowAboutAsync(owner, QStringLiteral("Tarnwick Key Vault"), QString::fromUtf8(AboutNote)),
        QStringLiteral("About"));
}

QString MainWindowActions::findBoxName() const
{
    if (m_main.SelectedTab() != MainViewModel::VaultsTab)
        return QStringLiteral("FindText");
    if (m_main.HasEditor())
        return QStringLiteral("SecretFilter");
    return QStringLiteral("VaultFilter");
}

bool MainWindowActions::focusBox(QQuickWindow *window, const QString &name)
{
    if (!window)
        return false;
    QQuickItem *box = FindBox(window->contentItem(), name);
    if (!box)
        return false;
    box->forceActiveFocus(Qt::ShortcutFocusReason);
    QMetaObject::invokeMethod(box, "selectAll");
    return true;
}

void MainWindowActions::showFind(QQuickWindow *window)
{
    if (!m_main.Account().IsSignedIn())
        return;
    m_main.SetSelectedTab(MainViewModel::FindTab);
    // The tab's view becomes visible with the next layout pass; the box is sought after it.
    QPointer<QQuickWindow> target(window);
    QMetaObject::invokeMethod(
        this,
        [this, target] {
            if (target)
                focusBox(target, QStringLiteral("FindText"));
        },
        Qt::QueuedConnection);
}

} // namespace Tarnwick::KeyVault::Desktop
