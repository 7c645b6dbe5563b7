#pragma once

#include "RelayCommand.h"
#include "ScreenViewModel.h"

#include "Tarnwick.Core/Async/AsyncGate.h"
#include "Tarnwick.Core/Identity/ISignInService.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <optional>
#include <stop_token>

namespace Tarnwick::Core {
class IProfilePhotoService;
}

namespace Tarnwick::Desktop {

class SettingsStore;

// The sign-in state shown everywhere and the one source of the signed-in credential.
class AccountViewModel : public Tarnwick::Desktop::ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application at start-up.")
    Q_PROPERTY(QString accountText READ AccountText NOTIFY accountTextChanged)
    Q_PROPERTY(QByteArray photo READ Photo NOTIFY photoChanged)
    Q_PROPERTY(bool hasPhoto READ HasPhoto NOTIFY hasPhotoChanged)
    Q_PROPERTY(QVariant userName READ UserNameValue NOTIFY userNameChanged)
    Q_PROPERTY(QVariant tenantText READ TenantTextValue NOTIFY tenantTextChanged)
    Q_PROPERTY(bool isSignedIn READ IsSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(Tarnwick::Desktop::Command *signInCommand READ SignInCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *signInCancelCommand READ SignInCancelCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *signOutCommand READ SignOutCommand CONSTANT)

public:
    AccountViewModel(Core::ISignInService &signIn, SettingsStore &settings, Core::IProfilePhotoService &photos,
                     QObject *parent = nullptr);

    QString AccountText() const { return m_accountText; }
    QByteArray Photo() const { return m_photo.value_or(QByteArray()); }
    bool HasPhoto() const { return m_photo.has_value(); }
    const std::optional<QString> &UserName() const { return m_userName; }
    const std::optional<QString> &TenantText() const { return m_tenantText; }
    // The start-up reading of who is signed in tells its failure here too.
    using ScreenViewModel::SetError;
    bool IsSignedIn() const { return m_isSignedIn; }

    AsyncRelayCommand *SignInCommand();
    Command *SignInCancelCommand();
    AsyncRelayCommand *SignOutCommand();

    // The cached credential, made on first request; requests wait their turn, so concurrent
    // screens share one credential. A failure is the caller's and caches nothing.
    QCoro::Task<std::shared_ptr<Core::TokenCredential>> GetCredentialAsync(std::stop_token stop = {});
    QCoro::Task<void> ForgetCredentialAsync(std::stop_token stop = {});

    // Reads who is signed in again; failures reach the caller.
    QCoro::Task<void> RefreshAsync(std::stop_token stop = {});
    // The browser sign-in; never fails: problems end in `error`.
    QCoro::Task<void> SignInAsync(std::stop_token stop);
    QCoro::Task<void> SignOutAsync();

    void SetSignedIn(const QString &accountText, const std::optional<Core::SignInAccount> &account);
    void SetSignedOut();

signals:
    void accountTextChanged();
    void photoChanged();
    void hasPhotoChanged();
    void userNameChanged();
    void tenantTextChanged();
    void isSignedInChanged();
    // Whoever was signed in is gone: a sign-out, or another user, tenant or sign-in mode in their
    // place while signed in. Whatever was shown for them goes; a refresh that finds the same
    // account again says nothing.
    void accountLeft();

private:
    // Who the credential acts as, as far as this application can tell.
    struct Identity
    {
        Core::SignInMode mode;
        std::optional<QString> tenant;
        std::optional<Core::SignInAccount> account;

        bool operator==(const Identity &) const = default;
    };

    QVariant UserNameValue() const { return NullableText(m_userName); }
    QVariant TenantTextValue() const { return NullableText(m_tenantText); }
    void SetPhoto(std::optional<QByteArray> photo);
    Core::SignInMode Mode() const;
    QCoro::Task<void> LoadPhotoAsync(std::optional<QString> tenant);

    Core::ISignInService &m_signIn;
    SettingsStore &m_settings;
    Core::IProfilePhotoService &m_photos;
    Core::Async::AsyncLock m_credentialLock;
    std::shared_ptr<Core::TokenCredential> m_credential;
    QString m_accountText;
    std::optional<QByteArray> m_photo;
    std::optional<QString> m_userName;
    std::optional<QString> m_tenantText;
    bool m_isSignedIn = false;
    // Set while signed in.
    std::optional<Identity> m_identity;
    int m_photoGeneration = 0;
    AsyncRelayCommand *m_signInCommand = nullptr;
    AsyncRelayCommand *m_signOutCommand = nullptr;
};

} // namespace Tarnwick::Desktop
