#pragma once

#include "IKeyVaultWindows.h"

#include "Tarnwick.Assistant/AssistantService.h"
#include "Tarnwick.Core/Azure/WebAppService.h"
#include "Tarnwick.Core/Identity/TokenCredential.h"
#include "Tarnwick.Vault/IVaultService.h"
#include "Tarnwick.Vault/VaultRecords.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace Tarnwick::Desktop {
class AccountViewModel;
class IDialogService;
class SettingsStore;
} // namespace Tarnwick::Desktop

namespace Tarnwick::KeyVault::Desktop {

// The service hub handed to every screen: one per process, every member set at composition and
// never replaced. The services it makes live for one operation; nothing is cached here (the
// credential itself is cached by the account).
class KeyVaultServices : public QObject
{
    Q_OBJECT

public:
    using VaultServiceFactoryFunction =
        std::function<std::shared_ptr<Vault::IVaultService>(std::shared_ptr<Core::TokenCredential>)>;
    using WebAppServiceFactoryFunction =
        std::function<std::shared_ptr<Core::WebAppService>(std::shared_ptr<Core::TokenCredential>)>;
    // Puts a text on the clipboard marked as a secret; answers whether it is kept out of the
    // clipboard history. The empty text clears the clipboard.
    using ClipboardFunction = std::function<bool(const QString &)>;

    KeyVaultServices(VaultServiceFactoryFunction vaultServiceFactory, WebAppServiceFactoryFunction webAppServiceFactory,
                     Tarnwick::Desktop::AccountViewModel &account, Tarnwick::Desktop::SettingsStore &settings,
                     Tarnwick::Desktop::IDialogService &dialogs, ClipboardFunction clipboard, IKeyVaultWindows &windows,
                     QObject *parent = nullptr);

    Tarnwick::Desktop::AccountViewModel &Account() const { return m_account; }
    Tarnwick::Desktop::SettingsStore &Settings() const { return m_settings; }
    Tarnwick::Desktop::IDialogService &Dialogs() const { return m_dialogs; }
    const ClipboardFunction &Clipboard() const { return m_clipboard; }
    IKeyVaultWindows &Windows() const { return m_windows; }
    // The application's one assistant service. Made at composition over assistant.json in the
    // data folder and the system's protected store; the composition root may replace it before
    // the main view model is made.
    const std::shared_ptr<const Assistant::AssistantService> &Assistant() const { return m_assistant; }
    void SetAssistant(std::shared_ptr<const Assistant::AssistantService> assistant)
    {
        m_assistant = std::move(assistant);
    }

    // The tenant of the current settings, read at every use so that a saved change applies to
    // the next operation; none means the account's home tenant.
    std::optional<QString> TenantId() const;

    // Raises valuesHidden: every open window that shows values forgets them.
    void HideValues();
    // Raises secretsWritten with the vaults a copy or sync wrote to (Written), if any: a vault
    // may have gained a secret, so its count on the vault list follows.
    void NoteWrites(const std::vector<Vault::SecretWriteResult> &writes);

    // A new service over the account's current credential; fails as the credential request fails
    // ("Sign in to Tarnwick first." without a saved sign-in).
    QCoro::Task<std::shared_ptr<Vault::IVaultService>> GetVaultServiceAsync(std::stop_token stop = {});
    QCoro::Task<std::shared_ptr<Core::WebAppService>> GetWebAppServiceAsync(std::stop_token stop = {});
    // The rules file of the current settings, read afresh: the empty rules when none is set; fails
    // with the file's own sentence when it is missing, unreadable or not valid rules.
    QCoro::Task<Vault::VaultRules> LoadRulesAsync(std::stop_token stop = {}) const;

    static Vault::VaultReference ToReference(const Vault::VaultInfo &vault);

signals:
    // The plain event of HideValues; raised on the UI thread, connectable from any thread.
    void valuesHidden();
    void secretsWritten(const QList<QUrl> &vaultUris);

private:
    VaultServiceFactoryFunction m_vaultServiceFactory;
    WebAppServiceFactoryFunction m_webAppServiceFactory;
    Tarnwick::Desktop::AccountViewModel &m_account;
    Tarnwick::Desktop::SettingsStore &m_settings;
    Tarnwick::Desktop::IDialogService &m_dialogs;
    ClipboardFunction m_clipboard;
    IKeyVaultWindows &m_windows;
    std::shared_ptr<const Assistant::AssistantService> m_assistant;
};

} // namespace Tarnwick::KeyVault::Desktop
