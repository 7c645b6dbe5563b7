#include "CompareViewModel.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/Services/Labels.h"
#include "Tarnwick.KeyVault.Desktop/Services/VaultChecks.h"
#include "Tarnwick.KeyVault.Desktop/Services/VaultAddress.h"

#include "Tarnwick.Desktop/Services/ErrorText.h"
#include "Tarnwick.Desktop/Services/IDialogService.h"
#include "Tarnwick.Desktop/ViewModels/UiBoundary.h"

#include "Tarnwick.Vault/IVaultService.h"

#include "Tarnwick.Core/Async/Spawn.h"

#include <QVariantMap>

#include <algorithm>

namespace Tarnwick::KeyVault::Desktop {

using Tarnwick::Desktop::AsyncRelayCommand;
using Tarnwick::Desktop::ErrorText;
using Tarnwick::Desktop::RelayCommand;

namespace {

QString Counted(qsizetype count, const QString &one, const QString &many)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

} // namespace

bool CompareCellViewModel::IsMarker() const
{
    return Labels::IsMarker(m_text);
}

CompareRowViewModel::CompareRowViewModel(QString name, const std::vector<QString> &cells, bool drift,
                                         bool expectedToDiffer, CompareViewModel *owner, QObject *parent)
    : ViewModelBase(parent), m_name(std::move(name)), m_hasDrift(drift), m_expectedToDiffer(expectedToDiffer),
      m_owner(owner)
{
    m_cells.reserve(cells.size());
    for (const QString &text : cells)
        m_cells.emplace_back(text);
}

void CompareRowViewModel::SetIsTicked(bool ticked)
{
    if (m_isTicked == ticked)
        return;
    m_isTicked = ticked;
    if (m_owner)
        m_owner->TickChanged();
    Announce(&CompareRowViewModel::isTickedChanged);
}

QVariantList CompareRowViewModel::CellsValue() const
{
    QVariantList cells;
    cells.reserve(static_cast<qsizetype>(m_cells.size()));
    for (const CompareCellViewModel &cell : m_cells)
        cells.push_back(
            QVariantMap{{QStringLiteral("text"), cell.Text()}, {QStringLiteral("isMarker"), cell.IsMarker()}});
    return cells;
}

CompareViewModel::CompareViewModel(KeyVaultServices &services, VaultListFunction vaults, QObject *parent)
    : ScreenViewModel(parent), m_services(services), m_vaults(std::move(vaults)),
      m_choices(new VaultChoiceListModel(this)), m_rows(new CompareRowListModel(this))
{
    Tarnwick::Desktop::GuardedConnect(this, &ScreenViewModel::isBusyChanged, this, [this] {
        CompareCommand()->NotifyCanExecuteChanged();
        SyncCommand()->NotifyCanExecuteChanged();
    });
}

void CompareViewModel::SetFilter(const QString &filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    ApplyFilter();
    Announce(&CompareViewModel::filterChanged);
}

void CompareViewModel::SetBusyText(const QString &text)
{
    SetProperty(m_busyText, text, &CompareViewModel::busyTextChanged);
}

void CompareViewModel::SetSummary(std::optional<QString> summary)
{
    SetProperty(m_summary, std::move(summary), &CompareViewModel::summaryChanged);
}

void CompareViewModel::SetSourceNote(std::optional<QString> note)
{
    SetProperty(m_sourceNote, std::move(note), &CompareViewModel::sourceNoteChanged);
}

void CompareViewModel::SetSourceIndex(int index)
{
    if (m_sourceIndex == index)
        return;
    m_sourceIndex = index;
    UpdateSourceNote();
    Announce(&CompareViewModel::sourceIndexChanged);
}

void CompareViewModel::SetTickedCount(int count)
{
    if (m_tickedCount == count)
        return;
    m_tickedCount = count;
    Announce(&CompareViewModel::tickedCountChanged);
    Announce(&CompareViewModel::hasTickedChanged);
}

void CompareViewModel::SetCompareValues(bool compareValues)
{
    if (m_compareValues == compareValues)
        return;
    m_compareValues = compareValues;
    OnCompareValuesChanged(compareValues);
    Announce(&CompareViewModel::compareValuesChanged);
}

void CompareViewModel::SetShowAll(bool showAll)
{
    if (m_showAll == showAll)
        return;
    m_showAll = showAll;
    ApplyFilter();
    Announce(&CompareViewModel::showAllChanged);
}

AsyncRelayCommand *CompareViewModel::CompareCommand()
{
    if (!m_compareCommand) {
        m_compareCommand = new AsyncRelayCommand(
            AsyncRelayCommand::Body([this] { return CompareAsync(); }), [this] { return !IsBusy(); }, this);
    }
    return m_compareCommand;
}

RelayCommand *CompareViewModel::ClearTicksCommand()
{
    if (!m_clearTicksCommand)
        m_clearTicksCommand = new RelayCommand([this] { ClearTicks(); }, {}, this);
    return m_clearTicksCommand;
}

AsyncRelayCommand *CompareViewModel::SyncCommand()
{
    if (!m_syncCommand) {
        m_syncCommand = new AsyncRelayCommand(
            AsyncRelayCommand::Body([this] { return SyncAsync(); }), [this] { return !IsBusy(); }, this);
    }
    return m_syncCommand;
}

void CompareViewModel::SyncChoices()
{
    VaultChoiceViewModel::Sync(*m_choices, m_vaults ? m_vaults() : std::vector<Vault::VaultInfo>{});
}

QCoro::Task<void> CompareViewModel::CompareAsync()
{
    std::vector<Vault::VaultInfo> vaults = m_choices->CheckedVaults();
    SetError(std::nullopt);
    if (vaults.size() < 2) {
        SetError(QStringLiteral("Tick two or more vaults to compare."));
        co_return;
    }
    SetBusyText(QStringLiteral("Comparing..."));
    KeyVaultServices *services = &m_services;
    const bool byValue = m_compareValues;
    auto fetch = [services, vaults, byValue]() -> QCoro::Task<VaultChecks::Comparison> {
        VaultChecks::Comparison comparison = co_await VaultChecks::CompareAsync(*services, vaults, byValue);
        co_return comparison;
    };
    // The rows are built aside and shown only when the whole comparison succeeded, so a failure
    // leaves the previous result as the user saw it.
    auto apply = [this, vaults](VaultChecks::Comparison comparison, const Tarnwick::Desktop::LoadTicket &ticket) {
        return ApplyAsync(std::move(comparison), vaults, ticket);
    };
    QCoro::Task<bool> load = Load(std::move(fetch), std::move(apply));
    co_await std::move(load);
}

QCoro::Task<void> CompareViewModel::ApplyAsync(VaultChecks::Comparison comparison, std::vector<Vault::VaultInfo> vaults,
                                               Tarnwick::Desktop::LoadTicket ticket)
{
    QPointer<CompareViewModel> self(this);
    const std::optional<Vault::ValueDriftReport> &valueReport = comparison.ByValue;
    const std::optional<Vault::NameDriftReport> &nameReport = comparison.ByName;
    const std::size_t count = valueReport ? valueReport->Rows().size() : nameReport->Rows().size();
    qsizetype drifting = 0;
    std::vector<QString> texts;
    const auto make = [&](std::size_t i) {
        texts.clear();
        if (valueReport) {
            const Vault::ValueDriftRow &row = valueReport->Rows()[i];
            for (const Vault::ValueCell &cell : row.Cells)
                texts.push_back(Labels::Cell(cell));
            const bool drift = row.HasDrift();
            drifting += drift ? 1 : 0;
            return new CompareRowViewModel(row.SecretName, texts, drift, row.ExpectedToDiffer, self, self);
        }
        const Vault::NameDriftRow &row = nameReport->Rows()[i];
        for (const bool present : row.Present)
            texts.push_back(present ? QStringLiteral("yes") : QStringLiteral("-"));
        return new CompareRowViewModel(row.SecretName, texts, row.HasDrift(), false, self, self);
    };
    const auto current = [&ticket] { return ticket.IsCurrent(); };
    std::optional<std::vector<CompareRowViewModel *>> rows =
        co_await MakeRowsAsync<CompareRowViewModel>(self, count, RowsPerTurn, current, make);
    // Superseded while the rows were made: they went, and nothing is shown.
    if (!rows)
        throw Core::OperationCanceled();
    Result result;
    result.Rows = std::move(*rows);
    const QString of = QStringLiteral(" of ") + QString::number(count);
    result.Summary = valueReport ? QString::number(drifting) + of +
                                       QStringLiteral(" secrets are missing somewhere or differ. The same letter means "
                                                      "the same value.")
                                 : QString::number(nameReport->DriftCount()) + of +
                                       QStringLiteral(" secret names are not in every vault.");
    self->ApplyResult(std::move(result), std::move(vaults));
}

void CompareViewModel::ApplyResult(Result result, std::vector<Vault::VaultInfo> vaults)
{
    m_retiredRows.Retire(m_allRows);
    for (CompareRowViewModel *row : m_allRows)
        row->m_owner = nullptr;
    m_allRows = std::move(result.Rows);
    SetSummary(std::move(result.Summary));
    m_comparedVaults = std::move(vaults);
    QStringList columns;
    columns.reserve(static_cast<qsizetype>(m_comparedVaults.size()));
    for (const Vault::VaultInfo &vault : m_comparedVaults)
        columns.push_back(vault.Name);
    if (m_columns != columns) {
        m_columns = std::move(columns);
        Announce(&CompareViewModel::columnsChanged);
    }
    SetSourceIndex(-1);
    // The shown rows are all old ones: one reset in place of a removal per run.
    std::vector<CompareRowViewModel *> shown;
    const QString f = m_filter.trimmed();
    for (CompareRowViewModel *row : m_allRows) {
        if ((m_showAll || row->HasDrift()) && (f.isEmpty() || row->Name().contains(f, Qt::CaseInsensitive)))
            shown.push_back(row);
    }
    m_rows->Reset(std::move(shown));
    TickChanged();
}

void CompareViewModel::ApplyFilter()
{
    const QString f = m_filter.trimmed();
    std::vector<bool> pass;
    pass.reserve(m_allRows.size());
    for (const CompareRowViewModel *row : m_allRows)
        pass.push_back((m_showAll || row->HasDrift()) && (f.isEmpty() || row->Name().contains(f, Qt::CaseInsensitive)));
    m_rows->Refilter(m_allRows, pass, CompareRowListModel::MaxIncrementalRuns);
}

int CompareViewModel::MarkersAt(std::size_t column) const
{
    int markers = 0;
    for (const CompareRowViewModel *row : m_allRows) {
        if (row->IsTicked() && column < row->Cells().size() && row->Cells()[column].IsMarker())
            ++markers;
    }
    return markers;
}

void CompareViewModel::TickChanged()
{
    if (m_batchingTicks)
        return;
    int ticked = 0;
    for (const CompareRowViewModel *row : m_allRows)
        ticked += row->IsTicked() ? 1 : 0;
    SetTickedCount(ticked);
    if (ticked == 0 || m_comparedVaults.empty()) {
        SetSourceNote(std::nullopt);
        return;
    }
    std::vector<int> markers(m_comparedVaults.size(), 0);
    for (const CompareRowViewModel *row : m_allRows) {
        if (!row->IsTicked())
            continue;
        const std::size_t cells = std::min(markers.size(), row->Cells().size());
        for (std::size_t i = 0; i < cells; ++i)
            markers[i] += row->Cells()[i].IsMarker() ? 1 : 0;
    }
    const int fewest = *std::min_element(markers.begin(), markers.end());
    const bool keep = m_sourceIndex >= 0 && m_sourceIndex < static_cast<int>(markers.size()) &&
                      markers[static_cast<std::size_t>(m_sourceIndex)] == fewest;
    if (!keep) {
        const auto first = std::find(markers.begin(), markers.end(), fewest);
        SetSourceIndex(static_cast<int>(first - markers.begin()));
    }
    UpdateSourceNote();
}

void CompareViewModel::UpdateSourceNote()
{
    if (m_sourceIndex < 0 || m_sourceIndex >= static_cast<int>(m_comparedVaults.size())) {
        SetSourceNote(std::nullopt);
        return;
    }
    const int missing = MarkersAt(static_cast<std::size_t>(m_sourceIndex));
    if (missing == 0) {
        SetSourceNote(std::nullopt);
        return;
    }
    SetSourceNote(m_comparedVaults[static_cast<std::size_t>(m_sourceIndex)].Name + QStringLiteral(" does not hold ") +
                  QString::number(missing) + QStringLiteral(" of the ticked secrets, so ") +
                  (missing == 1 ? QStringLiteral("it fails") : QStringLiteral("they fail")) +
                  QStringLiteral(" to copy."));
}

void CompareViewModel::ClearTicks()
{
    m_batchingTicks = true;
    for (CompareRowViewModel *row : m_allRows)
        row->SetIsTicked(false);
    m_batchingTicks = false;
    TickChanged();
}

void CompareViewModel::Clear()
{
    ClearScreen();
    ApplyResult(Result{}, {});
    SetSummary(std::nullopt);
}

void CompareViewModel::OnCompareValuesChanged(bool)
{
    if (m_comparedVaults.empty() || IsBusy())
        return;
    Core::Async::spawn(CompareAsync(), QStringLiteral("Comparing the vaults again"));
}

QCoro::Task<void> CompareViewModel::SyncAsync()
{
    QPointer<CompareViewModel> self(this);
    std::vector<QString> names;
    for (const CompareRowViewModel *row : m_allRows) {
        if (row->IsTicked())
            names.push_back(row->Name());
    }
    if (names.empty())
        co_return;
    if (m_sourceIndex < 0 || m_sourceIndex >= static_cast<int>(m_comparedVaults.size()))
        co_return;
    const Vault::VaultInfo source = m_comparedVaults[static_cast<std::size_t>(m_sourceIndex)];
    std::vector<Vault::VaultInfo> targets;
    QStringList targetNames;
    for (const Vault::VaultInfo &vault : m_comparedVaults) {
        if (!VaultAddress::Same(vault.VaultUri, source.VaultUri)) {
            targets.push_back(vault);
            targetNames.push_back(vault.Name);
        }
    }
    const qsizetype count = static_cast<qsizetype>(names.size());
    const QString question = QStringLiteral("Copy ") +
                             Counted(count, QStringLiteral("secret"), QStringLiteral("secrets")) +
                             QStringLiteral(" from ") + source.Name + QStringLiteral(" to ") +
                             targetNames.join(QStringLiteral(", ")) + QStringLiteral("?");
    QStringList shownNames;
    for (qsizetype i = 0; i < std::min<qsizetype>(count, 10); ++i)
        shownNames.push_back(names[static_cast<std::size_t>(i)]);
    QString detail = shownNames.join(QStringLiteral(", "));
    if (count > 10)
        detail += QStringLiteral(" and ") + QString::number(count - 10) + QStringLiteral(" more");
    detail +=
        QStringLiteral(".\n\nThe values are copied inside Tarnwick and never shown. Vaults that already hold the "
                       "same value are skipped. Each write is a new version, so the old values stay in the history.");
    KeyVaultServices *services = &m_services;
    const std::optional<QString> detailText = detail;
    // Only a clear moves the generation meanwhile (a comparison waits for the copy): the copy
    // then belongs to results that are gone.
    const int generation = LoadGenerationValue();
    const auto current = [&self, generation] { return self && self->IsCurrentLoad(generation); };
    const bool yes = co_await services->Dialogs().ConfirmAsync(question, detailText);
    if (!yes || !current())
        co_return;

    self->SetBusyText(QStringLiteral("Copying..."));
    self->SetIsBusy(true);
    self->SetError(std::nullopt);
    try {
        std::shared_ptr<Vault::IVaultService> service = co_await services->GetVaultServiceAsync();
        const Vault::VaultReference from = KeyVaultServices::ToReference(source);
        std::vector<Vault::VaultReference> to;
        for (const Vault::VaultInfo &target : targets)
            to.push_back(KeyVaultServices::ToReference(target));
        const std::vector<Vault::SecretSyncResult> results = co_await service->SyncSecretsAsync(from, to, names);
        std::vector<Vault::SecretWriteResult> writes;
        for (const Vault::SecretSyncResult &result : results)
            writes.insert(writes.end(), result.Results.begin(), result.Results.end());
        services->NoteWrites(writes);
        int written = 0;
        int same = 0;
        QStringList failures;
        int failed = 0;
        for (const Vault::SecretSyncResult &result : results) {
            for (const Vault::SecretWriteResult &write : result.Results) {
                switch (write.Outcome) {
                case Vault::SecretWriteOutcome::Written: ++written; break;
                case Vault::SecretWriteOutcome::AlreadySame: ++same; break;
                case Vault::SecretWriteOutcome::Failed:
                    if (++failed <= 5) {
                        failures.push_back(result.SecretName + QStringLiteral(" to ") + write.Vault.Name +
                                           QStringLiteral(": ") +
                                           write.Error.value_or(QStringLiteral("unknown reason")));
                    }
                    break;
                }
            }
        }
        if (current()) {
            self->SetStatus(
                QStringLiteral("Copied ") + Counted(count, QStringLiteral("secret"), QStringLiteral("secrets")) +
                QStringLiteral(" from ") + source.Name + QStringLiteral(": ") + QString::number(written) +
                QStringLiteral(" written, ") + QString::number(same) + QStringLiteral(" already the same, ") +
                QString::number(failed) + QStringLiteral(" failed."));
            if (failed > 0)
                self->SetError(failures.join(QLatin1Char(' ')));
        }
    } catch (...) {
        const QString text = ErrorText::Short(std::current_exception());
        if (current())
            self->SetError(QStringLiteral("Not copied: ") + text);
    }
    if (!current())
        co_return;
    self->SetIsBusy(false);

    // The comparison clears the error and replaces every row; what the copy said is said again,
    // unless a clear (a sign-out, another account) came meanwhile: then it is nobody's to see.
    const std::optional<QString> status = self->Status();
    const std::optional<QString> error = self->Error();
    const int clears = self->ClearCount();
    co_await self->CompareAsync();
    if (!self || self->ClearCount() != clears)
        co_return;
    self->SetStatus(status);
    if (error)
        self->SetError(error);
}

} // namespace Tarnwick::KeyVault::Desktop
