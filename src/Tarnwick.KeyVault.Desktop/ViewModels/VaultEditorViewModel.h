#pragma once

#include "SecretRowViewModel.h"

#include "Tarnwick.Desktop/ViewModels/ObjectListModel.h"
#include "Tarnwick.Desktop/ViewModels/RelayCommand.h"
#include "Tarnwick.Desktop/ViewModels/ScreenViewModel.h"
#include "Tarnwick.Desktop/ViewModels/VectorListModel.h"
#include "Tarnwick.Desktop/ViewModels/ViewModelBase.h"
#include "Tarnwick.Vault/VaultRecords.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace Tarnwick::KeyVault::Desktop {

class KeyVaultServices;

// The rows in view. A filter change removes and inserts runs of rows, so the rows that stay
// keep their place on screen (and an open editor box keeps its focus); a load replaces them all.
class SecretRowListModel : public Tarnwick::Desktop::ObjectListModel<SecretRowViewModel>
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    static constexpr int RowRole = ObjectRole;

    explicit SecretRowListModel(QObject *parent = nullptr) : ObjectListModel("row", parent) {}

    Q_INVOKABLE int indexOf(Tarnwick::KeyVault::Desktop::SecretRowViewModel *row) const { return IndexOf(row); }
};

// The editor of one open vault: its secrets as rows, with values read only when asked for and
// forgotten as soon as they leave the screen, and the single-secret operations.
class VaultEditorViewModel : public Tarnwick::Desktop::ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main view model for each vault opened.")
    Q_PROPERTY(QString title READ Title CONSTANT)
    Q_PROPERTY(QString vaultName READ VaultName CONSTANT)
    Q_PROPERTY(QString subtitle READ Subtitle NOTIFY subtitleChanged)
    Q_PROPERTY(QString placement READ Placement CONSTANT)
    Q_PROPERTY(QString filter READ Filter WRITE SetFilter NOTIFY filterChanged)
    Q_PROPERTY(
        bool needsAttentionOnly READ NeedsAttentionOnly WRITE SetNeedsAttentionOnly NOTIFY needsAttentionOnlyChanged)
    Q_PROPERTY(bool showValues READ ShowValues WRITE SetShowValues NOTIFY showValuesChanged)
    Q_PROPERTY(bool canClearClipboard READ CanClearClipboard NOTIFY canClearClipboardChanged)
    Q_PROPERTY(bool canUndoDelete READ CanUndoDelete NOTIFY canUndoDeleteChanged)
    Q_PROPERTY(QString footer READ Footer NOTIFY footerChanged)
    Q_PROPERTY(Tarnwick::KeyVault::Desktop::SecretRowListModel *secrets READ SecretsModel CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *addSecretCommand READ AddSecretCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *showChangesCommand READ ShowChangesCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *showDeletedCommand READ ShowDeletedCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *clearClipboardCommand READ ClearClipboardCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *undoDeleteCommand READ UndoDeleteCommand CONSTANT)

