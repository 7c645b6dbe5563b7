#include "VaultEditorViewModel.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/Services/Labels.h"

#include "Tarnwick.Desktop/Services/ErrorText.h"
#include "Tarnwick.Desktop/Services/IDialogService.h"
#include "Tarnwick.Desktop/Services/RegionNames.h"

#include "Tarnwick.Core/Async/Spawn.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Vault/IVaultService.h"
#include "Tarnwick.Vault/Rules/RulesValidation.h"

#include <QDate>

#include <algorithm>

namespace Tarnwick::KeyVault::Desktop {

using Tarnwick::Desktop::AsyncRelayCommand;
using Tarnwick::Desktop::ErrorText;
using Tarnwick::Desktop::RelayCommand;

namespace {

const QString Separator = QStringLiteral(" \u00b7 ");

void WipeValues(std::vector<Vault::SecretValue> &values)
{
    for (Vault::SecretValue &value : values)
        WipeText(value.Value);
}

// The one result of a call addressed to the open vault alone.
template<typename T>
T FirstResult(const std::vector<T> &results)
{
    if (results.empty())
        throw Core::Error(QStringLiteral("The vault service gave no answer for the vault."));
    return results.front();
}

} // namespace

// ---- The editor ----------------------------------------------------------------------------

VaultEditorViewModel::VaultEditorViewModel(Vault::VaultInfo vault, KeyVaultServices &services, VaultsFunction allVaults,
                                           QObject *parent)
    : ScreenViewModel(parent), m_vault(std::move(vault)), m_services(services), m_allVaults(std::move(allVaults)),
      m_regionLabel(Tarnwick::Desktop::RegionNames::Label(m_vault.Location)), m_subtitle(m_regionLabel),
      m_secrets(new SecretRowListModel(this))
{
}

// The rows are children and go with the editor; their values are wiped as they go.
VaultEditorViewModel::~VaultEditorViewModel() = default;

QString VaultEditorViewModel::Placement() const
{
    return m_vault.SubscriptionName + QStringLiteral(" / ") + m_vault.ResourceGroup + Separator +
           m_vault.VaultUri.toString();
}

void VaultEditorViewModel::SetFilter(const QString &filter)
{
    if (SetProperty(m_filter, filter, &VaultEditorViewModel::filterChanged))
        ApplyFilter();
}

void VaultEditorViewModel::SetNeedsAttentionOnly(bool on)
{
    if (SetProperty(m_needsAttentionOnly, on, &VaultEditorViewModel::needsAttentionOnlyChanged))
        ApplyFilter();
}

void VaultEditorViewModel::SetShowValues(bool on)
{
    if (SetProperty(m_showValues, on, &VaultEditorViewModel::showValuesChanged))
        OnShowValuesChanged(on);
}

void VaultEditorViewModel::SetSubtitle(const QString &subtitle)
{
    SetProperty(m_subtitle, subtitle, &VaultEditorViewModel::subtitleChanged);
}

void VaultEditorViewModel::SetCanClearClipboard(bool can)
{
    SetProperty(m_canClearClipboard, can, &VaultEditorViewModel::canClearClipboardChanged);
}

void VaultEditorViewModel::SetCanUndoDelete(bool can)
{
    SetProperty(m_canUndoDelete, can, &VaultEditorViewModel::canUndoDeleteChanged);
}

void VaultEditorViewModel::SetFooter(const QString &footer)
{
    SetProperty(m_footer, footer, &VaultEditorViewModel::footerChanged);
}

AsyncRelayCommand *VaultEditorViewModel::AddSecretCommand()
{
    if (!m_addSecretCommand)
        m_addSecretCommand =
            new AsyncRelayCommand(AsyncRelayCommand::Body([this] { return AddSecretAsync(); }), {}, this);
    return m_addSecretCommand;
}

RelayCommand *VaultEditorViewModel::ShowChangesCommand()
{
    if (!m_showChangesCommand)
        m_showChangesCommand = new RelayCommand([this] { ShowChanges(); }, {}, this);
    return m_showChangesCommand;
}

RelayCommand *VaultEditorViewModel::ShowDeletedCommand()
{
    if (!m_showDeletedCommand)
        m_showDeletedCommand = new RelayCommand([this] { ShowDeleted(); }, {}, this);
    return m_showDeletedCommand;
}

RelayCommand *VaultEditorViewModel::ClearClipboardCommand()
{
    if (!m_clearClipboardCommand)
        m_clearClipboardCommand = new RelayCommand([this] { ClearClipboard(); }, {}, this);
    return m_clearClipboardCommand;
}

AsyncRelayCommand *VaultEditorViewModel::UndoDeleteCommand()
{
    if (!m_undoDeleteCommand) {
        m_undoDeleteCommand =
            new AsyncRelayCommand(AsyncRelayCommand::Body([this] { return UndoDeleteAsync(); }), {}, this);
    }
    return m_undoDeleteCommand;
}

// ---- The load ------------------------------------------------------------------------------

QCoro::Task<void> VaultEditorViewModel::LoadAsync(std::stop_token stop)
{
    // The hub outlives every editor; the vault is copied because the editor may not.
    KeyVaultServices &services = m_services;
    const QUrl vaultUri = m_vault.VaultUri;
    auto fetch = [&services, vaultUri, stop]() -> QCoro::Task<std::vector<Vault::SecretSummary>> {
        std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync(stop);
        std::vector<Vault::SecretSummary> summaries = co_await service->GetSecretsAsync(vaultUri, false, stop);
        co_return summaries;
    };
    auto apply = [this](const std::vector<Vault::SecretSummary> &summaries) {
        HideAllValues();
        ReplaceRows(summaries);
        UpdateCounts();
        ApplyFilter(true);
    };
    QCoro::Task<bool> load = Load(std::move(fetch), std::move(apply));
    co_await std::move(load);
}

void VaultEditorViewModel::UpdateCounts()
{
    const int total = static_cast<int>(m_all.size());
    const int attention = static_cast<int>(std::count_if(m_all.begin(), m_all.end(), [](const SecretRowViewModel *row) {
        return row->Attention() != Vault::SecretAttention::None;
    }));
    QString subtitle = m_regionLabel + Separator + QString::number(total) +
                       (total == 1 ? QStringLiteral(" secret") : QStringLiteral(" secrets"));
    if (attention != 0)
        subtitle += Separator + QString::number(attention) + QStringLiteral(" need attention");
    SetSubtitle(subtitle);
    emit secretCountChanged(total);
}

void VaultEditorViewModel::ReplaceRows(const std::vector<Vault::SecretSummary> &summaries)
{
    std::vector<const Vault::SecretSummary *> sorted;
    sorted.reserve(summaries.size());
    for (const Vault::SecretSummary &summary : summaries)
        sorted.push_back(&summary);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Vault::SecretSummary *a, const Vault::SecretSummary *b) {
        return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0;
    });
    std::vector<SecretRowViewModel *> old = std::move(m_all);
    m_all.clear();
    m_all.reserve(sorted.size());
    for (const Vault::SecretSummary *summary : sorted)
        m_all.push_back(new SecretRowViewModel(*summary, this));
    for (SecretRowViewModel *row : old) {
        row->SetListed(false);
        row->SetInView(false);
    }
    // The old rows leave the view now but are deleted one load later: a view releases its
    // rows' delegates in its own time and must never find a row gone under a live binding. An
    // operation under way on an old row finds it no longer listed.
    for (SecretRowViewModel *row : m_retired)
        row->deleteLater();
    m_retired = std::move(old);
}

