#pragma once

#include "Tarnwick.Desktop/ViewModels/RelayCommand.h"
#include "Tarnwick.Desktop/ViewModels/ViewModelBase.h"
#include "Tarnwick.Vault/VaultRecords.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace Tarnwick::KeyVault::Desktop {

class VaultEditorViewModel;

// What a row shows in place of a value. The numbers are fixed: views compare against them.
enum class SecretValueView
{
    Hidden = 0,
    Reading = 1,
    Shown = 2,
    Unavailable = 3,
    Editing = 4,
    Replacing = 5,
    Saving = 6,
};

// One secret of the open vault. The row holds a value only while it is shown or edited; every
// move between states is the editor's, and the row's commands call the editor with the row.
class SecretRowViewModel : public Tarnwick::Desktop::ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the vault editor's load.")
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QVariant tag READ TagValue CONSTANT)
    Q_PROPERTY(QVariant tagTip READ TagTipValue CONSTANT)
    Q_PROPERTY(bool hasTag READ HasTag CONSTANT)
    Q_PROPERTY(bool isWarning READ IsWarning CONSTANT)
    Q_PROPERTY(QString updated READ Updated NOTIFY updatedChanged)
    // The nine that follow View are announced together, in this order.
    Q_PROPERTY(int view READ ViewNumber NOTIFY viewChanged)
    Q_PROPERTY(bool isHidden READ IsHidden NOTIFY viewChanged)
    Q_PROPERTY(bool isReading READ IsReading NOTIFY viewChanged)
    Q_PROPERTY(bool isShown READ IsShown NOTIFY viewChanged)
    Q_PROPERTY(bool isUnavailable READ IsUnavailable NOTIFY viewChanged)
    Q_PROPERTY(bool isEditorOpen READ IsEditorOpen NOTIFY viewChanged)
    Q_PROPERTY(bool isReplacing READ IsReplacing NOTIFY viewChanged)
    Q_PROPERTY(bool isEditing READ IsEditing NOTIFY viewChanged)
    Q_PROPERTY(QString eyeText READ EyeText NOTIFY viewChanged)
    // Which editor box shows: the masked one while replacing and while a replacement is saved.
    Q_PROPERTY(bool isMaskedEditor READ IsMaskedEditor NOTIFY viewChanged)
    Q_PROPERTY(QVariant value READ ValueValue NOTIFY valueChanged)
    Q_PROPERTY(QString editText READ EditText WRITE SetEditText NOTIFY editTextChanged)
    Q_PROPERTY(bool editPending READ EditPending NOTIFY editPendingChanged)
    Q_PROPERTY(QVariant unavailableText READ UnavailableTextValue NOTIFY unavailableTextChanged)
    Q_PROPERTY(QVariant error READ ErrorValue NOTIFY errorChanged)
    Q_PROPERTY(Tarnwick::Desktop::Command *toggleValueCommand READ ToggleValueCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *copyValueCommand READ CopyValueCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *copyNameCommand READ CopyNameCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *editCommand READ EditCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *replaceCommand READ ReplaceCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *saveCommand READ SaveCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *showHistoryCommand READ ShowHistoryCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *copyToVaultsCommand READ CopyToVaultsCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *deleteCommand READ DeleteCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *cancelCommand READ CancelCommand CONSTANT)

