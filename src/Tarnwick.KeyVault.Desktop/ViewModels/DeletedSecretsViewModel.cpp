#include "DeletedSecretsViewModel.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/Services/Labels.h"

#include "Tarnwick.Desktop/Services/ErrorText.h"
#include "Tarnwick.Desktop/Services/IDialogService.h"

#include "Tarnwick.Vault/IVaultService.h"

#include "Tarnwick.Core/Errors.h"

#include <algorithm>

namespace Tarnwick::KeyVault::Desktop {

using Tarnwick::Desktop::ErrorText;

DeletedSecretRowViewModel::DeletedSecretRowViewModel(const Vault::DeletedSecretInfo &secret,
                                                     DeletedSecretsViewModel *owner, QObject *parent)
    : ViewModelBase(parent), m_name(secret.Name), m_deleted(Labels::Date(secret.DeletedOn)),
      m_purgeDate(Labels::Date(secret.ScheduledPurgeDate)), m_owner(owner)
{
}

Tarnwick::Desktop::AsyncRelayCommand *DeletedSecretRowViewModel::RecoverCommand()
{
    if (!m_recoverCommand) {
        m_recoverCommand = new Tarnwick::Desktop::AsyncRelayCommand(
            Tarnwick::Desktop::AsyncRelayCommand::Body([this]() -> QCoro::Task<void> {
                if (m_owner)
                    return m_owner->RecoverAsync(this);
                return []() -> QCoro::Task<void> { co_return; }();
            }),
            {}, this);
    }
    return m_recoverCommand;
}

DeletedSecretsViewModel::DeletedSecretsViewModel(Vault::VaultInfo vault, KeyVaultServices &services,
                                                 std::function<void()> recovered, QObject *parent)
    : ScreenViewModel(parent), m_vault(std::move(vault)), m_services(services), m_recovered(std::move(recovered)),
      m_secrets(new RowsModel({{"name", [](DeletedSecretRowViewModel *const &row) { return QVariant(row->Name()); }},
                               {"row", [](DeletedSecretRowViewModel *const &row) { return QVariant::fromValue(row); }}},
                              this))
{
    // Another account may sign in: this window's rows are no longer that user's to see.
    ClearWhenSignedOut(m_services.Account(), [this] { Clear(); });
}

void DeletedSecretsViewModel::Clear()
{
    ClearScreen();
    // The old rows stay children, as after a load: the view may still lay out their removal.
    m_secrets->Reset({});
}

Tarnwick::Desktop::AsyncRelayCommand *DeletedSecretsViewModel::RefreshCommand()
{
    if (!m_refreshCommand) {
        m_refreshCommand = new Tarnwick::Desktop::AsyncRelayCommand(
            Tarnwick::Desktop::AsyncRelayCommand::Body([this] { return RefreshAsync(); }), {}, this);
    }
    return m_refreshCommand;
}

QCoro::Task<void> DeletedSecretsViewModel::LoadAsync(std::stop_token stop)
{
    KeyVaultServices &services = m_services;
    const QUrl vaultUri = m_vault.VaultUri;
    auto fetch = [&services, vaultUri, stop]() -> QCoro::Task<std::vector<Vault::DeletedSecretInfo>> {
        std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync(stop);
        std::vector<Vault::DeletedSecretInfo> secrets = co_await service->GetDeletedSecretsAsync(vaultUri, stop);
        co_return secrets;
    };
    auto apply = [this](std::vector<Vault::DeletedSecretInfo> secrets) { ReplaceRows(std::move(secrets)); };
    QCoro::Task<bool> load = Load(std::move(fetch), std::move(apply));
    co_await std::move(load);
}

void DeletedSecretsViewModel::ReplaceRows(std::vector<Vault::DeletedSecretInfo> secrets)
{
    std::stable_sort(secrets.begin(), secrets.end(),
                     [](const Vault::DeletedSecretInfo &a, const Vault::DeletedSecretInfo &b) {
                         return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
                     });
    std::vector<DeletedSecretRowViewModel *> rows;
    rows.reserve(secrets.size());
    for (const Vault::DeletedSecretInfo &secret : secrets)
        rows.push_back(new DeletedSecretRowViewModel(secret, this, this));
    // The old rows stay children of this view model: a view lays out its removals later than
    // a deferred delete would run, and a recovery of an old row may still be under way.
    m_secrets->Reset(std::move(rows));
    const int count = m_secrets->Count();
    if (count == 0)
        SetStatus(QStringLiteral("No deleted secrets."));
    else
        SetStatus(QString::number(count) + QStringLiteral(" deleted ") +
                  (count == 1 ? QStringLiteral("secret") : QStringLiteral("secrets")) +
                  QStringLiteral(", recoverable until their purge dates."));
}

QCoro::Task<void> DeletedSecretsViewModel::RecoverAsync(DeletedSecretRowViewModel *row)
{
    QPointer<DeletedSecretsViewModel> self(this);
    QPointer<DeletedSecretRowViewModel> target(row);
    if (!row)
        co_return;
    SetError(std::nullopt);
    // Cleared meanwhile (signed out): what the recovery ends in is no longer anybody's to see.
    const int clears = ClearCount();
    const auto cleared = [&self, clears] { return self && self->ClearCount() != clears; };
    KeyVaultServices *services = &m_services;
    const Vault::VaultInfo vault = m_vault;
    const QString name = row->Name();
    const std::function<void()> recovered = m_recovered;

    const QString question =
        QStringLiteral("Recover ") + name + QStringLiteral(" in ") + vault.Name + QStringLiteral("?");
    // The answer goes to a local first: g++ 12 destroys the temporaries of a co_await inside a
    // condition twice.
    const QString detail = QStringLiteral("It comes back with all its versions, as it was before it was deleted.");
    const bool yes = co_await services->Dialogs().ConfirmAsync(question, detail);
    if (!yes || cleared())
        co_return;

    std::optional<Vault::SecretRecoverResult> result;
    try {
        const std::vector<Vault::VaultReference> vaults{KeyVaultServices::ToReference(vault)};
        std::shared_ptr<Vault::IVaultService> service = co_await services->GetVaultServiceAsync();
        std::vector<Vault::SecretRecoverResult> results = co_await service->RecoverSecretAsync(vaults, name);
        if (results.empty())
            throw Core::Error(QStringLiteral("The vault gave no answer."));
        result = results.front();
    } catch (...) {
        const QString text = ErrorText::Short(std::current_exception());
        if (self && !cleared())
            self->SetError(QStringLiteral("Not recovered: ") + text);
        co_return;
    }
    if (cleared())
        co_return;

    if (result->Outcome == Vault::SecretRecoverOutcome::Failed) {
        if (self)
            self->SetError(QStringLiteral("Not recovered: ") + result->Error.value_or(QString()));
        co_return;
    }
    if (self) {
        // The row the recovery started from, if a load has not replaced the list since.
        const int at =
            self->m_secrets->IndexOf([&target](DeletedSecretRowViewModel *shown) { return shown == target; });
        if (at >= 0)
            self->m_secrets->RemoveAt(at);
        self->SetStatus(result->Outcome == Vault::SecretRecoverOutcome::Recovered
                            ? QStringLiteral("Recovered ") + name + QStringLiteral(" with all its versions.")
                            : name + QStringLiteral(" is no longer in the deleted secrets. Nothing was recovered."));
    }
    if (recovered)
        recovered();
}

} // namespace Tarnwick::KeyVault::Desktop
