#pragma once

#include <QObject>
#include <QQuickWindow>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

namespace Tarnwick::Desktop {
class WindowPresenter;
}

namespace Tarnwick::KeyVault::Desktop {

class MainViewModel;

// The window matters of the main window that its markup cannot do alone: the dialogs over it,
// the help page's address and the Ctrl+F focus rule.
class MainWindowActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application at start-up.")
    Q_PROPERTY(QString helpAddress READ HelpAddress CONSTANT)

public:
    static constexpr const char *AboutNote =
        "Tarnwick acts as you, with your own Azure access. Sign in once in your browser and Tarnwick remembers you, "
        "in your system's secure store.";

    MainWindowActions(MainViewModel &main, Tarnwick::Desktop::WindowPresenter &presenter, QObject *parent = nullptr);

    QString HelpAddress() const;

    // The settings dialog over the window, with a new settings view model.
    Q_INVOKABLE void showSettings(QQuickWindow *owner);
    Q_INVOKABLE void showAbout(QQuickWindow *owner);

    // The box the Ctrl+F rule focuses: the Find box off the Vaults tab, else the editor's filter
    // with a vault open, else the vault filter.
    Q_INVOKABLE QString findBoxName() const;
    // Focuses the first visible text box of that exact name (depth first) and selects its text;
    // answers whether there was one.
    Q_INVOKABLE bool focusBox(QQuickWindow *window, const QString &name);
    // Vault > Find in all vaults...: the Find tab, and its search box focused once the tab is laid
    // out. Signed out: nothing.
    Q_INVOKABLE void showFind(QQuickWindow *window);

private:
    MainViewModel &m_main;
    Tarnwick::Desktop::WindowPresenter &m_presenter;
};

} // namespace Tarnwick::KeyVault::Desktop