// ---- Filtering and the switch --------------------------------------------------------------

void VaultEditorViewModel::ApplyFilter(bool newList)
{
    const QString text = m_filter.trimmed();
    std::vector<bool> pass(m_all.size());
    std::vector<SecretRowViewModel *> shown;
    shown.reserve(m_all.size());
    for (std::size_t i = 0; i < m_all.size(); ++i) {
        SecretRowViewModel *row = m_all[i];
        pass[i] = (text.isEmpty() || row->Name().contains(text, Qt::CaseInsensitive)) &&
                  (!m_needsAttentionOnly || row->Attention() != Vault::SecretAttention::None);
        row->SetInView(pass[i]);
        if (pass[i])
            shown.push_back(row);
    }
    if (newList)
        m_secrets->Reset(std::move(shown));
    else
        m_secrets->Refilter(m_all, pass);
    SetFooter(QStringLiteral("Showing ") + QString::number(m_secrets->Count()) + QStringLiteral(" of ") +
              QString::number(m_all.size()) + QStringLiteral(" secrets."));
    if (!m_showValues)
        return;
    std::vector<SecretRowViewModel *> left;
    for (std::size_t i = 0; i < m_all.size(); ++i) {
        if (!pass[i])
            left.push_back(m_all[i]);
    }
    ForgetShownValues(left);
    StartReadingVisibleRows();
}