public:
    using VaultsFunction = std::function<std::vector<Vault::VaultInfo>()>;

    VaultEditorViewModel(Vault::VaultInfo vault, KeyVaultServices &services, VaultsFunction allVaults,
                         QObject *parent = nullptr);
    ~VaultEditorViewModel() override;

    const Vault::VaultInfo &Vault() const { return m_vault; }
    QString Title() const { return m_vault.Name; }
    QString VaultName() const { return m_vault.Name; }
    QString Subtitle() const { return m_subtitle; }
    QString Placement() const;
    QString Filter() const { return m_filter; }
    void SetFilter(const QString &filter);
    bool NeedsAttentionOnly() const { return m_needsAttentionOnly; }
    void SetNeedsAttentionOnly(bool on);
    bool ShowValues() const { return m_showValues; }
    void SetShowValues(bool on);
    bool CanClearClipboard() const { return m_canClearClipboard; }
    bool CanUndoDelete() const { return m_canUndoDelete; }
    QString Footer() const { return m_footer; }
    SecretRowListModel *SecretsModel() const { return m_secrets; }
    // The rows in view, in list order.
    const std::vector<SecretRowViewModel *> &Secrets() const { return m_secrets->Rows(); }
    // Every row of the last applied load, in list order.
    const std::vector<SecretRowViewModel *> &AllRows() const { return m_all; }

    Tarnwick::Desktop::AsyncRelayCommand *AddSecretCommand();
    Tarnwick::Desktop::RelayCommand *ShowChangesCommand();
    Tarnwick::Desktop::RelayCommand *ShowDeletedCommand();
    Tarnwick::Desktop::RelayCommand *ClearClipboardCommand();
    Tarnwick::Desktop::AsyncRelayCommand *UndoDeleteCommand();

    // Reads the vault's secret list and rebuilds the rows. Never fails: a failure ends in Error.
    QCoro::Task<void> LoadAsync(std::stop_token stop = {});
    // "Show values" off, and every row forgets its value, open editors included.
    void HideAllValues();

    // The row operations; each is what the row's command of the same name runs.
    QCoro::Task<void> ToggleValueAsync(SecretRowViewModel *row);
    QCoro::Task<void> CopyValueAsync(SecretRowViewModel *row);
    void CopyName(SecretRowViewModel *row);
    QCoro::Task<void> EditAsync(SecretRowViewModel *row);
    void Replace(SecretRowViewModel *row);
    QCoro::Task<void> SaveAsync(SecretRowViewModel *row);
    void ShowHistory(SecretRowViewModel *row);
    QCoro::Task<void> CopyToVaultsAsync(SecretRowViewModel *row);
    QCoro::Task<void> DeleteAsync(SecretRowViewModel *row);

    QCoro::Task<void> AddSecretAsync();
    void ShowChanges();
    void ShowDeleted();
    void ClearClipboard();
    QCoro::Task<void> UndoDeleteAsync();

signals:
    void subtitleChanged();
    // The number of the vault's secrets as the user now sees them: after each applied load and
    // after a delete took a row away.
    void secretCountChanged(int count);
    void filterChanged();
    void needsAttentionOnlyChanged();
    void showValuesChanged();
    void canClearClipboardChanged();
    void canUndoDeleteChanged();
    void footerChanged();
    // A row's editor box has just opened (a read for an edit, or Replace): the view focuses it.
    void editorOpened(Tarnwick::KeyVault::Desktop::SecretRowViewModel *row);

private:
    void SetSubtitle(const QString &subtitle);
    // The summary line and the count from all rows.
    void UpdateCounts();
    void SetCanClearClipboard(bool can);
    void SetCanUndoDelete(bool can);
    void SetFooter(const QString &footer);

    void ReplaceRows(const std::vector<Vault::SecretSummary> &summaries);
    void ApplyFilter(bool newList = false);
    std::vector<SecretRowViewModel *> VisibleHiddenRows() const;
    void ForgetShownValues(const std::vector<SecretRowViewModel *> &rows);
    QCoro::Task<void> ReadValuesAsync(std::vector<SecretRowViewModel *> rows, bool forEdit, std::stop_token stop = {});
    void ShowValue(SecretRowViewModel *row, const Vault::SecretValue *value);
    void OnShowValuesChanged(bool on);
    std::function<void()> ReloadCallback();
    // Starts a read of the visible hidden rows without waiting; its failures end in Error.
    void StartReadingVisibleRows();

    Vault::VaultInfo m_vault;
    KeyVaultServices &m_services;
    VaultsFunction m_allVaults;
    QString m_regionLabel;
    QString m_subtitle;
    QString m_filter;
    bool m_needsAttentionOnly = false;
    bool m_showValues = false;
    bool m_canClearClipboard = false;
    bool m_canUndoDelete = false;
    QString m_footer;
    std::vector<SecretRowViewModel *> m_all;
    // Rows that left the list (a reload, a delete), kept until the next load.
    std::vector<SecretRowViewModel *> m_retired;
    SecretRowListModel *m_secrets;
    std::optional<QString> m_lastDeleted;

    Tarnwick::Desktop::AsyncRelayCommand *m_addSecretCommand = nullptr;
    Tarnwick::Desktop::RelayCommand *m_showChangesCommand = nullptr;
    Tarnwick::Desktop::RelayCommand *m_showDeletedCommand = nullptr;
    Tarnwick::Desktop::RelayCommand *m_clearClipboardCommand = nullptr;
    Tarnwick::Desktop::AsyncRelayCommand *m_undoDeleteCommand = nullptr;
};

} // namespace Tarnwick::KeyVault::Desktop
