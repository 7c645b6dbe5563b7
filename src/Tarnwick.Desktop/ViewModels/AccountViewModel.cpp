#include "AccountViewModel.h"

#include "Tarnwick.Desktop/Services/ErrorText.h"
#include "Tarnwick.Desktop/Settings/SettingsStore.h"

#include "Tarnwick.Core/Async/Spawn.h"
#include "Tarnwick.Core/Graph/ProfilePhotoService.h"
#include "Tarnwick.Core/Errors.h"

#include <QPointer>

namespace Tarnwick::Desktop {

namespace {

const QString NotSignedIn = QStringLiteral("Not signed in");
const QString SignedInAs = QStringLiteral("Signed in as ");
const QString SignedInThroughCli = QStringLiteral("Signed in through az login");

} // namespace

AccountViewModel::AccountViewModel(Core::ISignInService &signIn, SettingsStore &settings,
                                   Core::IProfilePhotoService &photos, QObject *parent)
    : ScreenViewModel(parent), m_signIn(signIn), m_settings(settings), m_photos(photos), m_accountText(NotSignedIn)
{
}

void AccountViewModel::SetPhoto(std::optional<QByteArray> photo)
{
    const bool had = HasPhoto();
    if (SetProperty(m_photo, std::move(photo), &AccountViewModel::photoChanged) && had != HasPhoto())
        Announce(&AccountViewModel::hasPhotoChanged);
}

Core::SignInMode AccountViewModel::Mode() const
{
    return m_settings.Current().UseAzureCli ? Core::SignInMode::AzureCli : Core::SignInMode::Browser;
}

AsyncRelayCommand *AccountViewModel::SignInCommand()
{
    if (!m_signInCommand) {
        m_signInCommand = new AsyncRelayCommand(
            AsyncRelayCommand::CancellableBody([this](std::stop_token stop) { return SignInAsync(std::move(stop)); }),
            {}, this);
    }
    return m_signInCommand;
}

Command *AccountViewModel::SignInCancelCommand()
{
    return SignInCommand()->CancelCommand();
}

AsyncRelayCommand *AccountViewModel::SignOutCommand()
{
    if (!m_signOutCommand)
        m_signOutCommand = new AsyncRelayCommand(AsyncRelayCommand::Body([this] { return SignOutAsync(); }), {}, this);
    return m_signOutCommand;
}

QCoro::Task<std::shared_ptr<Core::TokenCredential>> AccountViewModel::GetCredentialAsync(std::stop_token stop)
{
    QPointer<AccountViewModel> self(this);
    auto slot = co_await m_credentialLock.WaitAsync(stop);
    if (!self)
        throw Core::OperationCanceled();
    if (m_credential) {
        // A copy: co_return moves from what it is given, and would empty the cache.
        std::shared_ptr<Core::TokenCredential> cached = m_credential;
        co_return cached;
    }
    const Core::SignInMode mode = Mode();
    Core::ISignInService &signIn = m_signIn;
    std::shared_ptr<Core::TokenCredential> credential = co_await signIn.GetCredentialAsync(mode, stop);
    if (self)
        self->m_credential = credential;
    co_return credential;
}

QCoro::Task<void> AccountViewModel::ForgetCredentialAsync(std::stop_token stop)
{
    QPointer<AccountViewModel> self(this);
    auto slot = co_await m_credentialLock.WaitAsync(stop);
    if (self)
        self->m_credential.reset();
}

QCoro::Task<void> AccountViewModel::RefreshAsync(std::stop_token stop)
{
    QPointer<AccountViewModel> self(this);
    // A changed mode or tenant must not reuse the old credential.
    co_await ForgetCredentialAsync(stop);
    if (!self)
        co_return;
    if (Mode() == Core::SignInMode::AzureCli) {
        SetSignedIn(SignedInThroughCli, std::nullopt);
        co_return;
    }
    Core::ISignInService &signIn = m_signIn;
    const std::optional<Core::SignInAccount> account = co_await signIn.GetAccountAsync(stop);
    if (!self)
        co_return;
    if (account)
        self->SetSignedIn(SignedInAs + account->UserName, account);
    else
        self->SetSignedOut();
}

void AccountViewModel::SetSignedIn(const QString &accountText, const std::optional<Core::SignInAccount> &account)
{
    std::optional<QString> tenant = m_settings.Current().TenantId;
    if (!tenant && account)
        tenant = account->TenantId;
    Identity identity{Mode(), tenant, account};
    const bool switched = m_isSignedIn && m_identity != identity;
    m_identity = std::move(identity);
    SetProperty(m_accountText, accountText, &AccountViewModel::accountTextChanged);
    SetProperty(m_userName, account ? std::optional<QString>(account->UserName) : std::nullopt,
                &AccountViewModel::userNameChanged);
    SetProperty(m_tenantText, tenant ? std::optional<QString>(QStringLiteral("Tenant ") + *tenant) : std::nullopt,
                &AccountViewModel::tenantTextChanged);
    SetError(std::nullopt);
    SetProperty(m_isSignedIn, true, &AccountViewModel::isSignedInChanged);
    // Still signed in, as somebody else: what the last account saw goes as at a sign-out, before
    // anything of the new account loads.
    if (switched)
        emit accountLeft();
    Core::Async::spawn(LoadPhotoAsync(tenant), QStringLiteral("Loading the profile photo"));
}

void AccountViewModel::SetSignedOut()
{
    SetProperty(m_accountText, NotSignedIn, &AccountViewModel::accountTextChanged);
    ++m_photoGeneration;
    SetPhoto(std::nullopt);
    SetProperty(m_userName, std::nullopt, &AccountViewModel::userNameChanged);
    SetProperty(m_tenantText, std::nullopt, &AccountViewModel::tenantTextChanged);
    m_identity.reset();
    if (SetProperty(m_isSignedIn, false, &AccountViewModel::isSignedInChanged))
        emit accountLeft();
}

QCoro::Task<void> AccountViewModel::LoadPhotoAsync(std::optional<QString> tenant)
{
    QPointer<AccountViewModel> self(this);
    const int generation = ++m_photoGeneration;
    SetPhoto(std::nullopt);
    Core::IProfilePhotoService &photos = m_photos;
    try {
        std::shared_ptr<Core::TokenCredential> credential = co_await GetCredentialAsync();
        if (!self)
            co_return;
        std::optional<QByteArray> photo = co_await photos.GetMyPhotoAsync(credential, tenant, {});
        if (self && self->m_photoGeneration == generation && self->m_isSignedIn)
            self->SetPhoto(std::move(photo));
    } catch (...) {
        // No photo: the account button keeps its person icon.
    }
}

QCoro::Task<void> AccountViewModel::SignInAsync(std::stop_token stop)
{
    if (Mode() == Core::SignInMode::AzureCli) {
        SetError(
            QStringLiteral("Tarnwick is set to use az login. Run az login in a terminal to change who is signed in."));
        co_return;
    }
    QPointer<AccountViewModel> self(this);
    SetIsBusy(true);
    SetError(std::nullopt);
    Core::ISignInService &signIn = m_signIn;
    try {
        auto slot = co_await m_credentialLock.WaitAsync(stop);
        if (!self)
            co_return;
        const Core::SignInAccount account = co_await signIn.SignInAsync(stop);
        if (!self)
            co_return;
        self->m_credential.reset();
        self->SetSignedIn(SignedInAs + account.UserName, account);
    } catch (const Core::OperationCanceled &) {
        if (self)
            self->SetError(std::nullopt);
    } catch (...) {
        const QString text = QStringLiteral("Sign in failed: ") + ErrorText::Short(std::current_exception());
        if (self)
            self->SetError(text);
    }
    if (self)
        self->SetIsBusy(false);
}

QCoro::Task<void> AccountViewModel::SignOutAsync()
{
    if (Mode() == Core::SignInMode::AzureCli) {
        SetError(QStringLiteral("Tarnwick is set to use az login. Run az logout in a terminal to sign out."));
        co_return;
    }
    QPointer<AccountViewModel> self(this);
    co_await ForgetCredentialAsync();
    if (!self)
        co_return;
    try {
        self->m_signIn.SignOut();
    } catch (...) {
        // Still signed in: what could not be removed would sign the account in again.
        self->SetError(QStringLiteral("Sign out failed: ") + ErrorText::Short(std::current_exception()));
        co_return;
    }
    self->SetSignedOut();
}

} // namespace Tarnwick::Desktop