std::vector<SecretRowViewModel *> VaultEditorViewModel::VisibleHiddenRows() const
{
    std::vector<SecretRowViewModel *> rows;
    for (SecretRowViewModel *row : m_secrets->Rows()) {
        if (row->IsHidden())
            rows.push_back(row);
    }
    return rows;
}

void VaultEditorViewModel::ForgetShownValues(const std::vector<SecretRowViewModel *> &rows)
{
    // Collected first: forgetting changes the states the test reads.
    std::vector<SecretRowViewModel *> collected;
    for (SecretRowViewModel *row : rows) {
        const bool showReading = row->IsReading() && !row->EditPending();
        if (showReading || row->IsShown() || row->IsUnavailable())
            collected.push_back(row);
    }
    for (SecretRowViewModel *row : collected)
        row->Forget();
}

void VaultEditorViewModel::OnShowValuesChanged(bool on)
{
    if (on)
        StartReadingVisibleRows();
    else
        ForgetShownValues(m_all);
}

void VaultEditorViewModel::StartReadingVisibleRows()
{
    std::vector<SecretRowViewModel *> rows = VisibleHiddenRows();
    if (rows.empty())
        return;
    Core::Async::spawn(ReadValuesAsync(std::move(rows), false), QStringLiteral("Reading the values in view"));
}

void VaultEditorViewModel::HideAllValues()
{
    SetShowValues(false);
    for (SecretRowViewModel *row : m_all)
        row->Forget();
}

// ---- Reading values for rows ---------------------------------------------------------------

