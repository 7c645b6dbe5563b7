#include "MainViewModel.h"

#include "KeyVaultActions.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"

#include "Tarnwick.Desktop/Services/ErrorText.h"
#include "Tarnwick.Desktop/Settings/SettingsStore.h"
#include "Tarnwick.Desktop/ViewModels/SettingsViewModel.h"
#include "Tarnwick.Desktop/ViewModels/UiBoundary.h"

#include "Tarnwick.Core/Async/Spawn.h"

#include <QStringList>

namespace Tarnwick::KeyVault::Desktop {

using Tarnwick::Desktop::AsyncRelayCommand;
using Tarnwick::Desktop::RelayCommand;

MainViewModel::MainViewModel(KeyVaultServices &services, AppsViewModel::Timings apps, QObject *parent)
    : ViewModelBase(parent), m_services(services),
      // First of the screens, as the assistant's actions and context read the others only when run.
      m_assistant(new Tarnwick::Desktop::AssistantViewModel(
          services.Assistant(), [this] { return AssistantContext(); }, services.Clipboard(),
          KeyVaultActions::Create(*this, services), this)),
      m_vaults(new VaultListViewModel(services, this)),
      m_find(new FindViewModel(
          services, [this] { return m_vaults->AllVaults(); },
          [this](const Vault::VaultInfo &vault, const QString &filter) { OpenInEditor(vault, filter); }, this)),
      m_compare(new CompareViewModel(
          services, [vaults = m_vaults] { return vaults->AllVaults(); }, this)),
      m_rulesCheck(new RulesCheckViewModel(
          services, [this] { return m_vaults->AllVaults(); },
          [this](const Vault::VaultInfo &vault, const QString &filter) { OpenInEditor(vault, filter); }, this)),
      m_apps(new AppsViewModel(services, apps.firstWait, apps.probeInterval, this))
{
    Tarnwick::Desktop::GuardedConnect(m_vaults, &VaultListViewModel::loaded, this, [this] { OnVaultsLoaded(); });
    Tarnwick::Desktop::GuardedConnect(&Account(), &Tarnwick::Desktop::ViewModelBase::propertyChanged, this,
                                      [this](const QString &name) { OnAccountChanged(name); });
    Tarnwick::Desktop::GuardedConnect(&Account(), &Tarnwick::Desktop::AccountViewModel::accountLeft, this,
                                      [this] { OnAccountLeft(); });
    Tarnwick::Desktop::GuardedConnect(m_vaults, &Tarnwick::Desktop::ViewModelBase::propertyChanged, this,
                                      [this](const QString &name) { OnVaultsChanged(name); });
    Tarnwick::Desktop::GuardedConnect(&m_services.Settings(), &Tarnwick::Desktop::SettingsStore::changed, this, [this] {
        Core::Async::spawn(OnSettingsChangedAsync(), QStringLiteral("Applying the saved settings"));
    });
    // The list's counts follow a copy or sync into other vaults, as they follow the editor.
    Tarnwick::Desktop::GuardedConnect(
        &m_services, &KeyVaultServices::secretsWritten, this, [this](const QList<QUrl> &vaultUris) {
            Core::Async::spawn(m_vaults->RecountAsync(vaultUris),
                               QStringLiteral("Counting the secrets of the written vaults"));
        });
}

void MainViewModel::SetShowAssistant(bool show)
{
    SetProperty(m_showAssistant, show, &MainViewModel::showAssistantChanged);
}

RelayCommand *MainViewModel::ToggleAssistantCommand()
{
    if (!m_toggleAssistantCommand)
        m_toggleAssistantCommand = new RelayCommand([this] { ToggleAssistant(); }, {}, this);
    return m_toggleAssistantCommand;
}

Tarnwick::Desktop::AccountViewModel &MainViewModel::Account() const
{
    return m_services.Account();
}

void MainViewModel::SetSelectedTab(int tab)
{
    if (m_selectedTab == tab)
        return;
    m_selectedTab = tab;
    LoadAppsIfShown();
    Announce(&MainViewModel::selectedTabChanged);
}

void MainViewModel::LoadAppsIfShown()
{
    // The Apps tab loads on its first visit, and again on a visit after a failed or cleared load.
    if (m_selectedTab == AppsTab && !m_apps->IsLoaded() && !m_apps->IsLoading() && Account().IsSignedIn())
        Core::Async::spawn(m_apps->LoadAsync(), QStringLiteral("Loading the apps"));
}

void MainViewModel::SetEditor(VaultEditorViewModel *editor)
{
    if (m_editor == editor)
        return;
    m_editor = editor;
    Announce(&MainViewModel::editorChanged);
    AddSecretCommand()->NotifyCanExecuteChanged();
    ShowChangesCommand()->NotifyCanExecuteChanged();
    ShowDeletedCommand()->NotifyCanExecuteChanged();
}

AsyncRelayCommand *MainViewModel::RefreshCurrentCommand()
{
    if (!m_refreshCurrentCommand) {
        m_refreshCurrentCommand =
            new AsyncRelayCommand(AsyncRelayCommand::Body([this] { return RefreshCurrentAsync(); }), {}, this);
    }
    return m_refreshCurrentCommand;
}

AsyncRelayCommand *MainViewModel::AddSecretCommand()
{
    if (!m_addSecretCommand) {
        m_addSecretCommand = new AsyncRelayCommand(
            AsyncRelayCommand::Body([this] { return AddSecretAsync(); }), [this] { return HasEditor(); }, this);
    }
    return m_addSecretCommand;
}

RelayCommand *MainViewModel::ShowChangesCommand()
{
    if (!m_showChangesCommand)
        m_showChangesCommand = new RelayCommand([this] { ShowChanges(); }, [this] { return HasEditor(); }, this);
    return m_showChangesCommand;
}

RelayCommand *MainViewModel::ShowDeletedCommand()
{
    if (!m_showDeletedCommand)
        m_showDeletedCommand = new RelayCommand([this] { ShowDeleted(); }, [this] { return HasEditor(); }, this);
    return m_showDeletedCommand;
}

QCoro::Task<void> MainViewModel::StartAsync()
{
    QPointer<MainViewModel> self(this);
    Tarnwick::Desktop::AccountViewModel &account = Account();
    try {
        co_await account.RefreshAsync();
    } catch (...) {
        // The account lives as long as the process; the text is shown whoever asked.
        account.SetError(Tarnwick::Desktop::ErrorText::Short(std::current_exception()));
    }
}

QCoro::Task<void> MainViewModel::RefreshCurrentAsync()
{
    if (!Account().IsSignedIn())
        return []() -> QCoro::Task<void> { co_return; }();
    if (m_selectedTab == VaultsTab && m_editor)
        return m_editor->LoadAsync();
    if (m_selectedTab == AppsTab)
        return m_apps->LoadAsync();
    return m_vaults->LoadAsync();
}

QCoro::Task<void> MainViewModel::AddSecretAsync()
{
    if (m_editor)
        co_await m_editor->AddSecretCommand()->ExecuteAsync();
}

void MainViewModel::ShowChanges()
{
    if (m_editor)
        m_editor->ShowChangesCommand()->Execute();
}

void MainViewModel::ShowDeleted()
{
    if (m_editor)
        m_editor->ShowDeletedCommand()->Execute();
}

void MainViewModel::HideValues()
{
    if (m_editor)
        m_editor->HideAllValues();
    m_services.HideValues();
}

Tarnwick::Desktop::SettingsViewModel *MainViewModel::createSettings()
{
    return CreateSettings();
}

Tarnwick::Desktop::SettingsViewModel *MainViewModel::CreateSettings()
{
    return new Tarnwick::Desktop::SettingsViewModel(m_services.Settings(), true);
}

void MainViewModel::OnAccountChanged(const QString &name)
{
    if (name != QLatin1String("isSignedIn") || !Account().IsSignedIn())
        return;
    Core::Async::spawn(m_vaults->LoadAsync(), QStringLiteral("Loading the vault list"));
    // Otherwise the tab on show would read "0 apps" until F5, as if the tenant had none.
    LoadAppsIfShown();
}

void MainViewModel::OnAccountLeft()
{
    // Signed out, or another account in place of this one: the saved settings that made the
    // switch load the new account's vaults once this has run.
    m_services.HideValues();
    m_vaults->Clear();
    m_apps->Clear();
    // Whoever signs in next sees, and tells the assistant, nothing of this account's vaults.
    m_find->Clear();
    m_compare->Clear();
    m_rulesCheck->Clear();
    m_assistant->Forget();
}

void MainViewModel::OnVaultsChanged(const QString &name)
{
    if (name != QLatin1String("selected") || m_vaults->IsRebuilding())
        return;
    VaultItemViewModel *selected = m_vaults->Selected();
    if (selected && m_editor && m_editor->Vault().VaultUri == selected->Vault().VaultUri)
        return;
    if (m_editor)
        m_editor->HideAllValues();
    m_services.HideValues();
    if (!selected) {
        VaultEditorViewModel *old = m_editor;
        SetEditor(nullptr);
        if (old)
            old->deleteLater();
        return;
    }
    VaultListViewModel *vaults = m_vaults;
    auto *editor = new VaultEditorViewModel(
        selected->Vault(), m_services, [vaults] { return vaults->AllVaults(); }, this);
    // The list's count follows what the user did in the editor (adds, deletes, undos, recoveries).
    const QUrl vaultUri = selected->Vault().VaultUri;
    connect(editor, &VaultEditorViewModel::secretCountChanged, vaults,
            [vaults, vaultUri](int count) { vaults->SetSecretCount(vaultUri, count); });
    VaultEditorViewModel *old = m_editor;
    SetEditor(editor);
    if (old)
        old->deleteLater();
    Core::Async::spawn(editor->LoadAsync(), QStringLiteral("Loading the vault's secrets"));
}

void MainViewModel::OnVaultsLoaded()
{
    m_compare->SyncChoices();
    m_rulesCheck->SyncChoices();
}

QCoro::Task<void> MainViewModel::OnSettingsChangedAsync()
{
    QPointer<MainViewModel> self(this);
    const bool wasSignedIn = Account().IsSignedIn();
    co_await StartAsync();
    if (!self || !self->Account().IsSignedIn())
        co_return;
    // The tenant may have changed: the apps load again on the next visit or F5, unless this
    // save signed the account in, which loads the tab on show as any sign-in does.
    self->m_apps->Clear();
    if (!wasSignedIn)
        self->LoadAppsIfShown();
    co_await self->m_vaults->LoadAsync();
}

void MainViewModel::OpenInEditor(const Vault::VaultInfo &vault, const QString &filter)
{
    SetSelectedTab(VaultsTab);
    m_vaults->SetFilter(QString());
    const auto &shown = m_vaults->Vaults();
    const auto found = std::find_if(shown.begin(), shown.end(), [&vault](const VaultItemViewModel *item) {
        return item->Vault().VaultUri == vault.VaultUri;
    });
    if (found == shown.end())
        return;
    m_vaults->SetSelected(*found);
    if (m_editor)
        m_editor->SetFilter(filter);
}

Tarnwick::Assistant::AssistantContext MainViewModel::AssistantContext() const
{
    Tarnwick::Assistant::AssistantContext context;
    context.Tool = QStringLiteral("Tarnwick Key Vault");
    context.Platform = QStringLiteral("Azure Key Vault");
    context.Dialect = QStringLiteral("Azure CLI");
    context.SignedInAs = Account().UserName();
    const QStringList &columns = m_compare->Columns();
    if (m_selectedTab == CompareTab && !columns.isEmpty()) {
        context.Selection = QStringLiteral("comparing ") + columns.join(QStringLiteral(", "));
    } else if (m_editor) {
        const QString filter = m_editor->Filter().trimmed();
        context.Selection = QStringLiteral("vault ") + m_editor->VaultName();
        if (!filter.isEmpty())
            *context.Selection += QStringLiteral(", filtered to ") + filter;
    }
    if (m_editor && !m_editor->Secrets().empty()) {
        QStringList lines;
        for (const SecretRowViewModel *row : m_editor->Secrets()) {
            QString line = row->Name() + QStringLiteral(": updated ") + row->Updated();
            if (row->Tag())
                line += QStringLiteral(", ") + *row->Tag();
            lines.push_back(line);
        }
        context.Objects = lines.join(QLatin1Char('\n'));
    }
    if (!columns.isEmpty() && !m_compare->Rows().empty()) {
        QStringList lines;
        for (const CompareRowViewModel *row : m_compare->Rows()) {
            QStringList cells;
            const auto &rowCells = row->Cells();
            for (qsizetype i = 0; i < columns.size() && i < static_cast<qsizetype>(rowCells.size()); ++i)
                cells.push_back(columns[i] + QLatin1Char(' ') + rowCells[static_cast<std::size_t>(i)].Text());
            QString line = row->Name() + QStringLiteral(": ") + cells.join(QStringLiteral(", "));
            if (row->ExpectedToDiffer())
                line += QStringLiteral(" (expected to differ)");
            lines.push_back(line);
        }
        context.Differences = lines.join(QLatin1Char('\n'));
    }
    context.Rules = KeyVaultActions::RulesText(m_services);
    return context;
}

} // namespace Tarnwick::KeyVault::Desktop
