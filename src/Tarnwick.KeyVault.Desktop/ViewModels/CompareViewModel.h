#pragma once

#include "RetiredRows.h"
#include "VaultChoiceViewModel.h"

#include "Tarnwick.KeyVault.Desktop/Services/VaultChecks.h"

#include "Tarnwick.Desktop/ViewModels/ObjectListModel.h"
#include "Tarnwick.Desktop/ViewModels/RelayCommand.h"
#include "Tarnwick.Desktop/ViewModels/ScreenViewModel.h"
#include "Tarnwick.Vault/VaultRecords.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>
#include <vector>

namespace Tarnwick::KeyVault::Desktop {

class KeyVaultServices;
class CompareViewModel;

// One vault's cell of a comparison row: its label only, never a value.
class CompareCellViewModel
{
public:
    explicit CompareCellViewModel(QString text) : m_text(std::move(text)) {}

    const QString &Text() const { return m_text; }
    // "-", "off" and "?": that vault cannot supply the secret.
    bool IsMarker() const;

private:
    QString m_text;
};

// One secret name of a comparison. Only the tick changes.
class CompareRowViewModel : public Tarnwick::Desktop::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the comparison.")
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QVariantList cells READ CellsValue CONSTANT)
    Q_PROPERTY(bool expectedToDiffer READ ExpectedToDiffer CONSTANT)
    Q_PROPERTY(bool isTicked READ IsTicked WRITE SetIsTicked NOTIFY isTickedChanged)

public:
    CompareRowViewModel(QString name, const std::vector<QString> &cells, bool drift, bool expectedToDiffer,
                        CompareViewModel *owner, QObject *parent = nullptr);

    const QString &Name() const { return m_name; }
    const std::vector<CompareCellViewModel> &Cells() const { return m_cells; }
    bool HasDrift() const { return m_hasDrift; }
    bool ExpectedToDiffer() const { return m_expectedToDiffer; }
    bool IsTicked() const { return m_isTicked; }
    // Tells the owner after storing, so its counts see the new tick.
    void SetIsTicked(bool ticked);

signals:
    void isTickedChanged();

private:
    friend class CompareViewModel;
    // Each cell as {text, isMarker} for the view; made on read, as only rows in view read it.
    QVariantList CellsValue() const;

    QString m_name;
    std::vector<CompareCellViewModel> m_cells;
    bool m_hasDrift;
    bool m_expectedToDiffer;
    bool m_isTicked = false;
    QPointer<CompareViewModel> m_owner;
};

// The shown rows of the comparison: a subsequence of all rows, changed in runs on a filter change.
class CompareRowListModel final : public Tarnwick::Desktop::ObjectListModel<CompareRowViewModel>
{
    Q_OBJECT

public:
    // Past this many runs of change one reset is cheaper for the view.
    static constexpr int MaxIncrementalRuns = 8;

    explicit CompareRowListModel(QObject *parent = nullptr) : ObjectListModel("row", parent) {}
};

// The Compare tab: compares the ticked vaults by name or by value letters (the values stay in
// the vault service), and copies ticked rows from one compared vault to the others.
class CompareViewModel : public Tarnwick::Desktop::ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main view model.")
    Q_PROPERTY(QObject *choices READ ChoicesModel CONSTANT)
    Q_PROPERTY(QStringList columns READ Columns NOTIFY columnsChanged)
    Q_PROPERTY(QObject *rows READ RowsModel CONSTANT)
    Q_PROPERTY(QString filter READ Filter WRITE SetFilter NOTIFY filterChanged)
    Q_PROPERTY(QString busyText READ BusyText NOTIFY busyTextChanged)
    Q_PROPERTY(QVariant summary READ SummaryValue NOTIFY summaryChanged)
    Q_PROPERTY(QVariant sourceNote READ SourceNoteValue NOTIFY sourceNoteChanged)
    Q_PROPERTY(Tarnwick::Desktop::Command *compareCommand READ CompareCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *clearTicksCommand READ ClearTicksCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *syncCommand READ SyncCommand CONSTANT)
    Q_PROPERTY(int sourceIndex READ SourceIndex WRITE SetSourceIndex NOTIFY sourceIndexChanged)
    Q_PROPERTY(int tickedCount READ TickedCount NOTIFY tickedCountChanged)
    Q_PROPERTY(bool hasTicked READ HasTicked NOTIFY hasTickedChanged)
    Q_PROPERTY(bool compareValues READ CompareValues WRITE SetCompareValues NOTIFY compareValuesChanged)
    Q_PROPERTY(bool showAll READ ShowAll WRITE SetShowAll NOTIFY showAllChanged)