QCoro::Task<void> VaultEditorViewModel::ReadValuesAsync(std::vector<SecretRowViewModel *> rows, bool forEdit,
                                                        std::stop_token stop)
{
    if (rows.empty())
        co_return;
    QPointer<VaultEditorViewModel> self(this);
    std::vector<QPointer<SecretRowViewModel>> waiting;
    std::vector<QString> names;
    waiting.reserve(rows.size());
    names.reserve(rows.size());
    for (SecretRowViewModel *row : rows) {
        row->SetError(std::nullopt);
        row->SetEditPending(forEdit);
        row->SetView(SecretValueView::Reading);
        waiting.emplace_back(row);
        names.push_back(row->Name());
    }
    KeyVaultServices &services = m_services;
    const QUrl vaultUri = m_vault.VaultUri;
    std::vector<Vault::SecretValue> values;
    try {
        std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync(stop);
        values = co_await service->GetSecretValuesAsync(vaultUri, names, stop);
        // Rows are the editor's children: with the editor gone, so are they.
        if (self) {
            for (const QPointer<SecretRowViewModel> &row : waiting) {
                // Anything that moved the row out of Reading meanwhile wins over the answer.
                if (!row || !row->IsReading())
                    continue;
                if (row->IsListed() && row->IsInView()) {
                    const auto found =
                        std::find_if(values.begin(), values.end(), [&row](const Vault::SecretValue &value) {
                            return value.Name.compare(row->Name(), Qt::CaseInsensitive) == 0;
                        });
                    self->ShowValue(row, found == values.end() ? nullptr : &*found);
                } else {
                    row->Forget();
                }
            }
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        for (const QPointer<SecretRowViewModel> &row : waiting) {
            if (row && row->IsReading())
                row->Forget();
        }
        if (self)
            self->SetError(ErrorText::Short(failure));
    }
    WipeValues(values);
}

void VaultEditorViewModel::ShowValue(SecretRowViewModel *row, const Vault::SecretValue *value)
{
    if (value && value->State == Vault::ValueState::Present && value->Value) {
        if (row->EditPending()) {
            row->SetEditPending(false);
            row->SetEditText(*value->Value);
            row->SetView(SecretValueView::Editing);
            emit editorOpened(row);
        } else {
            row->SetValue(*value->Value);
            row->SetView(SecretValueView::Shown);
        }
        return;
    }
    QString text = QStringLiteral("Not found");
    if (value && value->State == Vault::ValueState::Disabled)
        text = QStringLiteral("Disabled");
    else if (value && value->State == Vault::ValueState::Unreadable)
        text = QStringLiteral("Not readable with your access");
    row->SetUnavailableText(text);
    row->SetError(row->EditPending()
                      ? std::optional<QString>(QStringLiteral(
                            "The current value cannot be read. Use Replace without reading to set a new one."))
                      : std::nullopt);
    row->SetEditPending(false);
    row->SetView(SecretValueView::Unavailable);
}

QCoro::Task<void> VaultEditorViewModel::ToggleValueAsync(SecretRowViewModel *row)
{
    if (row->IsHidden() || row->IsUnavailable()) {
        std::vector<SecretRowViewModel *> rows{row};
        co_await ReadValuesAsync(std::move(rows), false);
    } else {
        row->Forget();
    }
}

QCoro::Task<void> VaultEditorViewModel::EditAsync(SecretRowViewModel *row)
{
    std::vector<SecretRowViewModel *> rows{row};
    co_await ReadValuesAsync(std::move(rows), true);
}

void VaultEditorViewModel::Replace(SecretRowViewModel *row)
{
    row->SetValue(std::nullopt);
    row->SetEditText(QString());
    row->SetEditPending(false);
    row->SetError(std::nullopt);
    row->SetView(SecretValueView::Replacing);
    emit editorOpened(row);
}

// ---- Save ----------------------------------------------------------------------------------

QCoro::Task<void> VaultEditorViewModel::SaveAsync(SecretRowViewModel *row)
{
    QPointer<VaultEditorViewModel> self(this);
    QPointer<SecretRowViewModel> guard(row);
    const QString name = row->Name();
    QString value = row->EditText();
    row->SetError(std::nullopt);
    if (value.isEmpty()) {
        row->SetError(QStringLiteral("The value is empty. Nothing was changed."));
        co_return;
    }
    const SecretValueView back =
        row->View() == SecretValueView::Replacing ? SecretValueView::Replacing : SecretValueView::Editing;
    KeyVaultServices &services = m_services;
    const Vault::VaultInfo vault = m_vault;
    const std::optional<QString> contentType = row->ContentType();
    // A row that a reload replaced (or a delete removed) is no longer on screen: its texts go
    // to the editor's error line, with the name, instead.
    const auto rowShown = [&guard] { return guard && guard->IsListed(); };
    const auto fail = [&](const QString &reason) {
        if (rowShown()) {
            guard->SetError(QStringLiteral("Not saved: ") + reason);
            if (guard->IsHidden() || guard->View() == SecretValueView::Saving)
                guard->SetView(back);
        } else if (self) {
            self->SetError(QStringLiteral("Not saved: ") + name + QStringLiteral(": ") + reason);
        }
    };
    try {
        const Vault::VaultRules rules = co_await services.LoadRulesAsync();
        if (!self) {
            WipeText(value);
            co_return;
        }
        if (const std::optional<QString> problem = Vault::ValidateValue(rules, name, value)) {
            const QString text = *problem + QStringLiteral(" Nothing was changed.");
            if (rowShown())
                guard->SetError(text);
            else
                self->SetError(text);
            WipeText(value);
            co_return;
        }
        const QString question =
            QStringLiteral("Save ") + name + QStringLiteral(" in ") + vault.Name + QStringLiteral("?");
        const std::optional<QString> detail = QStringLiteral(
            "Tarnwick writes a new version, so the old value stays in the history and can be rolled back.");
        const bool yes = co_await services.Dialogs().ConfirmAsync(question, detail);
        // An editor dropped meanwhile (another vault opened) has no one left to report to.
        if (!yes || !self) {
            WipeText(value);
            co_return;
        }
        if (rowShown()) {
            guard->SetSavingFrom(back);
            guard->SetView(SecretValueView::Saving);
        }
        std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync();
        std::vector<Vault::VaultReference> vaults{KeyVaultServices::ToReference(vault)};
        const std::vector<Vault::SecretWriteResult> results =
            co_await service->SetSecretAsync(std::move(vaults), name, value, contentType);
        WipeText(value);
        const Vault::SecretWriteResult result = FirstResult(results);
        if (result.Outcome == Vault::SecretWriteOutcome::Failed) {
            fail(result.Error.value_or(QString()));
            co_return;
        }
        if (guard)
            guard->Forget();
        if (!self)
            co_return;
        if (result.Outcome == Vault::SecretWriteOutcome::AlreadySame) {
            self->SetStatus(name + QStringLiteral(" already holds this value. Nothing was written."));
        } else {
            if (rowShown())
                guard->SetUpdated(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
            self->SetStatus(QStringLiteral("Saved ") + name +
                            QStringLiteral(" as a new version. Apps that read configuration at start-up need a "
                                           "restart to pick up the change."));
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        WipeText(value);
        fail(ErrorText::Short(failure));
    }
}

// ---- Copy ----------------------------------------------------------------------------------

QCoro::Task<void> VaultEditorViewModel::CopyValueAsync(SecretRowViewModel *row)
{
    QPointer<VaultEditorViewModel> self(this);
    const QString name = row->Name();
    SetError(std::nullopt);
    KeyVaultServices &services = m_services;
    const QUrl vaultUri = m_vault.VaultUri;
    try {
        std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync();
        Vault::RevealedSecret revealed = co_await service->GetSecretValueAsync(vaultUri, name);
        // The user has moved on to another vault: the value goes nowhere.
        if (!self) {
            WipeText(revealed.Value);
            co_return;
        }
        const bool keptOut = services.Clipboard()(revealed.Value);
        WipeText(revealed.Value);
        self->SetStatus(QStringLiteral("Copied ") + name +
                        (keptOut ? QStringLiteral(". It is kept out of clipboard history.")
                                 : QStringLiteral(". Clear the clipboard when you are done.")));
        self->SetCanClearClipboard(true);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self)
            self->SetError(QStringLiteral("Could not copy ") + name + QStringLiteral(": ") + ErrorText::Short(failure));
    }
}

void VaultEditorViewModel::CopyName(SecretRowViewModel *row)
{
    const QString name = row->Name();
    try {
        m_services.Clipboard()(name);
        SetStatus(QStringLiteral("Copied the name ") + name + QStringLiteral("."));
    } catch (...) {
        SetError(QStringLiteral("Could not copy the name ") + name + QStringLiteral(": ") +
                 ErrorText::Short(std::current_exception()));
    }
}

void VaultEditorViewModel::ClearClipboard()
{
    try {
        m_services.Clipboard()(QString());
        SetCanClearClipboard(false);
        SetStatus(QStringLiteral("Clipboard cleared."));
    } catch (...) {
        SetError(QStringLiteral("Could not clear the clipboard: ") + ErrorText::Short(std::current_exception()));
    }
}

// ---- Delete and undo -----------------------------------------------------------------------

QCoro::Task<void> VaultEditorViewModel::DeleteAsync(SecretRowViewModel *row)
{
    QPointer<VaultEditorViewModel> self(this);
    QPointer<SecretRowViewModel> guard(row);
    const QString name = row->Name();
    SetError(std::nullopt);
    KeyVaultServices &services = m_services;
    const Vault::VaultInfo vault = m_vault;
    const QString question =
        QStringLiteral("Delete ") + name + QStringLiteral(" from ") + vault.Name + QStringLiteral("?");
    const std::optional<QString> detail = QStringLiteral(
        "It is only soft deleted: it stays recoverable until its purge date, nothing is purged, and you can undo "
        "straight away.");
    const bool yes = co_await services.Dialogs().ConfirmAsync(question, detail);
    if (!yes || !self)
        co_return;
    try {
        std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync();
        std::vector<Vault::VaultReference> vaults{KeyVaultServices::ToReference(vault)};
        const std::vector<Vault::SecretDeleteResult> results =
            co_await service->DeleteSecretAsync(std::move(vaults), name);
        if (!self)
            co_return;
        const Vault::SecretDeleteResult result = FirstResult(results);
        if (result.Outcome == Vault::SecretDeleteOutcome::Failed) {
            self->SetError(QStringLiteral("Not deleted: ") + result.Error.value_or(QString()));
            co_return;
        }
        // A reload during the delete made new rows: the one of this name goes instead.
        SecretRowViewModel *listed = guard && guard->IsListed() ? guard.data() : nullptr;
        if (!listed) {
            const auto found =
                std::find_if(self->m_all.begin(), self->m_all.end(), [&name](const SecretRowViewModel *r) {
                    return r->Name().compare(name, Qt::CaseInsensitive) == 0;
                });
            listed = found == self->m_all.end() ? nullptr : *found;
        }
        if (guard)
            guard->Forget();
        if (listed) {
            listed->Forget();
            listed->SetListed(false);
            listed->SetInView(false);
            self->m_secrets->Remove(listed);
            self->m_all.erase(std::find(self->m_all.begin(), self->m_all.end(), listed));
            // The list is not read again after a delete: the counts follow the row that went.
            self->UpdateCounts();
            self->ApplyFilter();
            self->m_retired.push_back(listed);
        }
        self->m_lastDeleted = name;
        if (result.Outcome == Vault::SecretDeleteOutcome::NotFound) {
            self->SetCanUndoDelete(false);
            self->SetStatus(name + QStringLiteral(" was already gone."));
        } else {
            self->SetCanUndoDelete(true);
            QString status = QStringLiteral("Deleted ") + name + QStringLiteral(".");
            if (result.ScheduledPurgeDate)
                status += QStringLiteral(" It can be recovered until ") + Labels::Date(result.ScheduledPurgeDate) +
                          QStringLiteral(".");
            self->SetStatus(status);
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self)
            self->SetError(QStringLiteral("Not deleted: ") + ErrorText::Short(failure));
    }
}

QCoro::Task<void> VaultEditorViewModel::UndoDeleteAsync()
{
    if (!m_lastDeleted)
        co_return;
    QPointer<VaultEditorViewModel> self(this);
    const QString name = *m_lastDeleted;
    SetCanUndoDelete(false);
    KeyVaultServices &services = m_services;
    const Vault::VaultInfo vault = m_vault;
    try {
        std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync();
        std::vector<Vault::VaultReference> vaults{KeyVaultServices::ToReference(vault)};
        const std::vector<Vault::SecretRecoverResult> results =
            co_await service->RecoverSecretAsync(std::move(vaults), name);
        if (!self)
            co_return;
        const Vault::SecretRecoverResult result = FirstResult(results);
        if (result.Outcome == Vault::SecretRecoverOutcome::Recovered)
            self->SetStatus(QStringLiteral("Recovered ") + name + QStringLiteral(" with all its versions."));
        else
            self->SetStatus(QStringLiteral("Could not recover ") + name + QStringLiteral(": ") +
                            result.Error.value_or(QStringLiteral("it is no longer in the deleted secrets")));
        self->m_lastDeleted.reset();
        co_await self->LoadAsync();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self)
            self->SetError(QStringLiteral("Not recovered: ") + ErrorText::Short(failure));
    }
}

// ---- Windows -------------------------------------------------------------------------------

std::function<void()> VaultEditorViewModel::ReloadCallback()
{
    QPointer<VaultEditorViewModel> self(this);
    return [self] {
        if (self)
            Core::Async::spawn(self->LoadAsync(), QStringLiteral("Reloading the vault's secrets"));
    };
}

void VaultEditorViewModel::ShowHistory(SecretRowViewModel *row)
{
    m_services.Windows().OpenHistory(m_services, m_vault, row->Name(), ReloadCallback());
}

QCoro::Task<void> VaultEditorViewModel::CopyToVaultsAsync(SecretRowViewModel *row)
{
    std::vector<Vault::VaultInfo> vaults = m_allVaults ? m_allVaults() : std::vector<Vault::VaultInfo>{};
    co_await m_services.Windows().OpenCopyAsync(m_services, m_vault, row->Name(), std::move(vaults));
}

QCoro::Task<void> VaultEditorViewModel::AddSecretAsync()
{
    std::vector<QString> names;
    names.reserve(m_all.size());
    for (const SecretRowViewModel *row : m_all)
        names.push_back(row->Name());
    co_await m_services.Windows().OpenAddAsync(m_services, m_vault, std::move(names), ReloadCallback());
}

void VaultEditorViewModel::ShowChanges()
{
    m_services.Windows().OpenChanges(m_services, m_vault);
}

void VaultEditorViewModel::ShowDeleted()
{
    m_services.Windows().OpenDeleted(m_services, m_vault, ReloadCallback());
}

} // namespace Tarnwick::KeyVault::Desktop
