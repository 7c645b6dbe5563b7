#pragma once

#include "KeyVaultEnvironment.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <memory>

class QQmlEngine;

namespace Tarnwick::Core {
class SignInService;
class ProfilePhotoService;
} // namespace Tarnwick::Core

namespace Tarnwick::Desktop {
class AccountViewModel;
class DialogService;
class SettingsStore;
class ThemeSwitcher;
class UpdateChecks;
class WindowPresenter;
} // namespace Tarnwick::Desktop

namespace Tarnwick::KeyVault::Desktop {

class KeyVaultServices;
class KeyVaultWindows;
class MainViewModel;
class MainWindowActions;

// The composition root: creates every long-lived object of the process once, in a fixed order,
// wires them together and shows the main window. Everything it builds lives as long as it does
// (the process, in the product). The QML engine stands for the UI toolkit and exists before
// everything else; the Fusion style must be chosen before the engine loads a control.
class App
{
public:
    static constexpr const char *AppName = "Tarnwick Key Vault";

    explicit App(KeyVaultEnvironment environment = KeyVaultEnvironment::Product());
    ~App();
    App(const App &) = delete;
    App &operator=(const App &) = delete;

    // Chooses the style of the whole process; before the first engine.
    static void PrepareToolkit();

    // Builds everything and shows the main window; then posts the account's first refresh.
    void Start();

    QQmlEngine &Engine() const { return *m_engine; }
    QQuickWindow *MainWindow() const { return m_mainWindow; }
    KeyVaultServices &Services() const { return *m_services; }
    MainViewModel &Main() const { return *m_main; }
    Tarnwick::Desktop::SettingsStore &Settings() const { return *m_settings; }
    const KeyVaultEnvironment &Environment() const { return m_environment; }

private:
    KeyVaultEnvironment m_environment;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<Tarnwick::Desktop::WindowPresenter> m_presenter;
    std::unique_ptr<Tarnwick::Desktop::SettingsStore> m_settings;
    std::unique_ptr<Tarnwick::Desktop::ThemeSwitcher> m_theme;
    std::unique_ptr<Core::SignInService> m_signIn;
    std::unique_ptr<Core::ProfilePhotoService> m_photos;
    std::unique_ptr<Tarnwick::Desktop::AccountViewModel> m_account;
    std::unique_ptr<Tarnwick::Desktop::DialogService> m_dialogs;
    std::unique_ptr<KeyVaultWindows> m_windows;
    std::unique_ptr<KeyVaultServices> m_services;
    std::unique_ptr<MainViewModel> m_main;
    std::unique_ptr<MainWindowActions> m_actions;
    std::unique_ptr<Tarnwick::Desktop::UpdateChecks> m_updates;
    QPointer<QQuickWindow> m_mainWindow;
    bool m_attached = false;
};

} // namespace Tarnwick::KeyVault::Desktop
