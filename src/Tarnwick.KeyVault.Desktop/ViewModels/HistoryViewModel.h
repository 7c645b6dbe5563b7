#pragma once

#include "Tarnwick.Desktop/ViewModels/RelayCommand.h"
#include "Tarnwick.Desktop/ViewModels/ScreenViewModel.h"
#include "Tarnwick.Desktop/ViewModels/VectorListModel.h"
#include "Tarnwick.Desktop/ViewModels/ViewModelBase.h"
#include "Tarnwick.Vault/VaultRecords.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QPointer>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>
#include <stop_token>

namespace Tarnwick::KeyVault::Desktop {

class KeyVaultServices;
class HistoryViewModel;

// One version of the secret. Its value is shown only on request and forgotten on Hide, on a
// reload, when the values are hidden everywhere and when the window closes.
class VersionRowViewModel : public Tarnwick::Desktop::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the history.")
    Q_PROPERTY(QString version READ Version CONSTANT)
    Q_PROPERTY(QString created READ Created CONSTANT)
    Q_PROPERTY(bool isCurrent READ IsCurrent CONSTANT)
    Q_PROPERTY(QString stateText READ StateText CONSTANT)
    Q_PROPERTY(QString letter READ Letter CONSTANT)
    Q_PROPERTY(QString who READ Who CONSTANT)
    Q_PROPERTY(bool canRollBack READ CanRollBack CONSTANT)
    Q_PROPERTY(QVariant value READ ValueVariant NOTIFY valueChanged)
    Q_PROPERTY(QVariant unavailableText READ UnavailableTextVariant NOTIFY unavailableTextChanged)
    Q_PROPERTY(int view READ ViewNumber NOTIFY viewChanged)
    Q_PROPERTY(bool isReading READ IsReading NOTIFY isReadingChanged)
    Q_PROPERTY(bool isShown READ IsShown NOTIFY isShownChanged)
    Q_PROPERTY(bool isHidden READ IsHidden NOTIFY isHiddenChanged)
    Q_PROPERTY(bool isUnavailable READ IsUnavailable NOTIFY isUnavailableChanged)
    Q_PROPERTY(QString eyeText READ EyeText NOTIFY eyeTextChanged)
    Q_PROPERTY(Tarnwick::Desktop::Command *toggleValueCommand READ ToggleValueCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *rollBackCommand READ RollBackCommand CONSTANT)

public:
    // The first four value states of the editor's rows, with the same numbers.
    enum class ValueView
    {
        Hidden = 0,
        Reading = 1,
        Shown = 2,
        Unavailable = 3,
    };

    VersionRowViewModel(const Vault::SecretVersionEntry &entry, HistoryViewModel *owner, QObject *parent = nullptr);
    ~VersionRowViewModel() override;

    QString Version() const { return m_version; }
    QString Created() const { return m_created; }
    bool IsCurrent() const { return m_isCurrent; }
    QString StateText() const { return m_stateText; }
    QString Letter() const { return m_letter; }
    QString Who() const { return m_who; }
    bool CanRollBack() const { return m_canRollBack; }
    const std::optional<QString> &Value() const { return m_value; }
    const std::optional<QString> &UnavailableText() const { return m_unavailableText; }
    ValueView View() const { return m_view; }
    bool IsReading() const { return m_view == ValueView::Reading; }
    bool IsShown() const { return m_view == ValueView::Shown; }
    bool IsHidden() const { return m_view == ValueView::Hidden; }
    bool IsUnavailable() const { return m_view == ValueView::Unavailable; }
    QString EyeText() const { return IsShown() ? QStringLiteral("Hide") : QStringLiteral("Show"); }

    Tarnwick::Desktop::AsyncRelayCommand *ToggleValueCommand();
    Tarnwick::Desktop::AsyncRelayCommand *RollBackCommand();

    // The value goes; the row is Hidden.
    void Forget();
    void SetValue(std::optional<QString> value);
    void SetUnavailableText(std::optional<QString> text);
    void SetView(ValueView view);

signals:
    void valueChanged();
    void unavailableTextChanged();
    void viewChanged();
    void isReadingChanged();
    void isShownChanged();
    void isHiddenChanged();
    void isUnavailableChanged();
    void eyeTextChanged();

private:
    QVariant ValueVariant() const { return Tarnwick::Desktop::NullableText(m_value); }
    QVariant UnavailableTextVariant() const { return Tarnwick::Desktop::NullableText(m_unavailableText); }
    int ViewNumber() const { return static_cast<int>(m_view); }

