#pragma once

#include "RetiredRows.h"
#include "VaultChoiceViewModel.h"

#include "Tarnwick.Desktop/ViewModels/RelayCommand.h"
#include "Tarnwick.Desktop/ViewModels/ScreenViewModel.h"
#include "Tarnwick.Desktop/ViewModels/VectorListModel.h"
#include "Tarnwick.Desktop/ViewModels/ViewModelBase.h"
#include "Tarnwick.Vault/Rules/RuleCheckReport.h"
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
class RulesCheckViewModel;

// One finding of a rules check: a missing required secret, a value that breaks a rule, or a
// value that could not be checked. Never holds a value.
class RuleProblemViewModel : public Tarnwick::Desktop::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the rules check.")
    Q_PROPERTY(QString vaultName READ VaultName CONSTANT)
    Q_PROPERTY(QString secretName READ SecretName CONSTANT)
    Q_PROPERTY(QString message READ Message CONSTANT)
    Q_PROPERTY(bool notChecked READ NotChecked CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *openCommand READ OpenCommand CONSTANT)

public:
    RuleProblemViewModel(RulesCheckViewModel *owner, const Vault::RuleProblem &problem,
                         std::optional<Vault::VaultInfo> vault, bool notChecked, QObject *parent = nullptr);

    QString VaultName() const { return m_vaultName; }
    QString SecretName() const { return m_secretName; }
    QString Message() const { return m_message; }
    // The checked vault of that exact name; none when no checked vault has it.
    const std::optional<Vault::VaultInfo> &Vault() const { return m_vault; }
    bool NotChecked() const { return m_notChecked; }
    Tarnwick::Desktop::RelayCommand *OpenCommand();
    void Open();

private:
    QPointer<RulesCheckViewModel> m_owner;
    QString m_vaultName;
    QString m_secretName;
    QString m_message;
    std::optional<Vault::VaultInfo> m_vault;
    bool m_notChecked = false;
    Tarnwick::Desktop::RelayCommand *m_openCommand = nullptr;
};

// The Rules check tab: the ticked vaults against the rules file of the settings. Values are read
// and judged inside the vault service; only findings reach this screen.
class RulesCheckViewModel : public Tarnwick::Desktop::ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main view model.")
    Q_PROPERTY(QObject *choices READ ChoicesModel CONSTANT)
    Q_PROPERTY(QObject *problems READ ProblemsModel CONSTANT)
    Q_PROPERTY(QString rulesFileText READ RulesFileText NOTIFY rulesFileTextChanged)
    Q_PROPERTY(QVariant summary READ SummaryValue NOTIFY summaryChanged)
    // The view's name for the screen's busy flag.
    Q_PROPERTY(bool isChecking READ IsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(Tarnwick::Desktop::Command *checkCommand READ CheckCommand CONSTANT)

public:
    using VaultsFunction = std::function<std::vector<Vault::VaultInfo>()>;
    using OpenInEditorFunction = std::function<void(const Vault::VaultInfo &, const QString &)>;
    using ProblemsListModel = Tarnwick::Desktop::VectorListModel<RuleProblemViewModel *>;

    // Reads nothing and starts nothing.
    RulesCheckViewModel(KeyVaultServices &services, VaultsFunction vaults, OpenInEditorFunction openInEditor,
                        QObject *parent = nullptr);

    VaultChoiceListModel *ChoicesModel() const { return m_choices; }
    const std::vector<VaultChoiceViewModel *> &Choices() const { return m_choices->Choices(); }
    ProblemsListModel *ProblemsModel() const { return m_problems; }
    const std::vector<RuleProblemViewModel *> &Problems() const { return m_problems->Rows(); }
    // The rules file of the current settings as stored, or a note that none is set.
    QString RulesFileText() const;
    const std::optional<QString> &Summary() const { return m_summary; }
    bool IsChecking() const { return IsBusy(); }
    Tarnwick::Desktop::AsyncRelayCommand *CheckCommand();

    // Rebuilds the tick list from the vault list, keeping the ticks of vaults still listed.
    void SyncChoices();
    // Reached through CheckCommand. Never fails: a failure ends in `error`.
    QCoro::Task<void> CheckAsync();
    void Open(RuleProblemViewModel *row);
    // Forgets the findings and the texts about them (another account may sign in); a check under
    // way applies nothing. The tick list stays.
    void Clear();

signals:
    void rulesFileTextChanged();
    void summaryChanged();

private:
    QVariant SummaryValue() const { return Tarnwick::Desktop::NullableText(m_summary); }
    void Apply(const Vault::RuleCheckReport &report, const std::vector<Vault::VaultInfo> &ticked);

    KeyVaultServices &m_services;
    VaultsFunction m_vaults;
    OpenInEditorFunction m_openInEditor;
    VaultChoiceListModel *m_choices;
    ProblemsListModel *m_problems;
    std::optional<QString> m_summary;
    Tarnwick::Desktop::AsyncRelayCommand *m_checkCommand = nullptr;
    // The rows of the check shown before, kept until the list can no longer reach them.
    RetiredRows<RuleProblemViewModel> m_retiredRows{QStringLiteral("Letting go of an earlier rules check")};
};

} // namespace Tarnwick::KeyVault::Desktop
