#pragma once

#include "RetiredRows.h"

#include "Tarnwick.Desktop/ViewModels/RelayCommand.h"
#include "Tarnwick.Desktop/ViewModels/ScreenViewModel.h"
#include "Tarnwick.Desktop/ViewModels/VectorListModel.h"
#include "Tarnwick.Desktop/ViewModels/ViewModelBase.h"
#include "Tarnwick.Vault/VaultRecords.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>
#include <vector>

namespace Tarnwick::KeyVault::Desktop {

class KeyVaultServices;
class FindViewModel;

// One secret whose name matched, in one listed vault. Never holds a value.
class FindRowViewModel : public Tarnwick::Desktop::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Find tab.")
    Q_PROPERTY(QString secretName READ SecretName CONSTANT)
    Q_PROPERTY(QString vaultName READ VaultName CONSTANT)
    Q_PROPERTY(QString region READ Region CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *openCommand READ OpenCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *copyValueCommand READ CopyValueCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *showHistoryCommand READ ShowHistoryCommand CONSTANT)

public:
    FindRowViewModel(FindViewModel *owner, QString secretName, Vault::VaultInfo vault, QObject *parent = nullptr);

    QString SecretName() const { return m_secretName; }
    const Vault::VaultInfo &Vault() const { return m_vault; }
    QString VaultName() const { return m_vault.Name; }
    QString Region() const;
    Tarnwick::Desktop::RelayCommand *OpenCommand();
    Tarnwick::Desktop::AsyncRelayCommand *CopyValueCommand();
    Tarnwick::Desktop::RelayCommand *ShowHistoryCommand();
    // Whether its value is being copied.
    bool IsCopying() const;

private:
    QPointer<FindViewModel> m_owner;
    QString m_secretName;
    Vault::VaultInfo m_vault;
    Tarnwick::Desktop::RelayCommand *m_openCommand = nullptr;
    Tarnwick::Desktop::AsyncRelayCommand *m_copyValueCommand = nullptr;
    Tarnwick::Desktop::RelayCommand *m_showHistoryCommand = nullptr;
};

// The Find tab: a secret by part of its name in every listed vault, with Open, Copy and History
// on each match. A value is read only for Copy and goes straight to the clipboard.
class FindViewModel : public Tarnwick::Desktop::ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main view model.")
    Q_PROPERTY(QString text READ Text WRITE SetText NOTIFY textChanged)
    Q_PROPERTY(QObject *results READ ResultsModel CONSTANT)
    Q_PROPERTY(QVariant summary READ SummaryValue NOTIFY summaryChanged)
    Q_PROPERTY(QVariant problems READ ProblemsValue NOTIFY problemsChanged)
    Q_PROPERTY(QVariant problemsDetail READ ProblemsDetailValue NOTIFY problemsDetailChanged)
    // The view's name for the screen's busy flag.
    Q_PROPERTY(bool isSearching READ IsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(Tarnwick::Desktop::Command *searchCommand READ SearchCommand CONSTANT)

public:
    using VaultsFunction = std::function<std::vector<Vault::VaultInfo>()>;
    using OpenInEditorFunction = std::function<void(const Vault::VaultInfo &, const QString &)>;
    using ResultsListModel = Tarnwick::Desktop::VectorListModel<FindRowViewModel *>;
    // Rows made in one turn of the event loop before it may paint again.
    static constexpr std::size_t RowsPerTurn = 2000;

    FindViewModel(KeyVaultServices &services, VaultsFunction vaults, OpenInEditorFunction openInEditor,
                  QObject *parent = nullptr);

    QString Text() const { return m_text; }
    void SetText(const QString &text) { SetProperty(m_text, text, &FindViewModel::textChanged); }
    ResultsListModel *ResultsModel() const { return m_results; }
    const std::vector<FindRowViewModel *> &Results() const { return m_results->Rows(); }
    const std::optional<QString> &Summary() const { return m_summary; }
    const std::optional<QString> &Problems() const { return m_problems; }
    const std::optional<QString> &ProblemsDetail() const { return m_problemsDetail; }
    bool IsSearching() const { return IsBusy(); }
    Tarnwick::Desktop::AsyncRelayCommand *SearchCommand();

    // Reached through SearchCommand. Never fails: a failure ends in `error`.
    QCoro::Task<void> SearchAsync();
    void Open(FindRowViewModel *row);
    // The value goes from the vault service straight to the clipboard; nothing here keeps it.
    QCoro::Task<void> CopyValueAsync(FindRowViewModel *row);
    void ShowHistory(FindRowViewModel *row);
    // Forgets the matches and the texts about them (another account may sign in); a search
    // under way applies nothing. The search text stays.
    void Clear();

signals:
    void textChanged();
    void summaryChanged();
    void problemsChanged();
    void problemsDetailChanged();

private:
    QVariant SummaryValue() const { return Tarnwick::Desktop::NullableText(m_summary); }
    QVariant ProblemsValue() const { return Tarnwick::Desktop::NullableText(m_problems); }
    QVariant ProblemsDetailValue() const { return Tarnwick::Desktop::NullableText(m_problemsDetail); }
    // Makes the rows of a search a batch per turn, then shows them; a search superseded meanwhile
    // ends as a cancellation.
    QCoro::Task<void> ApplyAsync(Vault::SecretSearchResult result, std::vector<Vault::VaultInfo> vaults,
                                 Tarnwick::Desktop::LoadTicket ticket);
    void Apply(std::vector<FindRowViewModel *> rows, int vaultCount, const std::vector<QString> &problems);

    KeyVaultServices &m_services;
    VaultsFunction m_vaults;
    OpenInEditorFunction m_openInEditor;
    QString m_text;
    ResultsListModel *m_results;
    std::optional<QString> m_summary;
    std::optional<QString> m_problems;
    std::optional<QString> m_problemsDetail;
    Tarnwick::Desktop::AsyncRelayCommand *m_searchCommand = nullptr;
    // Rows an earlier search showed, kept until the list can no longer reach them.
    RetiredRows<FindRowViewModel> m_retiredRows{QStringLiteral("Letting go of earlier search results"),
                                                [](const FindRowViewModel &row) { return row.IsCopying(); }};
};

} // namespace Tarnwick::KeyVault::Desktop