    QString m_version;
    QString m_created;
    bool m_isCurrent = false;
    QString m_stateText;
    QString m_letter;
    QString m_who;
    bool m_canRollBack = false;
    std::optional<QString> m_value;
    std::optional<QString> m_unavailableText;
    ValueView m_view = ValueView::Hidden;
    QPointer<HistoryViewModel> m_owner;
    Tarnwick::Desktop::AsyncRelayCommand *m_toggleValueCommand = nullptr;
    Tarnwick::Desktop::AsyncRelayCommand *m_rollBackCommand = nullptr;
};

// The version history of one secret in one vault, newest first, with a value shown on request
// and the roll back to an older version (written as a new version; nothing is deleted).
class HistoryViewModel : public Tarnwick::Desktop::ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screens that open a history.")
    Q_PROPERTY(QString vaultName READ VaultName CONSTANT)
    Q_PROPERTY(QString secretName READ SecretName CONSTANT)
    Q_PROPERTY(QString title READ Title CONSTANT)
    Q_PROPERTY(bool showWho READ ShowWho WRITE SetShowWho NOTIFY showWhoChanged)
    Q_PROPERTY(QVariant note READ NoteValue NOTIFY noteChanged)
    Q_PROPERTY(QObject *versions READ VersionsModel CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *refreshCommand READ RefreshCommand CONSTANT)

public:
    using RowsModel = Tarnwick::Desktop::VectorListModel<VersionRowViewModel *>;

    // `rolledBack` runs after every roll back that did not fail. Follows the hub's hiding of
    // values until Close. Forgets its rows when the account signs out.
    HistoryViewModel(Vault::VaultInfo vault, QString secretName, KeyVaultServices &services,
                     std::function<void()> rolledBack, QObject *parent = nullptr);
    ~HistoryViewModel() override;

    const Vault::VaultInfo &Vault() const { return m_vault; }
    QString VaultName() const { return m_vault.Name; }
    QString SecretName() const { return m_secretName; }
    QString Title() const { return QStringLiteral("History: ") + m_secretName; }
    bool ShowWho() const { return m_showWho; }
    // A change reloads the whole history (without waiting for it).
    void SetShowWho(bool showWho);
    const std::optional<QString> &Note() const { return m_note; }
    RowsModel *VersionsModel() const { return m_versions; }
    const std::vector<VersionRowViewModel *> &Versions() const { return m_versions->Rows(); }
    Tarnwick::Desktop::AsyncRelayCommand *RefreshCommand();

    // Never fails: a failure ends in `error`; a load superseded by a newer one changes nothing.
    QCoro::Task<void> LoadAsync(std::stop_token stop = {});
    QCoro::Task<void> RefreshAsync() { return LoadAsync(); }
    QCoro::Task<void> ToggleValueAsync(VersionRowViewModel *row);
    QCoro::Task<void> RollBackAsync(VersionRowViewModel *row);

    // The window has closed: no more following the hub, and every shown value goes.
    Q_INVOKABLE void close();
    void Close() { close(); }
    void ForgetValues();
    // Forgets the rows, their values and the texts about them; a load under way applies nothing,
    // and a read or a roll back under way shows nothing of its end.
    void Clear();

signals:
    void showWhoChanged();
    void noteChanged();

private:
    QVariant NoteValue() const { return Tarnwick::Desktop::NullableText(m_note); }
    void SetNote(std::optional<QString> note);
    void ReplaceRows(const Vault::SecretHistory &history);

    Vault::VaultInfo m_vault;
    QString m_secretName;
    KeyVaultServices &m_services;
    std::function<void()> m_rolledBack;
    RowsModel *m_versions;
    bool m_showWho = false;
    std::optional<QString> m_note;
    Tarnwick::Desktop::AsyncRelayCommand *m_refreshCommand = nullptr;
    QMetaObject::Connection m_valuesHidden;
};

} // namespace Tarnwick::KeyVault::Desktop
