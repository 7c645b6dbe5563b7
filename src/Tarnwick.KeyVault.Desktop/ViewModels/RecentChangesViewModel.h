#pragma once

#include "RetiredRows.h"
#include "RunningWork.h"

#include "Tarnwick.Desktop/ViewModels/RelayCommand.h"
#include "Tarnwick.Desktop/ViewModels/ScreenViewModel.h"
#include "Tarnwick.Desktop/ViewModels/VectorListModel.h"
#include "Tarnwick.Desktop/ViewModels/ViewModelBase.h"
#include "Tarnwick.Vault/Audit/AuditRecords.h"
#include "Tarnwick.Vault/VaultRecords.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>
#include <stop_token>
#include <vector>

namespace Tarnwick::KeyVault::Desktop {

class KeyVaultServices;
class RecentChangesViewModel;

// One successful change to a secret, as the audit logs tell it. Never holds a value.
class ChangeRowViewModel : public Tarnwick::Desktop::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the recent changes.")
    Q_PROPERTY(QString when READ When CONSTANT)
    Q_PROPERTY(QString secretName READ SecretName CONSTANT)
    Q_PROPERTY(QString change READ Change CONSTANT)
    Q_PROPERTY(QString who READ Who CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *showHistoryCommand READ ShowHistoryCommand CONSTANT)

public:
    ChangeRowViewModel(const Vault::VaultChange &change, RecentChangesViewModel *owner, QObject *parent = nullptr);

    QString When() const { return m_when; }
    QString SecretName() const { return m_secretName; }
    QString Change() const { return m_change; }
    QString Who() const { return m_who; }
    Tarnwick::Desktop::RelayCommand *ShowHistoryCommand();
    void ShowHistory();

private:
    QPointer<RecentChangesViewModel> m_owner;
    QString m_when;
    QString m_secretName;
    QString m_change;
    QString m_who;
    Tarnwick::Desktop::RelayCommand *m_showHistoryCommand = nullptr;
};

// The recent secret changes of one vault from its audit logs, over a chosen number of days.
class RecentChangesViewModel : public Tarnwick::Desktop::ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the vault editor.")
    Q_PROPERTY(QString title READ Title CONSTANT)
    Q_PROPERTY(QString vaultName READ VaultName CONSTANT)
    Q_PROPERTY(QStringList dayNames READ DayNames CONSTANT)
    Q_PROPERTY(int daysIndex READ DaysIndex WRITE SetDaysIndex NOTIFY daysIndexChanged)
    Q_PROPERTY(QString filter READ Filter WRITE SetFilter NOTIFY filterChanged)
    Q_PROPERTY(QObject *changes READ ChangesModel CONSTANT)
    Q_PROPERTY(QVariant note READ NoteValue NOTIFY noteChanged)
    Q_PROPERTY(QVariant summary READ SummaryValue NOTIFY summaryChanged)
    Q_PROPERTY(Tarnwick::Desktop::Command *refreshCommand READ RefreshCommand CONSTANT)

public:
    using RowsModel = Tarnwick::Desktop::VectorListModel<ChangeRowViewModel *>;

    // Reads nothing; "Last 7 days" is chosen. Forgets its rows when the account signs out.
    RecentChangesViewModel(Vault::VaultInfo vault, KeyVaultServices &services, QObject *parent = nullptr);

    const Vault::VaultInfo &Vault() const { return m_vault; }
    QString VaultName() const { return m_vault.Name; }
    QString Title() const { return QStringLiteral("Recent changes: ") + m_vault.Name; }
    static QStringList DayNames();
    int DaysIndex() const { return m_daysIndex; }
    // The days of the chosen range: 1, 7, 30 or 90; any other index gives 7.
    int Days() const;
    QString Filter() const { return m_filter; }
    RowsModel *ChangesModel() const { return m_changes; }
    const std::vector<ChangeRowViewModel *> &Changes() const { return m_changes->Rows(); }
    int AllCount() const { return static_cast<int>(m_all.size()); }
    const std::optional<QString> &Note() const { return m_note; }
    const std::optional<QString> &Summary() const { return m_summary; }
    Tarnwick::Desktop::AsyncRelayCommand *RefreshCommand();
    RunningWork &Work() { return *m_work; }

    // Another range starts a load at once, not awaited.
    void SetDaysIndex(int index);
    // Filters the rows in memory at once.
    void SetFilter(const QString &filter);

    // Never fails: a failure ends in `error`; a load overtaken by a newer one changes nothing.
    QCoro::Task<void> LoadAsync(std::stop_token stop = {});
    QCoro::Task<void> RefreshAsync() { return LoadAsync(); }
    void ApplyFilter();
    // The secret's version history in a window of its own; a roll back there reloads nothing here.
    void ShowHistory(ChangeRowViewModel *row);
    // Forgets the rows and the texts about them; a load under way applies nothing.
    void Clear();

signals:
    void daysIndexChanged();
    void filterChanged();
    void noteChanged();
    void summaryChanged();

private:
    QVariant NoteValue() const { return Tarnwick::Desktop::NullableText(m_note); }
    QVariant SummaryValue() const { return Tarnwick::Desktop::NullableText(m_summary); }
    void Apply(Vault::VaultChanges changes, int days);

    KeyVaultServices &m_services;
    std::vector<ChangeRowViewModel *> m_all;
    Vault::VaultInfo m_vault;
    QString m_filter;
    RowsModel *m_changes;
    std::optional<QString> m_note;
    std::optional<QString> m_summary;
    Tarnwick::Desktop::AsyncRelayCommand *m_refreshCommand = nullptr;
    int m_daysIndex = 1;
    // The days of the load whose rows are shown: the chooser may already name another range.
    int m_shownDays = 0;
    bool m_applied = false;
    RunningWork *m_work;
    // The rows of the load shown before, kept until the list can no longer reach them.
    RetiredRows<ChangeRowViewModel> m_retiredRows{QStringLiteral("Letting go of earlier recent changes")};
};

} // namespace Tarnwick::KeyVault::Desktop