public:
    SecretRowViewModel(const Vault::SecretSummary &summary, VaultEditorViewModel *owner);
    ~SecretRowViewModel() override;

    VaultEditorViewModel *Owner() const { return m_owner; }
    const QString &Name() const { return m_name; }
    const std::optional<QString> &ContentType() const { return m_contentType; }
    Vault::SecretAttention Attention() const { return m_attention; }
    const std::optional<QString> &Tag() const { return m_tag; }
    const std::optional<QString> &TagTip() const { return m_tagTip; }
    bool HasTag() const { return m_tag.has_value(); }
    bool IsWarning() const;

    QString Updated() const { return m_updated; }
    void SetUpdated(const QString &updated);

    SecretValueView View() const { return m_view; }
    void SetView(SecretValueView view);
    bool IsHidden() const { return m_view == SecretValueView::Hidden; }
    bool IsReading() const { return m_view == SecretValueView::Reading; }
    bool IsShown() const { return m_view == SecretValueView::Shown; }
    bool IsUnavailable() const { return m_view == SecretValueView::Unavailable; }
    bool IsEditing() const { return m_view == SecretValueView::Editing; }
    bool IsReplacing() const { return m_view == SecretValueView::Replacing; }
    bool IsEditorOpen() const;
    bool IsMaskedEditor() const;
    QString EyeText() const;

    const std::optional<QString> &Value() const { return m_value; }
    void SetValue(std::optional<QString> value);
    QString EditText() const { return m_editText; }
    void SetEditText(const QString &text);
    bool EditPending() const { return m_editPending; }
    void SetEditPending(bool pending);
    const std::optional<QString> &UnavailableText() const { return m_unavailableText; }
    void SetUnavailableText(std::optional<QString> text);
    const std::optional<QString> &Error() const { return m_error; }
    void SetError(std::optional<QString> error);

    // The box a save started from, so that the same box stays on screen while it writes.
    void SetSavingFrom(SecretValueView view) { m_savingFrom = view; }

    // Drops the value and the typed text and hides the row. The unavailable text stays: it only
    // shows in Unavailable.
    void Forget();
    void Cancel() { Forget(); }

    Tarnwick::Desktop::AsyncRelayCommand *ToggleValueCommand();
    Tarnwick::Desktop::AsyncRelayCommand *CopyValueCommand();
    Tarnwick::Desktop::RelayCommand *CopyNameCommand();
    Tarnwick::Desktop::AsyncRelayCommand *EditCommand();
    Tarnwick::Desktop::RelayCommand *ReplaceCommand();
    Tarnwick::Desktop::AsyncRelayCommand *SaveCommand();
    Tarnwick::Desktop::RelayCommand *ShowHistoryCommand();
    Tarnwick::Desktop::AsyncRelayCommand *CopyToVaultsCommand();
    Tarnwick::Desktop::AsyncRelayCommand *DeleteCommand();
    Tarnwick::Desktop::RelayCommand *CancelCommand();

    // The editor's bookkeeping: whether the row belongs to the editor's current rows and
    // whether it is in view (in Secrets). Kept on the row so that checks after an answer are
    // cheap in a vault of thousands.
    bool IsListed() const { return m_listed; }
    void SetListed(bool listed) { m_listed = listed; }
    bool IsInView() const { return m_inView; }
    void SetInView(bool inView) { m_inView = inView; }

signals:
    void updatedChanged();
    void viewChanged();
    void valueChanged();
    void editTextChanged();
    void editPendingChanged();
    void unavailableTextChanged();
    void errorChanged();

private:
    int ViewNumber() const { return static_cast<int>(m_view); }
    QVariant TagValue() const { return Tarnwick::Desktop::NullableText(m_tag); }
    QVariant TagTipValue() const { return Tarnwick::Desktop::NullableText(m_tagTip); }
    QVariant ValueValue() const { return Tarnwick::Desktop::NullableText(m_value); }
    QVariant UnavailableTextValue() const { return Tarnwick::Desktop::NullableText(m_unavailableText); }
    QVariant ErrorValue() const { return Tarnwick::Desktop::NullableText(m_error); }
    Tarnwick::Desktop::AsyncRelayCommand *
    MakeAsync(Tarnwick::Desktop::AsyncRelayCommand *&slot,
              QCoro::Task<void> (VaultEditorViewModel::*operation)(SecretRowViewModel *));
    Tarnwick::Desktop::RelayCommand *MakePlain(Tarnwick::Desktop::RelayCommand *&slot,
                                               void (VaultEditorViewModel::*operation)(SecretRowViewModel *));

    QPointer<VaultEditorViewModel> m_owner;
    QString m_name;
    std::optional<QString> m_contentType;
    Vault::SecretAttention m_attention;
    std::optional<QString> m_tag;
    std::optional<QString> m_tagTip;
    QString m_updated;
    SecretValueView m_view = SecretValueView::Hidden;
    SecretValueView m_savingFrom = SecretValueView::Editing;
    std::optional<QString> m_value;
    QString m_editText;
    bool m_editPending = false;
    std::optional<QString> m_unavailableText;
    std::optional<QString> m_error;
    bool m_listed = true;
    bool m_inView = false;

    Tarnwick::Desktop::AsyncRelayCommand *m_toggleValueCommand = nullptr;
    Tarnwick::Desktop::AsyncRelayCommand *m_copyValueCommand = nullptr;
    Tarnwick::Desktop::RelayCommand *m_copyNameCommand = nullptr;
    Tarnwick::Desktop::AsyncRelayCommand *m_editCommand = nullptr;
    Tarnwick::Desktop::RelayCommand *m_replaceCommand = nullptr;
    Tarnwick::Desktop::AsyncRelayCommand *m_saveCommand = nullptr;
    Tarnwick::Desktop::RelayCommand *m_showHistoryCommand = nullptr;
    Tarnwick::Desktop::AsyncRelayCommand *m_copyToVaultsCommand = nullptr;
    Tarnwick::Desktop::AsyncRelayCommand *m_deleteCommand = nullptr;
    Tarnwick::Desktop::RelayCommand *m_cancelCommand = nullptr;
};

// Overwrites a text's characters before it is dropped, when no other copy shares them (a
// shared text is only released: its other holder still needs it).
void WipeText(QString &text);
void WipeText(std::optional<QString> &text);

} // namespace Tarnwick::KeyVault::Desktop
