#pragma once

#include "Tarnwick.Desktop/ViewModels/RelayCommand.h"
#include "Tarnwick.Desktop/ViewModels/ScreenViewModel.h"
#include "Tarnwick.Vault/VaultRecords.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>
#include <vector>

namespace Tarnwick::KeyVault::Desktop {

class KeyVaultServices;

// The add-secret dialog: one new secret in the open vault, with a generated password or a typed
// value. An existing secret is never changed; a name held by a deleted secret is taken only by
// recovering it after a second question. A generated password lives only inside the running add.
class AddSecretViewModel : public Tarnwick::Desktop::ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the vault editor.")
    Q_PROPERTY(QString title READ Title CONSTANT)
    Q_PROPERTY(QString secretName READ SecretName WRITE SetSecretName NOTIFY secretNameChanged)
    Q_PROPERTY(bool isGenerated READ IsGenerated WRITE SetIsGenerated NOTIFY isGeneratedChanged)
    Q_PROPERTY(bool isTyped READ IsTyped WRITE SetIsTyped NOTIFY isTypedChanged)
    Q_PROPERTY(QString length READ Length WRITE SetLength NOTIFY lengthChanged)
    Q_PROPERTY(QString lengthHint READ LengthHint CONSTANT)
    Q_PROPERTY(bool useSymbols READ UseSymbols WRITE SetUseSymbols NOTIFY useSymbolsChanged)
    Q_PROPERTY(bool copyPassword READ CopyPassword WRITE SetCopyPassword NOTIFY copyPasswordChanged)
    Q_PROPERTY(QString value READ Value WRITE SetValue NOTIFY valueChanged)
    Q_PROPERTY(QString contentType READ ContentType WRITE SetContentType NOTIFY contentTypeChanged)
    Q_PROPERTY(bool canClearClipboard READ CanClearClipboard NOTIFY canClearClipboardChanged)
    Q_PROPERTY(Tarnwick::Desktop::Command *addCommand READ AddCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *clearClipboardCommand READ ClearClipboardCommand CONSTANT)

public:
    // 1 to 127 ASCII letters, digits and dashes: what Key Vault accepts as a secret name.
    static bool MatchesSecretNamePattern(const QString &name);

    // `knownNames`: the names already in the vault (any case). `added` runs after every add
    // that the vault reported done.
    AddSecretViewModel(Vault::VaultInfo vault, const std::vector<QString> &knownNames, KeyVaultServices &services,
                       std::function<void()> added, QObject *parent = nullptr);
    ~AddSecretViewModel() override;

    const Vault::VaultInfo &Vault() const { return m_vault; }
    QString Title() const;
    QString SecretName() const { return m_secretName; }
    void SetSecretName(const QString &name);
    bool IsGenerated() const { return m_isGenerated; }
    void SetIsGenerated(bool generated);
    bool IsTyped() const { return !m_isGenerated; }
    void SetIsTyped(bool typed) { SetIsGenerated(!typed); }
    QString Length() const { return m_length; }
    void SetLength(const QString &length);
    static QString LengthHint();
    bool UseSymbols() const { return m_useSymbols; }
    void SetUseSymbols(bool useSymbols);
    bool CopyPassword() const { return m_copyPassword; }
    void SetCopyPassword(bool copy);
    QString Value() const { return m_value; }
    void SetValue(const QString &value);
    QString ContentType() const { return m_contentType; }
    void SetContentType(const QString &contentType);
    bool CanClearClipboard() const { return m_canClearClipboard; }

    Tarnwick::Desktop::AsyncRelayCommand *AddCommand();
    Tarnwick::Desktop::RelayCommand *ClearClipboardCommand();

    // The refusal text for the trimmed name, or none.
    std::optional<QString> CheckName(const QString &name) const;
    // The refusal text for the length or the typed value, or none.
    std::optional<QString> CheckValue() const;
    // The length as typed: a whole number with optional blanks around it and an optional sign.
    static std::optional<int> ParseLength(const QString &text);

    QCoro::Task<void> AddAsync();
    void ClearClipboard();

    // The window has closed: the typed value is forgotten.
    Q_INVOKABLE void forgetValue();

signals:
    void secretNameChanged();
    void isGeneratedChanged();
    void isTypedChanged();
    void lengthChanged();
    void useSymbolsChanged();
    void copyPasswordChanged();
    void valueChanged();
    void contentTypeChanged();
    void canClearClipboardChanged();

private:
    void SetCanClearClipboard(bool can);
    void Remember(const QString &name);
    // Step 10: the outcome line, the password to the clipboard, the cleared fields.
    void Succeeded(const QString &name, bool recovered, QString &password);

    Vault::VaultInfo m_vault;
    QSet<QString> m_known; // case-folded
    KeyVaultServices &m_services;
    std::function<void()> m_added;
    QString m_secretName;
    bool m_isGenerated = true;
    QString m_length = QStringLiteral("32");
    bool m_useSymbols = true;
    bool m_copyPassword = true;
    QString m_value;
    QString m_contentType;
    bool m_canClearClipboard = false;
    Tarnwick::Desktop::AsyncRelayCommand *m_addCommand = nullptr;
    Tarnwick::Desktop::RelayCommand *m_clearClipboardCommand = nullptr;
};

} // namespace Tarnwick::KeyVault::Desktop
