#pragma once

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
#include <stop_token>

namespace Tarnwick::KeyVault::Desktop {

class KeyVaultServices;
class DeletedSecretsViewModel;

// One deleted secret that waits to be purged.
class DeletedSecretRowViewModel : public Tarnwick::Desktop::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the deleted-secrets list.")
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString deleted READ Deleted CONSTANT)
    Q_PROPERTY(QString purgeDate READ PurgeDate CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *recoverCommand READ RecoverCommand CONSTANT)

public:
    DeletedSecretRowViewModel(const Vault::DeletedSecretInfo &secret, DeletedSecretsViewModel *owner,
                              QObject *parent = nullptr);

    QString Name() const { return m_name; }
    QString Deleted() const { return m_deleted; }
    QString PurgeDate() const { return m_purgeDate; }
    Tarnwick::Desktop::AsyncRelayCommand *RecoverCommand();

private:
    QString m_name;
    QString m_deleted;
    QString m_purgeDate;
    QPointer<DeletedSecretsViewModel> m_owner;
    Tarnwick::Desktop::AsyncRelayCommand *m_recoverCommand = nullptr;
};

// The deleted secrets of one vault, with their recovery. Nothing here deletes or purges.
class DeletedSecretsViewModel : public Tarnwick::Desktop::ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the vault editor.")
    Q_PROPERTY(QString vaultName READ VaultName CONSTANT)
    Q_PROPERTY(QString title READ Title CONSTANT)
    Q_PROPERTY(QObject *secrets READ SecretsModel CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *refreshCommand READ RefreshCommand CONSTANT)

public:
    using RowsModel = Tarnwick::Desktop::VectorListModel<DeletedSecretRowViewModel *>;

    // `recovered` runs after every recovery that did not fail. Forgets its rows when the account
    // signs out.
    DeletedSecretsViewModel(Vault::VaultInfo vault, KeyVaultServices &services, std::function<void()> recovered,
                            QObject *parent = nullptr);

    const Vault::VaultInfo &Vault() const { return m_vault; }
    QString VaultName() const { return m_vault.Name; }
    QString Title() const { return QStringLiteral("Deleted secrets: ") + m_vault.Name; }
    RowsModel *SecretsModel() const { return m_secrets; }
    const std::vector<DeletedSecretRowViewModel *> &Secrets() const { return m_secrets->Rows(); }
    Tarnwick::Desktop::AsyncRelayCommand *RefreshCommand();

    // Never fails: a failure ends in `error`; a load superseded by a newer one changes nothing.
    QCoro::Task<void> LoadAsync(std::stop_token stop = {});
    QCoro::Task<void> RefreshAsync() { return LoadAsync(); }
    QCoro::Task<void> RecoverAsync(DeletedSecretRowViewModel *row);
    // Forgets the rows and the texts about them; a load under way applies nothing, and a recovery
    // under way shows nothing of its end.
    void Clear();

private:
    void ReplaceRows(std::vector<Vault::DeletedSecretInfo> secrets);

    Vault::VaultInfo m_vault;
    KeyVaultServices &m_services;
    std::function<void()> m_recovered;
    RowsModel *m_secrets;
    Tarnwick::Desktop::AsyncRelayCommand *m_refreshCommand = nullptr;
};

} // namespace Tarnwick::KeyVault::Desktop
