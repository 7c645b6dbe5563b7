#include "HistoryViewModel.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/Services/Labels.h"

#include "Tarnwick.Desktop/Services/ErrorText.h"
#include "Tarnwick.Desktop/Services/IDialogService.h"
#include "Tarnwick.Desktop/ViewModels/UiBoundary.h"

#include "Tarnwick.Vault/IVaultService.h"
#include "Tarnwick.Vault/SecretFingerprint.h"

#include "Tarnwick.Core/Async/Spawn.h"

namespace Tarnwick::KeyVault::Desktop {

using Tarnwick::Desktop::AsyncRelayCommand;
using Tarnwick::Desktop::ErrorText;

namespace {

QCoro::Task<void> Nothing()
{
    co_return;
}

} // namespace

VersionRowViewModel::VersionRowViewModel(const Vault::SecretVersionEntry &entry, HistoryViewModel *owner,
                                         QObject *parent)
    : ViewModelBase(parent), m_version(entry.Version), m_created(Labels::When(entry.CreatedOn)),
      m_isCurrent(entry.IsCurrent), m_stateText(entry.Enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")),
      m_letter(entry.Value ? Labels::Cell(*entry.Value) : QString()), m_who(entry.ChangedBy.value_or(QString())),
      m_canRollBack(!entry.IsCurrent && entry.Enabled), m_owner(owner)
{
}

VersionRowViewModel::~VersionRowViewModel()
{
    if (m_value)
        Vault::WipeText(*m_value);
}

AsyncRelayCommand *VersionRowViewModel::ToggleValueCommand()
{
    if (!m_toggleValueCommand) {
        m_toggleValueCommand = new AsyncRelayCommand(
            AsyncRelayCommand::Body([this] { return m_owner ? m_owner->ToggleValueAsync(this) : Nothing(); }), {},
            this);
    }
    return m_toggleValueCommand;
}

AsyncRelayCommand *VersionRowViewModel::RollBackCommand()
{
    if (!m_rollBackCommand) {
        m_rollBackCommand = new AsyncRelayCommand(
            AsyncRelayCommand::Body([this] { return m_owner ? m_owner->RollBackAsync(this) : Nothing(); }), {}, this);
    }
    return m_rollBackCommand;
}

void VersionRowViewModel::SetValue(std::optional<QString> value)
{
    if (m_value == value)
        return;
    if (m_value)
        Vault::WipeText(*m_value);
    m_value = std::move(value);
    Announce(&VersionRowViewModel::valueChanged);
}

void VersionRowViewModel::SetUnavailableText(std::optional<QString> text)
{
    SetProperty(m_unavailableText, std::move(text), &VersionRowViewModel::unavailableTextChanged);
}

void VersionRowViewModel::SetView(ValueView view)
{
    if (!SetProperty(m_view, view, &VersionRowViewModel::viewChanged))
        return;
    Announce(&VersionRowViewModel::isShownChanged);
    Announce(&VersionRowViewModel::isHiddenChanged);
    Announce(&VersionRowViewModel::isUnavailableChanged);
    Announce(&VersionRowViewModel::isReadingChanged);
    Announce(&VersionRowViewModel::eyeTextChanged);
}

void VersionRowViewModel::Forget()
{
    SetValue(std::nullopt);
    SetView(ValueView::Hidden);
}

HistoryViewModel::HistoryViewModel(Vault::VaultInfo vault, QString secretName, KeyVaultServices &services,
                                   std::function<void()> rolledBack, QObject *parent)
    : ScreenViewModel(parent), m_vault(std::move(vault)), m_secretName(std::move(secretName)), m_services(services),
      m_rolledBack(std::move(rolledBack)),
      m_versions(new RowsModel({{"version", [](VersionRowViewModel *const &row) { return QVariant(row->Version()); }},
                                {"row", [](VersionRowViewModel *const &row) { return QVariant::fromValue(row); }}},
                               this))
{
    m_valuesHidden = Tarnwick::Desktop::GuardedConnect(&m_services, &KeyVaultServices::valuesHidden, this,
                                                       [this] { ForgetValues(); });
    // Another account may sign in: this window's versions are no longer that user's to see.
    ClearWhenSignedOut(m_services.Account(), [this] { Clear(); });
}

HistoryViewModel::~HistoryViewModel()
{
    close();
}

void HistoryViewModel::close()
{
    QObject::disconnect(m_valuesHidden);
    ForgetValues();
}

void HistoryViewModel::ForgetValues()
{
    for (VersionRowViewModel *row : m_versions->Rows())
        row->Forget();
}

void HistoryViewModel::Clear()
{
    ClearScreen();
    ForgetValues();
    // The old rows stay children, as after a load: the view may still lay out their removal.
    m_versions->Reset({});
    SetNote(std::nullopt);
}

void HistoryViewModel::SetShowWho(bool showWho)
{
    if (m_showWho == showWho)
        return;
    m_showWho = showWho;
    Core::Async::spawn(LoadAsync(), QStringLiteral("Reading a secret's history"));
    Announce(&HistoryViewModel::showWhoChanged);
}

void HistoryViewModel::SetNote(std::optional<QString> note)
{
    SetProperty(m_note, std::move(note), &HistoryViewModel::noteChanged);
}

AsyncRelayCommand *HistoryViewModel::RefreshCommand()
{
    if (!m_refreshCommand)
        m_refreshCommand = new AsyncRelayCommand(AsyncRelayCommand::Body([this] { return RefreshAsync(); }), {}, this);
    return m_refreshCommand;
}

QCoro::Task<void> HistoryViewModel::LoadAsync(std::stop_token stop)
{
    KeyVaultServices &services = m_services;
    const Vault::VaultReference vault = KeyVaultServices::ToReference(m_vault);
    const QString name = m_secretName;
    const bool who = m_showWho;
    auto fetch = [&services, vault, name, who, stop]() -> QCoro::Task<Vault::SecretHistory> {
        std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync(stop);
        Vault::SecretHistory history =
            co_await service->GetSecretHistoryAsync(vault, name, true, who, services.TenantId(), stop);
        co_return history;
    };
    auto apply = [this](const Vault::SecretHistory &history) { ReplaceRows(history); };
    QCoro::Task<bool> load = Load(std::move(fetch), std::move(apply));
    co_await std::move(load);
}

void HistoryViewModel::ReplaceRows(const Vault::SecretHistory &history)
{
    ForgetValues();
    std::vector<VersionRowViewModel *> rows;
    rows.reserve(history.Versions.size());
    for (const Vault::SecretVersionEntry &entry : history.Versions)
        rows.push_back(new VersionRowViewModel(entry, this, this));
    // The old rows, their values forgotten above, stay children of this view model: a view lays
    // out its removals later than a deferred delete would run, and a read or a roll back of an
    // old row may still be under way.
    m_versions->Reset(std::move(rows));
    SetNote(m_showWho ? history.AuditNote : std::nullopt);
}

QCoro::Task<void> HistoryViewModel::ToggleValueAsync(VersionRowViewModel *row)
{
    if (!row)
        co_return;
    if (row->IsShown() || row->IsUnavailable()) {
        row->Forget();
        co_return;
    }
    QPointer<HistoryViewModel> self(this);
    QPointer<VersionRowViewModel> target(row);
    row->SetView(VersionRowViewModel::ValueView::Reading);
    const int clears = ClearCount();
    KeyVaultServices &services = m_services;
    const QUrl vaultUri = m_vault.VaultUri;
    const QString name = m_secretName;
    const std::vector<QString> versions{row->Version()};
    try {
        std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync();
        std::vector<Vault::SecretVersionValue> answers =
            co_await service->GetSecretVersionValuesAsync(vaultUri, name, versions);
        // A Hide, a forgetting or a reload meanwhile means the value is not wanted any more.
        if (!target || !target->IsReading()) {
            for (Vault::SecretVersionValue &answer : answers) {
                if (answer.Value)
                    Vault::WipeText(*answer.Value);
            }
            co_return;
        }
        if (!answers.empty() && answers.front().State == Vault::ValueState::Present && answers.front().Value) {
            target->SetValue(std::move(answers.front().Value));
            target->SetView(VersionRowViewModel::ValueView::Shown);
        } else {
            const bool disabled = !answers.empty() && answers.front().State == Vault::ValueState::Disabled;
            target->SetUnavailableText(disabled ? QStringLiteral("Disabled") : QStringLiteral("Not readable"));
            target->SetView(VersionRowViewModel::ValueView::Unavailable);
        }
    } catch (...) {
        const QString text = ErrorText::Short(std::current_exception());
        if (target)
            target->Forget();
        if (self && self->ClearCount() == clears)
            self->SetError(text);
    }
}

QCoro::Task<void> HistoryViewModel::RollBackAsync(VersionRowViewModel *row)
{
    if (!row)
        co_return;
    QPointer<HistoryViewModel> self(this);
    SetError(std::nullopt);
    // Cleared meanwhile (signed out): what the roll back ends in is no longer anybody's to see.
    const int clears = ClearCount();
    const auto cleared = [&self, clears] { return self && self->ClearCount() != clears; };
    KeyVaultServices &services = m_services;
    const Vault::VaultReference vault = KeyVaultServices::ToReference(m_vault);
    const QString name = m_secretName;
    const QString version = row->Version();
    const QString created = row->Created();
    const std::function<void()> rolledBack = m_rolledBack;

    const QString question = QStringLiteral("Roll back ") + name + QStringLiteral(" in ") + vault.Name +
                             QStringLiteral(" to the version from ") + created + QStringLiteral("?");
    const QString detail = QStringLiteral(
        "Tarnwick writes that version's value as a new version, so the current value stays in the history too.");
    // The answer goes to a local first: g++ 12 destroys the temporaries of a co_await inside a
    // condition twice.
    const bool yes = co_await services.Dialogs().ConfirmAsync(question, detail);
    if (!yes || cleared())
        co_return;

    try {
        std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync();
        const Vault::SecretWriteResult result = co_await service->RollbackSecretAsync(vault, name, version);
        if (cleared())
            co_return;
        if (result.Outcome == Vault::SecretWriteOutcome::Failed) {
            if (self)
                self->SetError(QStringLiteral("Not rolled back: ") + result.Error.value_or(QString()));
            co_return;
        }
        if (self) {
            self->SetStatus(result.Outcome == Vault::SecretWriteOutcome::AlreadySame
                                ? name + QStringLiteral(" already holds that version's value. Nothing was written.")
                                : QStringLiteral("Rolled back ") + name + QStringLiteral(" to the version from ") +
                                      created +
                                      QStringLiteral(", as a new version. Apps that read configuration at start-up "
                                                     "need a restart to pick up the change."));
        }
    } catch (...) {
        const QString text = ErrorText::Short(std::current_exception());
        if (self && !cleared())
            self->SetError(QStringLiteral("Not rolled back: ") + text);
        co_return;
    }
    // The write is done: neither the reload nor the caller's callback can make it "not rolled back".
    if (self)
        co_await self->LoadAsync();
    if (rolledBack)
        rolledBack();
}

} // namespace Tarnwick::KeyVault::Desktop
