#include "SecretRowViewModel.h"

#include "VaultEditorViewModel.h"

#include "Tarnwick.KeyVault.Desktop/Services/Labels.h"

#include <algorithm>

namespace Tarnwick::KeyVault::Desktop {

using Tarnwick::Desktop::AsyncRelayCommand;
using Tarnwick::Desktop::RelayCommand;

void WipeText(QString &text)
{
    // Only an unshared text may be overwritten in place; data() on a shared one would copy it.
    if (text.isDetached() && !text.isEmpty())
        std::fill(text.data(), text.data() + text.size(), QChar(u'\0'));
    text.clear();
}

void WipeText(std::optional<QString> &text)
{
    if (text)
        WipeText(*text);
    text.reset();
}

SecretRowViewModel::SecretRowViewModel(const Vault::SecretSummary &summary, VaultEditorViewModel *owner)
    : ViewModelBase(owner), m_owner(owner), m_name(summary.Name), m_contentType(summary.ContentType),
      m_attention(summary.Attention), m_updated(Labels::Date(summary.UpdatedOn))
{
    const QString expires = Labels::Date(summary.ExpiresOn);
    switch (m_attention) {
    case Vault::SecretAttention::None: break;
    case Vault::SecretAttention::Stale:
        m_tag = QStringLiteral("stale");
        m_tagTip = QStringLiteral("Unchanged for over a year");
        break;
    case Vault::SecretAttention::ExpiresSoon:
        m_tag = QStringLiteral("expires ") + expires;
        m_tagTip = QStringLiteral("Expires on ") + expires;
        break;
    case Vault::SecretAttention::Expired:
        m_tag = QStringLiteral("expired ") + expires;
        m_tagTip = QStringLiteral("Expired on ") + expires;
        break;
    }
}

SecretRowViewModel::~SecretRowViewModel()
{
    WipeText(m_value);
    WipeText(m_editText);
}

bool SecretRowViewModel::IsWarning() const
{
    return m_attention == Vault::SecretAttention::ExpiresSoon || m_attention == Vault::SecretAttention::Expired;
}

bool SecretRowViewModel::IsEditorOpen() const
{
    return m_view == SecretValueView::Editing || m_view == SecretValueView::Replacing ||
           m_view == SecretValueView::Saving;
}

bool SecretRowViewModel::IsMaskedEditor() const
{
    return m_view == SecretValueView::Replacing ||
           (m_view == SecretValueView::Saving && m_savingFrom == SecretValueView::Replacing);
}

QString SecretRowViewModel::EyeText() const
{
    return m_view == SecretValueView::Shown ? QStringLiteral("Hide") : QStringLiteral("Show");
}

void SecretRowViewModel::SetUpdated(const QString &updated)
{
    SetProperty(m_updated, updated, &SecretRowViewModel::updatedChanged);
}

void SecretRowViewModel::SetView(SecretValueView view)
{
    SetProperty(m_view, view, &SecretRowViewModel::viewChanged);
}

void SecretRowViewModel::SetValue(std::optional<QString> value)
{
    if (m_value == value)
        return;
    WipeText(m_value);
    m_value = std::move(value);
    Announce(&SecretRowViewModel::valueChanged);
}

void SecretRowViewModel::SetEditText(const QString &text)
{
    if (m_editText == text)
        return;
    WipeText(m_editText);
    m_editText = text;
    Announce(&SecretRowViewModel::editTextChanged);
}

void SecretRowViewModel::SetEditPending(bool pending)
{
    SetProperty(m_editPending, pending, &SecretRowViewModel::editPendingChanged);
}

void SecretRowViewModel::SetUnavailableText(std::optional<QString> text)
{
    SetProperty(m_unavailableText, std::move(text), &SecretRowViewModel::unavailableTextChanged);
}

void SecretRowViewModel::SetError(std::optional<QString> error)
{
    SetProperty(m_error, std::move(error), &SecretRowViewModel::errorChanged);
}

void SecretRowViewModel::Forget()
{
    SetValue(std::nullopt);
    SetEditText(QString());
    SetEditPending(false);
    SetError(std::nullopt);
    SetView(SecretValueView::Hidden);
}

AsyncRelayCommand *
SecretRowViewModel::MakeAsync(AsyncRelayCommand *&slot,
                              QCoro::Task<void> (VaultEditorViewModel::*operation)(SecretRowViewModel *))
{
    if (!slot) {
        slot = new AsyncRelayCommand(AsyncRelayCommand::Body([this, operation]() -> QCoro::Task<void> {
                                         if (!m_owner)
                                             return []() -> QCoro::Task<void> { co_return; }();
                                         return (m_owner.data()->*operation)(this);
                                     }),
                                     {}, this);
    }
    return slot;
}

RelayCommand *SecretRowViewModel::MakePlain(RelayCommand *&slot,
                                            void (VaultEditorViewModel::*operation)(SecretRowViewModel *))
{
    if (!slot) {
        slot = new RelayCommand(
            [this, operation] {
                if (m_owner)
                    (m_owner.data()->*operation)(this);
            },
            {}, this);
    }
    return slot;
}

AsyncRelayCommand *SecretRowViewModel::ToggleValueCommand()
{
    return MakeAsync(m_toggleValueCommand, &VaultEditorViewModel::ToggleValueAsync);
}

AsyncRelayCommand *SecretRowViewModel::CopyValueCommand()
{
    return MakeAsync(m_copyValueCommand, &VaultEditorViewModel::CopyValueAsync);
}

RelayCommand *SecretRowViewModel::CopyNameCommand()
{
    return MakePlain(m_copyNameCommand, &VaultEditorViewModel::CopyName);
}

AsyncRelayCommand *SecretRowViewModel::EditCommand()
{
    return MakeAsync(m_editCommand, &VaultEditorViewModel::EditAsync);
}

RelayCommand *SecretRowViewModel::ReplaceCommand()
{
    return MakePlain(m_replaceCommand, &VaultEditorViewModel::Replace);
}

AsyncRelayCommand *SecretRowViewModel::SaveCommand()
{
    return MakeAsync(m_saveCommand, &VaultEditorViewModel::SaveAsync);
}

RelayCommand *SecretRowViewModel::ShowHistoryCommand()
{
    return MakePlain(m_showHistoryCommand, &VaultEditorViewModel::ShowHistory);
}

AsyncRelayCommand *SecretRowViewModel::CopyToVaultsCommand()
{
    return MakeAsync(m_copyToVaultsCommand, &VaultEditorViewModel::CopyToVaultsAsync);
}

AsyncRelayCommand *SecretRowViewModel::DeleteCommand()
{
    return MakeAsync(m_deleteCommand, &VaultEditorViewModel::DeleteAsync);
}

RelayCommand *SecretRowViewModel::CancelCommand()
{
    if (!m_cancelCommand)
        m_cancelCommand = new RelayCommand([this] { Cancel(); }, {}, this);
    return m_cancelCommand;
}

} // namespace Tarnwick::KeyVault::Desktop
