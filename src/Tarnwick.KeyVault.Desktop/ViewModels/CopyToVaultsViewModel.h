#pragma once

#include "RunningWork.h"

#include "Tarnwick.Desktop/ViewModels/RelayCommand.h"
#include "Tarnwick.Desktop/ViewModels/ScreenViewModel.h"
#include "Tarnwick.Desktop/ViewModels/VectorListModel.h"
#include "Tarnwick.Desktop/ViewModels/ViewModelBase.h"
#include "Tarnwick.Vault/VaultRecords.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>
#include <stop_token>
#include <vector>

namespace Tarnwick::KeyVault::Desktop {

class KeyVaultServices;

// One vault the secret can be copied to: its state letter and what the last copy did there.
class CopyTargetViewModel : public Tarnwick::Desktop::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the copy dialog.")
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString state READ State NOTIFY stateChanged)
    Q_PROPERTY(QString result READ Result NOTIFY resultChanged)
    Q_PROPERTY(bool isChecked READ IsChecked WRITE SetIsChecked NOTIFY isCheckedChanged)
    Q_PROPERTY(bool canWrite READ CanWrite NOTIFY canWriteChanged)

public:
    explicit CopyTargetViewModel(Vault::VaultInfo vault, QObject *parent = nullptr);

    const Vault::VaultInfo &Vault() const { return m_vault; }
    QString Name() const { return m_vault.Name; }
    QString State() const { return m_state; }
    QString Result() const { return m_result; }
    bool IsChecked() const { return m_isChecked; }
    // False while the vault's secret belongs to a certificate: it cannot be ticked.
    bool CanWrite() const { return !m_refusal; }

    void SetState(const QString &state) { SetProperty(m_state, state, &CopyTargetViewModel::stateChanged); }
    void SetResult(const QString &result) { SetProperty(m_result, result, &CopyTargetViewModel::resultChanged); }
    // A vault that cannot be written is never ticked.
    void SetIsChecked(bool checked);
    // With a reason: shown as the result, under the state "cert" instead of a letter, unticked.
    // Without: the reason of before goes, and the state is the caller's to set.
    void SetRefusal(std::optional<QString> reason);

    static inline const QString CertificateState = QStringLiteral("cert");

signals:
    void stateChanged();
    void resultChanged();
    void isCheckedChanged();
    void canWriteChanged();

private:
    Vault::VaultInfo m_vault;
    QString m_state;
    QString m_result;
    bool m_isChecked = false;
    std::optional<QString> m_refusal;
};

// Copies one secret's current value from the editor's vault to the ticked vaults. The value never
// leaves the vault service: the dialog sees only state letters and per-vault outcomes.
class CopyToVaultsViewModel : public Tarnwick::Desktop::ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the vault editor.")
    Q_PROPERTY(QString title READ Title CONSTANT)
    Q_PROPERTY(QString secretName READ SecretName CONSTANT)
    Q_PROPERTY(QObject *targets READ TargetsModel CONSTANT)
    Q_PROPERTY(QString sourceState READ SourceState NOTIFY sourceStateChanged)
    Q_PROPERTY(Tarnwick::Desktop::Command *copyCommand READ CopyCommand CONSTANT)

public:
    using TargetsListModel = Tarnwick::Desktop::VectorListModel<CopyTargetViewModel *>;

    // Every listed vault but the source (and any other entry at the source's address) becomes a
    // target, in the list's order, unticked. Reads nothing.
    CopyToVaultsViewModel(Vault::VaultInfo source, QString secretName, const std::vector<Vault::VaultInfo> &vaults,
                          KeyVaultServices &services, QObject *parent = nullptr);

    const Vault::VaultInfo &Source() const { return m_source; }
    QString SecretName() const { return m_secretName; }
    QString Title() const;
    TargetsListModel *TargetsModel() const { return m_targets; }
    const std::vector<CopyTargetViewModel *> &Targets() const { return m_targets->Rows(); }
    QString SourceState() const { return m_sourceState; }
    bool CanCopy() const { return !IsBusy(); }
    Tarnwick::Desktop::AsyncRelayCommand *CopyCommand();
    RunningWork &Work() { return *m_work; }

    // Reads the state letters. Never fails: a failure ends in `error`; a load overtaken by a
    // newer one changes nothing.
    QCoro::Task<void> LoadAsync(std::stop_token stop = {});
    // Reached through CopyCommand.
    QCoro::Task<void> CopyAsync();

signals:
    void sourceStateChanged();

private:
    void SetSourceState(const QString &state);

    KeyVaultServices &m_services;
    Vault::VaultInfo m_source;
    QString m_secretName;
    TargetsListModel *m_targets;
    QString m_sourceState;
    Tarnwick::Desktop::AsyncRelayCommand *m_copyCommand = nullptr;
    RunningWork *m_work;
};

} // namespace Tarnwick::KeyVault::Desktop
