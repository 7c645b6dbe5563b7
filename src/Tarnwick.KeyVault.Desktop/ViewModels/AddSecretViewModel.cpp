#include "AddSecretViewModel.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"

#include "Tarnwick.Desktop/Services/ErrorText.h"
#include "Tarnwick.Desktop/Services/IDialogService.h"
#include "Tarnwick.Desktop/ViewModels/UiBoundary.h"

#include "Tarnwick.Vault/IVaultService.h"
#include "Tarnwick.Vault/Rules/RulesValidation.h"
#include "Tarnwick.Vault/SecretFingerprint.h"
#include "Tarnwick.Vault/SecretGenerator.h"

#include "Tarnwick.Core/Errors.h"

#include <QPointer>

#include <limits>

namespace Tarnwick::KeyVault::Desktop {

using Tarnwick::Desktop::ErrorText;

namespace {

QString Folded(const QString &name)
{
    return name.toCaseFolded();
}

// Our copy of a generated password is wiped on every way out of the add, suspension included.
struct WipedOnExit
{
    QString &text;
    ~WipedOnExit() { Vault::WipeText(text); }
};

} // namespace

bool AddSecretViewModel::MatchesSecretNamePattern(const QString &name)
{
    if (name.isEmpty() || name.size() > 127)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool allowed =
            (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

AddSecretViewModel::AddSecretViewModel(Vault::VaultInfo vault, const std::vector<QString> &knownNames,
                                       KeyVaultServices &services, std::function<void()> added, QObject *parent)
    : ScreenViewModel(parent), m_vault(std::move(vault)), m_services(services), m_added(std::move(added))
{
    for (const QString &name : knownNames)
        m_known.insert(Folded(name));
    Tarnwick::Desktop::GuardedConnect(this, &ScreenViewModel::isBusyChanged, this,
                                      [this] { AddCommand()->NotifyCanExecuteChanged(); });
}

AddSecretViewModel::~AddSecretViewModel()
{
    Vault::WipeText(m_value);
}

QString AddSecretViewModel::Title() const
{
    return QStringLiteral("Add a secret to ") + m_vault.Name;
}

QString AddSecretViewModel::LengthHint()
{
    return QStringLiteral("From %1 to %2 characters.")
        .arg(Vault::SecretGenerator::MinimumLength)
        .arg(Vault::SecretGenerator::MaximumLength);
}

void AddSecretViewModel::SetSecretName(const QString &name)
{
    SetProperty(m_secretName, name, &AddSecretViewModel::secretNameChanged);
}

void AddSecretViewModel::SetIsGenerated(bool generated)
{
    if (SetProperty(m_isGenerated, generated, &AddSecretViewModel::isGeneratedChanged))
        Announce(&AddSecretViewModel::isTypedChanged);
}

void AddSecretViewModel::SetLength(const QString &length)
{
    SetProperty(m_length, length, &AddSecretViewModel::lengthChanged);
}

void AddSecretViewModel::SetUseSymbols(bool useSymbols)
{
    SetProperty(m_useSymbols, useSymbols, &AddSecretViewModel::useSymbolsChanged);
}

void AddSecretViewModel::SetCopyPassword(bool copy)
{
    SetProperty(m_copyPassword, copy, &AddSecretViewModel::copyPasswordChanged);
}

void AddSecretViewModel::SetValue(const QString &value)
{
    SetProperty(m_value, value, &AddSecretViewModel::valueChanged);
}

void AddSecretViewModel::SetContentType(const QString &contentType)
{
    SetProperty(m_contentType, contentType, &AddSecretViewModel::contentTypeChanged);
}

void AddSecretViewModel::SetCanClearClipboard(bool can)
{
    SetProperty(m_canClearClipboard, can, &AddSecretViewModel::canClearClipboardChanged);
}

Tarnwick::Desktop::AsyncRelayCommand *AddSecretViewModel::AddCommand()
{
    if (!m_addCommand) {
        m_addCommand = new Tarnwick::Desktop::AsyncRelayCommand(
            Tarnwick::Desktop::AsyncRelayCommand::Body([this] { return AddAsync(); }), [this] { return !IsBusy(); },
            this);
    }
    return m_addCommand;
}

Tarnwick::Desktop::RelayCommand *AddSecretViewModel::ClearClipboardCommand()
{
    if (!m_clearClipboardCommand)
        m_clearClipboardCommand = new Tarnwick::Desktop::RelayCommand([this] { ClearClipboard(); }, {}, this);
    return m_clearClipboardCommand;
}

void AddSecretViewModel::Remember(const QString &name)
{
    m_known.insert(Folded(name));
}

std::optional<QString> AddSecretViewModel::CheckName(const QString &name) const
{
    if (!MatchesSecretNamePattern(name))
        return QStringLiteral("Secret names use only letters, digits and dashes, up to 127 characters.");
    if (m_known.contains(Folded(name)))
        return name + QStringLiteral(" is already in ") + m_vault.Name +
               QStringLiteral(". Edit it in the vault editor instead.");
    return std::nullopt;
}

std::optional<int> AddSecretViewModel::ParseLength(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < trimmed.size() && (trimmed[at] == u'+' || trimmed[at] == u'-')) {
        negative = trimmed[at] == u'-';
        ++at;
    }
    if (at == trimmed.size())
        return std::nullopt;
    qint64 number = 0;
    for (; at < trimmed.size(); ++at) {
        const char16_t u = trimmed[at].unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        number = number * 10 + (u - u'0');
        if (number > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        number = -number;
    if (number > std::numeric_limits<int>::max() || number < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(number);
}

std::optional<QString> AddSecretViewModel::CheckValue() const
{
    if (m_isGenerated) {
        const std::optional<int> length = ParseLength(m_length);
        if (!length || *length < Vault::SecretGenerator::MinimumLength ||
            *length > Vault::SecretGenerator::MaximumLength)
            return QStringLiteral("The password length must be from %1 to %2.")
                .arg(Vault::SecretGenerator::MinimumLength)
                .arg(Vault::SecretGenerator::MaximumLength);
        return std::nullopt;
    }
    if (m_value.isEmpty())
        return QStringLiteral("Type a value.");
    return std::nullopt;
}

QCoro::Task<void> AddSecretViewModel::AddAsync()
{
    QPointer<AddSecretViewModel> self(this);
    const QString name = m_secretName.trimmed();
    std::optional<QString> refusal = CheckName(name);
    if (!refusal)
        refusal = CheckValue();
    SetError(refusal);
    if (refusal)
        co_return;

    // What the add needs once it has suspended, when the dialog may be gone.
    KeyVaultServices *services = &m_services;
    const Vault::VaultInfo vault = m_vault;
    const std::function<void()> added = m_added;
    const bool generated = m_isGenerated;
    bool copy = m_copyPassword;

    QString password;
    WipedOnExit wipe{password};
    if (generated) {
        try {
            password = Vault::SecretGenerator::Generate(*ParseLength(m_length), m_useSymbols);
        } catch (...) {
            SetError(QStringLiteral("Not added: ") + ErrorText::Short(std::current_exception()));
            co_return;
        }
    }
    // One buffer per value, so that the wipe reaches the one the password was made in.
    const QString typed = generated ? QString() : m_value;
    const QString &value = generated ? password : typed;

    std::optional<QString> problem;
    try {
        const Vault::VaultRules rules = co_await services->LoadRulesAsync();
        problem = Vault::ValidateValue(rules, name, value);
    } catch (...) {
        const QString text = ErrorText::Short(std::current_exception());
        if (self)
            self->SetError(QStringLiteral("The rules file could not be read: ") + text);
        co_return;
    }
    if (!self)
        co_return;
    if (problem) {
        SetError(*problem + QStringLiteral(" Nothing was changed."));
        co_return;
    }

    QString detail;
    if (!generated)
        detail = QStringLiteral("The value you typed is sent to the vault and never shown or saved.");
    else if (m_copyPassword)
        detail =
            QStringLiteral("Tarnwick makes the password and puts it on the clipboard. It is never shown or saved.");
    else
        detail = QStringLiteral(
            "Tarnwick makes the password. It is never shown, saved or copied, so only the vault holds it.");
    const QString question = QStringLiteral("Add ") + name + QStringLiteral(" to ") + vault.Name + QStringLiteral("?");
    // The answer goes to a local first: g++ 12 destroys the temporaries of a co_await inside a
    // condition twice.
    const bool yes = co_await services->Dialogs().ConfirmAsync(question, detail);
    if (!yes || !self)
        co_return;

    SetIsBusy(true);
    SetStatus(std::nullopt);
    std::optional<Vault::SecretAddResult> result;
    try {
        std::optional<QString> contentType = m_contentType;
        const std::vector<Vault::VaultReference> vaults{KeyVaultServices::ToReference(vault)};
        std::shared_ptr<Vault::IVaultService> service = co_await services->GetVaultServiceAsync();
        std::vector<Vault::SecretAddResult> results =
            co_await service->AddSecretAsync(vaults, name, value, contentType, false);
        if (results.empty())
            throw Core::Error(QStringLiteral("The vault gave no answer."));
        result = results.front();
        if (result->Outcome == Vault::SecretAddOutcome::Deleted) {
            const QString recoverQuestion =
                QStringLiteral("Recover ") + name + QStringLiteral(" in ") + vault.Name + QStringLiteral("?");
            const QString recoverDetail = QStringLiteral(
                "It was deleted and is waiting to be purged, so Key Vault keeps the name. Tarnwick recovers it, with "
                "all its versions, and saves the new value as a new version. Nothing is purged.");
            const bool recover = co_await services->Dialogs().ConfirmAsync(recoverQuestion, recoverDetail);
            if (!recover) {
                if (self)
                    self->SetError(name +
                                   QStringLiteral(" was deleted and is waiting to be purged, so nothing was changed."));
                result.reset();
            } else {
                if (self)
                    contentType = self->m_contentType;
                results = co_await service->AddSecretAsync(vaults, name, value, contentType, true);
                if (results.empty())
                    throw Core::Error(QStringLiteral("The vault gave no answer."));
                result = results.front();
            }
        }
    } catch (...) {
        const QString text = ErrorText::Short(std::current_exception());
        if (self)
            self->SetError(QStringLiteral("Not added: ") + text);
        result.reset();
    }

    if (result) {
        switch (result->Outcome) {
        case Vault::SecretAddOutcome::AlreadyExists:
            if (self) {
                self->Remember(name);
                self->SetError(name + QStringLiteral(" is already in ") + vault.Name +
                               QStringLiteral(", so nothing was changed. Edit it in the vault editor instead."));
            }
            break;
        case Vault::SecretAddOutcome::Failed:
            if (self)
                self->SetError(QStringLiteral("Not added: ") + result->Error.value_or(QString()));
            break;
        case Vault::SecretAddOutcome::Deleted:
            // Only the first answer can be Deleted; a second one means the recovery did not take.
            if (self)
                self->SetError(name +
                               QStringLiteral(" was deleted and is waiting to be purged, so nothing was changed."));
            break;
        case Vault::SecretAddOutcome::Added:
        case Vault::SecretAddOutcome::Recovered:
            if (self)
                self->Succeeded(name, result->Outcome == Vault::SecretAddOutcome::Recovered, password);
            else if (generated && copy) {
                // The dialog is gone but the secret is there: its password still goes to the
                // clipboard, or nobody could ever use it.
                try {
                    services->Clipboard()(password);
                } catch (...) {
                    ErrorText::Short(std::current_exception());
                }
            }
            try {
                if (added)
                    added();
            } catch (...) {
                const QString text = ErrorText::Short(std::current_exception());
                if (self)
                    self->SetError(text);
            }
            break;
        }
    }
    if (self)
        self->SetIsBusy(false);
}

void AddSecretViewModel::Succeeded(const QString &name, bool recovered, QString &password)
{
    Remember(name);
    const QString line =
        recovered ? QStringLiteral("Recovered ") + name + QStringLiteral(" in ") + m_vault.Name +
                        QStringLiteral(" and saved the new value.")
                  : QStringLiteral("Added ") + name + QStringLiteral(" to ") + m_vault.Name + QStringLiteral(".");
    SetStatus(line);
    // The copy choice is read now, but only a password made by this add is ever copied: a value
    // typed while it ran is not a password to put on the clipboard.
    if (!password.isEmpty() && m_isGenerated && m_copyPassword) {
        try {
            const bool kept = m_services.Clipboard()(password);
            SetStatus(line + (kept ? QStringLiteral(" The password is on the clipboard, kept out of clipboard history.")
                                   : QStringLiteral(" The password is on the clipboard. Clear it when you are done.")));
            SetCanClearClipboard(true);
        } catch (...) {
            const QString text = ErrorText::Short(std::current_exception());
            SetError(name +
                     (recovered ? QStringLiteral(" was recovered with the new value") : QStringLiteral(" was added")) +
                     QStringLiteral(", but the password could not be put on the clipboard: ") + text +
                     QStringLiteral(" Copy it from the vault editor with the Copy button on its row."));
        }
    }
    SetSecretName(QString());
    SetValue(QString());
}

void AddSecretViewModel::ClearClipboard()
{
    try {
        m_services.Clipboard()(QString());
    } catch (...) {
        SetError(QStringLiteral("Could not clear the clipboard: ") + ErrorText::Short(std::current_exception()));
        return;
    }
    SetCanClearClipboard(false);
    SetStatus(QStringLiteral("Clipboard cleared."));
}

void AddSecretViewModel::forgetValue()
{
    SetValue(QString());
}

} // namespace Tarnwick::KeyVault::Desktop
