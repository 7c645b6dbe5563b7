#pragma once

#include "AppsViewModel.h"
#include "CompareViewModel.h"
#include "FindViewModel.h"
#include "RulesCheckViewModel.h"
#include "VaultEditorViewModel.h"
#include "VaultListViewModel.h"

#include "Tarnwick.Assistant/AssistantRecords.h"
#include "Tarnwick.Desktop/ViewModels/AssistantViewModel.h"
#include "Tarnwick.Desktop/ViewModels/AccountViewModel.h"
#include "Tarnwick.Desktop/ViewModels/RelayCommand.h"
#include "Tarnwick.Desktop/ViewModels/SettingsViewModel.h"
#include "Tarnwick.Desktop/ViewModels/ViewModelBase.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

namespace Tarnwick::KeyVault::Desktop {

class KeyVaultServices;

// The root view model and the main window's data context: owns the screens' view models, holds
// the editor of the open vault and ties them to the account and the settings.
class MainViewModel : public Tarnwick::Desktop::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application at start-up.")
    Q_PROPERTY(Tarnwick::Desktop::AccountViewModel *account READ AccountValue CONSTANT)
    Q_PROPERTY(Tarnwick::KeyVault::Desktop::VaultListViewModel *vaults READ Vaults CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::AssistantViewModel *assistant READ Assistant CONSTANT)
    Q_PROPERTY(bool showAssistant READ ShowAssistant WRITE SetShowAssistant NOTIFY showAssistantChanged)
    Q_PROPERTY(Tarnwick::Desktop::Command *toggleAssistantCommand READ ToggleAssistantCommand CONSTANT)
    Q_PROPERTY(Tarnwick::KeyVault::Desktop::CompareViewModel *compare READ Compare CONSTANT)
    Q_PROPERTY(Tarnwick::KeyVault::Desktop::AppsViewModel *apps READ Apps CONSTANT)
    Q_PROPERTY(Tarnwick::KeyVault::Desktop::VaultEditorViewModel *editor READ Editor NOTIFY editorChanged)
    Q_PROPERTY(Tarnwick::KeyVault::Desktop::FindViewModel *find READ Find CONSTANT)
    Q_PROPERTY(Tarnwick::KeyVault::Desktop::RulesCheckViewModel *rulesCheck READ RulesCheck CONSTANT)
    Q_PROPERTY(bool hasEditor READ HasEditor NOTIFY editorChanged)
    Q_PROPERTY(int selectedTab READ SelectedTab WRITE SetSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(Tarnwick::Desktop::Command *refreshCurrentCommand READ RefreshCurrentCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *addSecretCommand READ AddSecretCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *showChangesCommand READ ShowChangesCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *showDeletedCommand READ ShowDeletedCommand CONSTANT)

public:
    // The tabs of the main window, in the order they are shown.
    enum Tab
    {
        VaultsTab = 0,
        FindTab = 1,
        CompareTab = 2,
        RulesCheckTab = 3,
        AppsTab = 4,
    };

    // The Apps tab's health wait takes its defaults unless `apps` says otherwise.
    explicit MainViewModel(KeyVaultServices &services, AppsViewModel::Timings apps = {}, QObject *parent = nullptr);

    Tarnwick::Desktop::AccountViewModel &Account() const;
    Tarnwick::Desktop::AssistantViewModel *Assistant() const { return m_assistant; }
    bool ShowAssistant() const { return m_showAssistant; }
    void SetShowAssistant(bool show);
    void ToggleAssistant() { SetShowAssistant(!m_showAssistant); }
    Tarnwick::Desktop::RelayCommand *ToggleAssistantCommand();
    VaultListViewModel *Vaults() const { return m_vaults; }
    CompareViewModel *Compare() const { return m_compare; }
    AppsViewModel *Apps() const { return m_apps; }
    VaultEditorViewModel *Editor() const { return m_editor; }
    FindViewModel *Find() const { return m_find; }
    RulesCheckViewModel *RulesCheck() const { return m_rulesCheck; }
    bool HasEditor() const { return m_editor != nullptr; }
    int SelectedTab() const { return m_selectedTab; }
    void SetSelectedTab(int tab);

    Tarnwick::Desktop::AsyncRelayCommand *RefreshCurrentCommand();
    Tarnwick::Desktop::AsyncRelayCommand *AddSecretCommand();
    Tarnwick::Desktop::RelayCommand *ShowChangesCommand();
    Tarnwick::Desktop::RelayCommand *ShowDeletedCommand();

    // Reads who is signed in; a failure becomes the account's error text. Never fails.
    QCoro::Task<void> StartAsync();
    // Reloads what the tab on show shows; nothing while signed out.
    QCoro::Task<void> RefreshCurrentAsync();
    QCoro::Task<void> AddSecretAsync();
    void ShowChanges();
    void ShowDeleted();
    // The open editor and every window showing values forget them (the window was minimised).
    Q_INVOKABLE void hideValues() { HideValues(); }
    void HideValues();
    // A new settings view model for the settings dialog; the caller owns it.
    Q_INVOKABLE Tarnwick::Desktop::SettingsViewModel *createSettings();
    Tarnwick::Desktop::SettingsViewModel *CreateSettings();

    // Shows the listed vault with the same address in the editor, filtered to the text.
    void OpenInEditor(const Vault::VaultInfo &vault, const QString &filter);
    // What the screen on show tells the assistant; never a secret value.
    Tarnwick::Assistant::AssistantContext AssistantContext() const;

signals:
    void showAssistantChanged();
    void editorChanged();
    void selectedTabChanged();

private:
    Tarnwick::Desktop::AccountViewModel *AccountValue() const { return &Account(); }
    void SetEditor(VaultEditorViewModel *editor);
    void LoadAppsIfShown();
    void OnAccountChanged(const QString &name);
    // Everything of the account that was signed in goes.
    void OnAccountLeft();
    void OnVaultsChanged(const QString &name);
    void OnVaultsLoaded();
    QCoro::Task<void> OnSettingsChangedAsync();

    KeyVaultServices &m_services;
    Tarnwick::Desktop::AssistantViewModel *m_assistant;
    VaultListViewModel *m_vaults;
    FindViewModel *m_find;
    CompareViewModel *m_compare;
    RulesCheckViewModel *m_rulesCheck;
    AppsViewModel *m_apps;
    QPointer<VaultEditorViewModel> m_editor;
    Tarnwick::Desktop::AsyncRelayCommand *m_refreshCurrentCommand = nullptr;
    Tarnwick::Desktop::AsyncRelayCommand *m_addSecretCommand = nullptr;
    Tarnwick::Desktop::RelayCommand *m_showChangesCommand = nullptr;
    Tarnwick::Desktop::RelayCommand *m_showDeletedCommand = nullptr;
    Tarnwick::Desktop::RelayCommand *m_toggleAssistantCommand = nullptr;
    int m_selectedTab = VaultsTab;
    bool m_showAssistant = false;
};

} // namespace Tarnwick::KeyVault::Desktop
