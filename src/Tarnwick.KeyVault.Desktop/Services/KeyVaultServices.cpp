#include "KeyVaultServices.h"

#include "Tarnwick.Desktop/Settings/SettingsStore.h"
#include "Tarnwick.Core/Platform/OsSecretStore.h"
#include "Tarnwick.Core/TarnwickPaths.h"
#include "Tarnwick.Vault/Rules/RulesFileReader.h"

#include <QDir>
#include "Tarnwick.Desktop/ViewModels/AccountViewModel.h"

namespace Tarnwick::KeyVault::Desktop {

KeyVaultServices::KeyVaultServices(VaultServiceFactoryFunction vaultServiceFactory,
                                   WebAppServiceFactoryFunction webAppServiceFactory,
                                   Tarnwick::Desktop::AccountViewModel &account,
                                   Tarnwick::Desktop::SettingsStore &settings,
                                   Tarnwick::Desktop::IDialogService &dialogs, ClipboardFunction clipboard,
                                   IKeyVaultWindows &windows, QObject *parent)
    : QObject(parent), m_vaultServiceFactory(std::move(vaultServiceFactory)),
      m_webAppServiceFactory(std::move(webAppServiceFactory)), m_account(account), m_settings(settings),
      m_dialogs(dialogs), m_clipboard(std::move(clipboard)), m_windows(windows),
      // Nothing is read until the first question: the store and the keyring open on first use.
      m_assistant(std::make_shared<const Assistant::AssistantService>(
          nullptr,
          Assistant::AssistantSettingsStore(
              QDir(Core::TarnwickPaths::AppDataFolder()).filePath(QStringLiteral("assistant.json"))),
          Assistant::AssistantSecrets(std::make_shared<Core::OsSecretStore>())))
{
}

std::optional<QString> KeyVaultServices::TenantId() const
{
    return m_settings.Current().TenantId;
}

void KeyVaultServices::HideValues()
{
    emit valuesHidden();
}

void KeyVaultServices::NoteWrites(const std::vector<Vault::SecretWriteResult> &writes)
{
    QList<QUrl> vaultUris;
    for (const Vault::SecretWriteResult &write : writes) {
        if (write.Outcome == Vault::SecretWriteOutcome::Written && !vaultUris.contains(write.Vault.VaultUri))
            vaultUris.push_back(write.Vault.VaultUri);
    }
    if (!vaultUris.isEmpty())
        emit secretsWritten(vaultUris);
}

QCoro::Task<std::shared_ptr<Vault::IVaultService>> KeyVaultServices::GetVaultServiceAsync(std::stop_token stop)
{
    // Copied before the wait: the factory must be the one of the moment the operation began.
    VaultServiceFactoryFunction factory = m_vaultServiceFactory;
    std::shared_ptr<Core::TokenCredential> credential = co_await m_account.GetCredentialAsync(stop);
    co_return factory(std::move(credential));
}

QCoro::Task<std::shared_ptr<Core::WebAppService>> KeyVaultServices::GetWebAppServiceAsync(std::stop_token stop)
{
    WebAppServiceFactoryFunction factory = m_webAppServiceFactory;
    std::shared_ptr<Core::TokenCredential> credential = co_await m_account.GetCredentialAsync(stop);
    co_return factory(std::move(credential));
}

QCoro::Task<Vault::VaultRules> KeyVaultServices::LoadRulesAsync(std::stop_token stop) const
{
    // The path is taken now, before anything waits: a setting saved meanwhile is the next operation's.
    return Vault::RulesFileReader::LoadOptionalAsync(m_settings.Current().RulesFile, std::move(stop));
}

Vault::VaultReference KeyVaultServices::ToReference(const Vault::VaultInfo &vault)
{
    return Vault::VaultReference{vault.Name, vault.VaultUri};
}

} // namespace Tarnwick::KeyVault::Desktop