public:
    using VaultListFunction = std::function<std::vector<Vault::VaultInfo>()>;
    // The rows a comparison makes in one turn of the event loop.
    static constexpr std::size_t RowsPerTurn = 1000;

    CompareViewModel(KeyVaultServices &services, VaultListFunction vaults, QObject *parent = nullptr);

    VaultChoiceListModel *ChoicesModel() const { return m_choices; }
    const std::vector<VaultChoiceViewModel *> &Choices() const { return m_choices->Choices(); }
    const QStringList &Columns() const { return m_columns; }
    CompareRowListModel *RowsModel() const { return m_rows; }
    const std::vector<CompareRowViewModel *> &Rows() const { return m_rows->Rows(); }
    const std::vector<CompareRowViewModel *> &AllRows() const { return m_allRows; }
    const QString &Filter() const { return m_filter; }
    void SetFilter(const QString &filter);
    const QString &BusyText() const { return m_busyText; }
    const std::optional<QString> &Summary() const { return m_summary; }
    const std::optional<QString> &SourceNote() const { return m_sourceNote; }
    int SourceIndex() const { return m_sourceIndex; }
    void SetSourceIndex(int index);
    int TickedCount() const { return m_tickedCount; }
    bool HasTicked() const { return m_tickedCount > 0; }
    bool CompareValues() const { return m_compareValues; }
    void SetCompareValues(bool compareValues);
    bool ShowAll() const { return m_showAll; }
    void SetShowAll(bool showAll);

    // Disabled while a comparison or a copy runs, so two comparisons never race for the rows.
    Tarnwick::Desktop::AsyncRelayCommand *CompareCommand();
    Tarnwick::Desktop::RelayCommand *ClearTicksCommand();
    Tarnwick::Desktop::AsyncRelayCommand *SyncCommand();

    // Rebuilds the tick list from the vault list, keeping ticks by vault address.
    void SyncChoices();
    // Compares the vaults ticked now. Never fails: a failure ends in `error` and leaves the
    // previous result whole; a comparison overtaken by a newer one changes nothing.
    QCoro::Task<void> CompareAsync();
    // Copies the ticked rows from the source to the other compared vaults after a confirmation,
    // then compares again. Never fails.
    QCoro::Task<void> SyncAsync();
    void ClearTicks();
    // Forgets the comparison and the texts about it (another account may sign in); a comparison
    // or copy under way shows nothing of its result. The tick list and the filter stay.
    void Clear();
    // Counts the ticks and proposes the source that can supply most of the ticked secrets.
    void TickChanged();

signals:
    void columnsChanged();
    void filterChanged();
    void busyTextChanged();
    void summaryChanged();
    void sourceNoteChanged();
    void sourceIndexChanged();
    void tickedCountChanged();
    void hasTickedChanged();
    void compareValuesChanged();
    void showAllChanged();

private:
    struct Result
    {
        std::vector<CompareRowViewModel *> Rows;
        QString Summary;
    };

    QVariant SummaryValue() const { return Tarnwick::Desktop::NullableText(m_summary); }
    QVariant SourceNoteValue() const { return Tarnwick::Desktop::NullableText(m_sourceNote); }
    void SetBusyText(const QString &text);
    void SetSummary(std::optional<QString> summary);
    void SetSourceNote(std::optional<QString> note);
    void SetTickedCount(int count);
    void ApplyFilter();
    void UpdateSourceNote();
    void OnCompareValuesChanged(bool compareValues);
    // Makes the rows of a comparison a batch per turn, then shows them; a comparison superseded
    // meanwhile ends as a cancellation.
    QCoro::Task<void> ApplyAsync(VaultChecks::Comparison comparison, std::vector<Vault::VaultInfo> vaults,
                                 Tarnwick::Desktop::LoadTicket ticket);
    void ApplyResult(Result result, std::vector<Vault::VaultInfo> vaults);
    int MarkersAt(std::size_t column) const;

    KeyVaultServices &m_services;
    VaultListFunction m_vaults;
    std::vector<CompareRowViewModel *> m_allRows;
    // The rows of the comparison shown before, kept until the list can no longer reach them.
    RetiredRows<CompareRowViewModel> m_retiredRows{QStringLiteral("Letting go of an earlier comparison")};
    std::vector<Vault::VaultInfo> m_comparedVaults;
    VaultChoiceListModel *m_choices;
    QStringList m_columns;
    CompareRowListModel *m_rows;
    QString m_filter;
    QString m_busyText = QStringLiteral("Comparing...");
    std::optional<QString> m_summary;
    std::optional<QString> m_sourceNote;
    Tarnwick::Desktop::AsyncRelayCommand *m_compareCommand = nullptr;
    Tarnwick::Desktop::RelayCommand *m_clearTicksCommand = nullptr;
    Tarnwick::Desktop::AsyncRelayCommand *m_syncCommand = nullptr;
    int m_sourceIndex = -1;
    int m_tickedCount = 0;
    bool m_compareValues = false;
    bool m_showAll = false;
    // Set while many ticks change at once, which then count once.
    bool m_batchingTicks = false;
};

} // namespace Tarnwick::KeyVault::Desktop
