#include "CopyToVaultsViewModel.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/Services/Labels.h"
#include "Tarnwick.KeyVault.Desktop/Services/VaultAddress.h"

#include "Tarnwick.Desktop/Services/ErrorText.h"
#include "Tarnwick.Desktop/Services/IDialogService.h"
#include "Tarnwick.Desktop/ViewModels/UiBoundary.h"

#include "Tarnwick.Vault/IVaultService.h"

namespace Tarnwick::KeyVault::Desktop {

using Tarnwick::Desktop::AsyncRelayCommand;
using Tarnwick::Desktop::ErrorText;

CopyTargetViewModel::CopyTargetViewModel(Vault::VaultInfo vault, QObject *parent)
    : ViewModelBase(parent), m_vault(std::move(vault))
{
}

void CopyTargetViewModel::SetIsChecked(bool checked)
{
    if (checked && !CanWrite())
        return;
    SetProperty(m_isChecked, checked, &CopyTargetViewModel::isCheckedChanged);
}

void CopyTargetViewModel::SetRefusal(std::optional<QString> reason)
{
    if (reason) {
        SetIsChecked(false);
        SetState(CertificateState);
        SetResult(*reason);
    } else if (m_refusal && m_result == *m_refusal) {
        SetResult(QString());
    }
    const bool could = CanWrite();
    m_refusal = std::move(reason);
    if (could != CanWrite())
        Announce(&CopyTargetViewModel::canWriteChanged);
}

CopyToVaultsViewModel::CopyToVaultsViewModel(Vault::VaultInfo source, QString secretName,
                                             const std::vector<Vault::VaultInfo> &vaults, KeyVaultServices &services,
                                             QObject *parent)
    : ScreenViewModel(parent), m_services(services), m_source(std::move(source)), m_secretName(std::move(secretName)),
      m_targets(
          new TargetsListModel({{"name", [](CopyTargetViewModel *const &row) { return QVariant(row->Name()); }},
                                {"row", [](CopyTargetViewModel *const &row) { return QVariant::fromValue(row); }}},
                               this)),
      m_work(new RunningWork(this))
{
    std::vector<CopyTargetViewModel *> targets;
    for (const Vault::VaultInfo &vault : vaults) {
        if (!VaultAddress::Same(vault.VaultUri, m_source.VaultUri))
            targets.push_back(new CopyTargetViewModel(vault, this));
    }
    m_targets->Reset(std::move(targets));
    Tarnwick::Desktop::GuardedConnect(this, &ScreenViewModel::isBusyChanged, this,
                                      [this] { CopyCommand()->NotifyCanExecuteChanged(); });
}

QString CopyToVaultsViewModel::Title() const
{
    return QStringLiteral("Copy ") + m_secretName + QStringLiteral(" from ") + m_source.Name;
}

void CopyToVaultsViewModel::SetSourceState(const QString &state)
{
    SetProperty(m_sourceState, state, &CopyToVaultsViewModel::sourceStateChanged);
}

AsyncRelayCommand *CopyToVaultsViewModel::CopyCommand()
{
    if (!m_copyCommand) {
        m_copyCommand = new AsyncRelayCommand(
            AsyncRelayCommand::Body([this] { return CopyAsync(); }), [this] { return CanCopy(); }, this);
    }
    return m_copyCommand;
}

QCoro::Task<void> CopyToVaultsViewModel::LoadAsync(std::stop_token stop)
{
    RunningWork::Scope running(m_work);
    KeyVaultServices &services = m_services;
    const QString name = m_secretName;
    std::vector<Vault::VaultReference> vaults{KeyVaultServices::ToReference(m_source)};
    for (const CopyTargetViewModel *target : Targets())
        vaults.push_back(KeyVaultServices::ToReference(target->Vault()));
    const std::size_t count = vaults.size();

    auto fetch = [&services, vaults, name, stop]() -> QCoro::Task<Vault::ValueDriftReport> {
        std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync(stop);
        Vault::ValueDriftReport report = co_await service->GetSecretStateAsync(vaults, name, stop);
        co_return report;
    };
    auto apply = [this, name, count](const Vault::ValueDriftReport &report) {
        // With no row no vault holds the secret any more; the letters stay as they were.
        if (report.Rows().empty() || report.Rows().front().Cells.size() != count)
            return;
        const std::vector<Vault::ValueCell> &cells = report.Rows().front().Cells;
        // A vault's error in this read: its secret belongs to a certificate, never a letter.
        const auto refusal = [&report](std::size_t i) {
            return i < report.Errors().size() ? report.Errors()[i] : std::nullopt;
        };
        if (refusal(0)) {
            SetSourceState(CopyTargetViewModel::CertificateState);
            SetError(Vault::CertificateNotCopied(name, m_source.Name));
        } else {
            SetSourceState(Labels::Cell(cells[0]));
        }
        const std::vector<CopyTargetViewModel *> &targets = Targets();
        for (std::size_t i = 0; i < targets.size() && i + 1 < cells.size(); ++i) {
            targets[i]->SetRefusal(refusal(i + 1));
            if (targets[i]->CanWrite())
                targets[i]->SetState(Labels::Cell(cells[i + 1]));
        }
    };
    // A failed copy's error stays over the read of the letters that follows it.
    QCoro::Task<bool> load = Load(std::move(fetch), std::move(apply), ErrorOnLoad::Keep);
    co_await std::move(load);
}

QCoro::Task<void> CopyToVaultsViewModel::CopyAsync()
{
    QPointer<CopyToVaultsViewModel> self(this);
    RunningWork::Scope running(m_work);
    KeyVaultServices &services = m_services;
    const QString name = m_secretName;
    const Vault::VaultInfo source = m_source;

    std::vector<QPointer<CopyTargetViewModel>> ticked;
    std::vector<Vault::VaultReference> targets;
    QStringList names;
    for (CopyTargetViewModel *target : Targets()) {
        if (!target->IsChecked())
            continue;
        ticked.emplace_back(target);
        targets.push_back(KeyVaultServices::ToReference(target->Vault()));
        names << target->Name();
    }

    SetError(std::nullopt);
    if (ticked.empty()) {
        SetError(QStringLiteral("Tick at least one vault to copy to."));
        co_return;
    }

    const QString question = QStringLiteral("Copy ") + name + QStringLiteral(" from ") + source.Name +
                             QStringLiteral(" to ") + names.join(QStringLiteral(", ")) + QStringLiteral("?");
    const QString detail = QStringLiteral(
        "The value is copied inside Tarnwick and never shown. Vaults that already hold the same value are skipped. "
        "Each write is a new version, so the old value stays in the history.");
    const bool yes = co_await services.Dialogs().ConfirmAsync(question, detail);
    if (!yes || !self)
        co_return;

    SetIsBusy(true);
    try {
        std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync();
        const Vault::VaultReference from = KeyVaultServices::ToReference(source);
        std::vector<Vault::SecretWriteResult> results = co_await service->CopySecretAsync(from, targets, name);
        services.NoteWrites(results);
        if (self) {
            int written = 0;
            int failed = 0;
            for (const Vault::SecretWriteResult &result : results) {
                if (result.Outcome == Vault::SecretWriteOutcome::Written)
                    ++written;
                else if (result.Outcome == Vault::SecretWriteOutcome::Failed)
                    ++failed;
                for (const QPointer<CopyTargetViewModel> &target : ticked) {
                    if (!target || !VaultAddress::Same(target->Vault().VaultUri, result.Vault.VaultUri))
                        continue;
                    switch (result.Outcome) {
                    case Vault::SecretWriteOutcome::Written: target->SetResult(QStringLiteral("copied")); break;
                    case Vault::SecretWriteOutcome::AlreadySame:
                        target->SetResult(QStringLiteral("already the same"));
                        break;
                    case Vault::SecretWriteOutcome::Failed:
                        target->SetResult(QStringLiteral("failed: ") + result.Error.value_or(QString()));
                        break;
                    }
                    break;
                }
            }
            const int same = static_cast<int>(results.size()) - written - failed;
            self->SetStatus(QStringLiteral("Copied ") + name + QStringLiteral(" to ") + QString::number(written) +
                            (written == 1 ? QStringLiteral(" vault, ") : QStringLiteral(" vaults, ")) +
                            QString::number(same) + QStringLiteral(" already the same, ") + QString::number(failed) +
                            QStringLiteral(" failed."));
        }
    } catch (...) {
        const QString text = ErrorText::Short(std::current_exception());
        if (self)
            self->SetError(QStringLiteral("Not copied: ") + text);
    }
    if (!self)
        co_return;
    SetIsBusy(false);
    // The letters after the copy; a closed dialog's view model still ends this read.
    co_await LoadAsync();
}

} // namespace Tarnwick::KeyVault::Desktop
