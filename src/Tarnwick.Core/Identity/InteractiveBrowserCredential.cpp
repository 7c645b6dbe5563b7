#include "InteractiveBrowserCredential.h"

#include "AuthenticationFailedException.h"
#include "LoopbackRedirectListener.h"
#include "Pkce.h"
#include "TokenEndpoint.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Platform/ISecretStore.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>

#include <map>
#include <memory>
#include <mutex>

namespace Tarnwick::Core {

using namespace Identity;

namespace {

// Asked for with every sign-in: a refresh token (offline_access) and the id token that says who
// signed in (openid profile).
const QStringList SignInScopes = {QStringLiteral("offline_access"), QStringLiteral("openid"),
                                  QStringLiteral("profile")};

QString ScopeText(const QStringList &scopes, const QStringList &extra)
{
    QStringList all = scopes;
    for (const QString &scope : extra) {
        if (!all.contains(scope))
            all << scope;
    }
    return all.join(QLatin1Char(' '));
}

bool TenantAllowed(const QStringList &allowed, const QString &tenant, const QString &home)
{
    if (tenant.compare(home, Qt::CaseInsensitive) == 0 || allowed.contains(QStringLiteral("*")))
        return true;
    for (const QString &entry : allowed) {
        if (entry.compare(tenant, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// One refresh grant at a time per client and account, across every credential of the process
// (each sign-in service call hands out a new one over the same token cache), so a refresh token
// that the service rotates is never redeemed twice. A lock lives while anyone holds or waits
// for it.
std::shared_ptr<Async::AsyncLock> RefreshLockFor(const QString &clientId, const QString &homeAccountId)
{
    static std::mutex guard;
    static std::map<QString, std::weak_ptr<Async::AsyncLock>> locks;
    std::lock_guard lock(guard);
    std::erase_if(locks, [](const auto &entry) { return entry.second.expired(); });
    std::weak_ptr<Async::AsyncLock> &slot = locks[clientId + QLatin1Char('\n') + homeAccountId];
    std::shared_ptr<Async::AsyncLock> refreshLock = slot.lock();
    if (!refreshLock) {
        refreshLock = std::make_shared<Async::AsyncLock>();
        slot = refreshLock;
    }
    return refreshLock;
}

} // namespace

InteractiveBrowserCredential::InteractiveBrowserCredential(InteractiveBrowserCredentialOptions options)
    : m_options(std::move(options))
{
    if (!m_options.Launcher)
        m_options.Launcher = &InteractiveBrowserCredential::OpenSystemBrowser;
}

InteractiveBrowserCredential::~InteractiveBrowserCredential() = default;

QDateTime InteractiveBrowserCredential::Now() const
{
    return m_options.Clock ? m_options.Clock() : QDateTime::currentDateTimeUtc();
}

bool InteractiveBrowserCredential::OpenSystemBrowser(const QUrl &address)
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QDesktopServices::openUrl(address);
    // Without a desktop application the address goes as one argument to the desktop's opener:
    // no shell sees it.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {address.toString(QUrl::FullyEncoded)});
}

QCoro::Task<AuthenticationRecord> InteractiveBrowserCredential::AuthenticateAsync(TokenRequestContext context,
                                                                                  std::stop_token stop)
{
    if (stop.stop_requested())
        throw OperationCanceled();
    const InteractiveBrowserCredentialOptions options = m_options; // one set of options for the whole sign-in
    if (!TokenEndpoint::IsValidTenant(options.TenantId))
        throw AuthenticationFailedException(std::string("The sign-in tenant is not a valid tenant id."));

    const Pkce pkce = Pkce::Create();
    const QByteArray state = RandomUrlSafe(32);
    auto listener = std::make_unique<LoopbackRedirectListener>(state);
    if (!listener->Listen())
        throw AuthenticationFailedException(
            std::string("Tarnwick could not open a local port for the browser to come back to after signing in."));
    const QString redirectUri = listener->RedirectUri().toString(QUrl::FullyEncoded);
    const QString scope = ScopeText(context.Scopes, SignInScopes);

    QUrl authorize = TokenEndpoint::Address(options.Cloud.AuthorityHost, options.TenantId, QStringLiteral("authorize"));
    authorize.setQuery(QString::fromLatin1(TokenEndpoint::Encode({
                           {QStringLiteral("client_id"), options.ClientId},
                           {QStringLiteral("response_type"), QStringLiteral("code")},
                           {QStringLiteral("redirect_uri"), redirectUri},
                           {QStringLiteral("response_mode"), QStringLiteral("query")},
                           {QStringLiteral("scope"), scope},
                           {QStringLiteral("state"), QString::fromLatin1(state)},
                           {QStringLiteral("code_challenge"), QString::fromLatin1(pkce.Challenge)},
                           {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                           {QStringLiteral("prompt"), QStringLiteral("select_account")},
                       })),
                       QUrl::StrictMode);

    if (!options.Launcher(authorize))
        throw AuthenticationFailedException(
            std::string("Tarnwick could not open your browser to sign in. Check that a default browser is set."));

    const LoopbackRedirectListener::Result result = co_await listener->WaitAsync(stop);
    listener.reset();
    if (!result.Error.isEmpty()) {
        if (result.Error == QLatin1String("access_denied"))
            throw AuthenticationFailedException(std::string("The sign-in was declined or closed in the browser."));
        QString description = result.ErrorDescription.section(QLatin1Char('\n'), 0, 0).trimmed().left(300);
        throw AuthenticationFailedException(QStringLiteral("The sign-in did not finish (") + result.Error.left(100) +
                                            QStringLiteral(")") +
                                            (description.isEmpty() ? QString() : QStringLiteral(": ") + description) +
                                            (description.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")));
    }

    const QUrl tokenAddress =
        TokenEndpoint::Address(options.Cloud.AuthorityHost, options.TenantId, QStringLiteral("token"));
    auto clock =
        options.Clock ? options.Clock : std::function<QDateTime()>([] { return QDateTime::currentDateTimeUtc(); });
    // Named before the await: gcc 12 cannot keep a braced list's array alive across a suspension.
    FormFields grant;
    grant.emplace_back(QStringLiteral("client_id"), options.ClientId);
    grant.emplace_back(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    grant.emplace_back(QStringLiteral("code"), result.Code);
    grant.emplace_back(QStringLiteral("redirect_uri"), redirectUri);
    grant.emplace_back(QStringLiteral("code_verifier"), QString::fromLatin1(pkce.Verifier));
    grant.emplace_back(QStringLiteral("scope"), scope);
    grant.emplace_back(QStringLiteral("client_info"), QStringLiteral("1"));
    const TokenAnswer answer =
        co_await TokenEndpoint::RedeemAsync(options.Transport, tokenAddress, std::move(grant), false, clock, stop);
    if (answer.RefreshToken.isEmpty())
        throw AuthenticationFailedException(
            std::string("The Microsoft sign-in service gave no lasting sign-in, so Tarnwick could not remember you."));
    const SignedInUser user = TokenEndpoint::ReadUser(answer, options.ClientId);

    AuthenticationRecord record;
    record.Username = user.Username;
    record.Authority = options.Cloud.AuthorityHost.host();
    record.HomeAccountId = user.HomeAccountId;
    record.TenantId = user.TenantId;
    record.ClientId = options.ClientId;
    options.TokenCache->WriteRefreshToken(record.ClientId, record.HomeAccountId, answer.RefreshToken);
    m_options.Record = record;
    co_return record;
}

QCoro::Task<AccessToken> InteractiveBrowserCredential::GetTokenAsync(TokenRequestContext context, std::stop_token stop)
{
    if (stop.stop_requested())
        throw OperationCanceled();
    const InteractiveBrowserCredentialOptions options = m_options;
    if (!options.Record)
        throw SignInRequiredException();
    const AuthenticationRecord record = *options.Record;
    if (context.Scopes.isEmpty())
        throw AuthenticationFailedException(std::string("A token was asked for without a scope."));

    QString tenant = context.TenantId.trimmed();
    if (tenant.isEmpty())
        tenant = record.TenantId.isEmpty() ? options.TenantId : record.TenantId;
    if (!TokenEndpoint::IsValidTenant(tenant))
        throw AuthenticationFailedException(std::string("A token was asked for with a tenant id that is not valid."));
    if (!TenantAllowed(options.AdditionallyAllowedTenants, tenant, record.TenantId))
        throw AuthenticationFailedException(
            QStringLiteral("The browser sign-in is not allowed to get tokens for tenant ") + tenant + QLatin1Char('.'));

    const std::shared_ptr<Async::AsyncLock> refreshLock = RefreshLockFor(record.ClientId, record.HomeAccountId);
    auto slot = co_await refreshLock->WaitAsync(stop);
    std::optional<QString> refreshToken;
    try {
        refreshToken = options.TokenCache->ReadRefreshToken(record.ClientId, record.HomeAccountId);
    } catch (const TokenCachePersistenceException &) {
        throw SecureStoreUnavailableException(std::current_exception());
    }
    if (!refreshToken)
        throw AuthenticationRequiredException();

    auto clock =
        options.Clock ? options.Clock : std::function<QDateTime()>([] { return QDateTime::currentDateTimeUtc(); });
    FormFields grant;
    grant.emplace_back(QStringLiteral("client_id"), record.ClientId);
    grant.emplace_back(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    grant.emplace_back(QStringLiteral("refresh_token"), *refreshToken);
    grant.emplace_back(QStringLiteral("scope"), ScopeText(context.Scopes, {QStringLiteral("offline_access")}));
    grant.emplace_back(QStringLiteral("client_info"), QStringLiteral("1"));
    const QUrl tokenAddress = TokenEndpoint::Address(options.Cloud.AuthorityHost, tenant, QStringLiteral("token"));
    const TokenAnswer answer =
        co_await TokenEndpoint::RedeemAsync(options.Transport, tokenAddress, std::move(grant), true, clock, stop);
    // The service may hand out a new refresh token with each grant; the old one may stop working.
    if (!answer.RefreshToken.isEmpty() && answer.RefreshToken != *refreshToken) {
        try {
            options.TokenCache->WriteRefreshToken(record.ClientId, record.HomeAccountId, answer.RefreshToken);
        } catch (const TokenCachePersistenceException &) {
            throw SecureStoreUnavailableException(std::current_exception());
        }
    }
    co_return AccessToken{answer.AccessToken, answer.ExpiresOn};
}

} // namespace Tarnwick::Core
