#pragma once

#include "AuthenticationRecord.h"
#include "Tarnwick.Core/Azure/AzureCloud.h"
#include "PersistentTokenCache.h"
#include "TokenCredential.h"
#include "Tarnwick.Core/Async/AsyncGate.h"
#include "Tarnwick.Core/Http/IHttpTransport.h"

#include <QDateTime>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace Tarnwick::Core {

// Opens an address in the user's browser; false when it could not.
using BrowserLauncher = std::function<bool(const QUrl &)>;

struct InteractiveBrowserCredentialOptions
{
    // The public client of the developer sign-in that Azure's own tools use.
    static constexpr const char *DeveloperSignOnClientId = "04b07795-8ddb-461a-bbee-02f9e1bf7b46";

    AzureCloud Cloud;
    QString ClientId = QString::fromLatin1(DeveloperSignOnClientId);
    // The authority of the interactive sign-in: any work or school account, landing in its home
    // tenant.
    QString TenantId = QStringLiteral("organizations");
    std::optional<AuthenticationRecord> Record;
    // Tenants besides the home one that token requests may name; "*" allows every tenant.
    QStringList AdditionallyAllowedTenants;
    std::shared_ptr<PersistentTokenCache> TokenCache;
    std::shared_ptr<Http::IHttpTransport> Transport;
    BrowserLauncher Launcher;
    std::function<QDateTime()> Clock; // UTC; the system clock when empty
};

// The browser sign-in over the Microsoft identity platform: authorization code with PKCE (S256)
// through the system browser and a loopback redirect, then silent tokens from the refresh token
// kept in the persisted token cache. Keep the object alive while a call of it runs.
class InteractiveBrowserCredential final : public TokenCredential
{
public:
    explicit InteractiveBrowserCredential(InteractiveBrowserCredentialOptions options);
    ~InteractiveBrowserCredential() override;

    // Opens the browser for the user to sign in (asking for the context's scopes) and keeps the
    // refresh token. Returns the record of who signed in; the credential then uses it.
    QCoro::Task<AuthenticationRecord> AuthenticateAsync(TokenRequestContext context, std::stop_token stop);

    // A token from the kept refresh token, for the context's scopes and tenant (none: the home
    // tenant). Never opens the browser: without a usable refresh token it fails with a sentence
    // telling the user to sign in again.
    QCoro::Task<AccessToken> GetTokenAsync(TokenRequestContext context, std::stop_token stop) override;

    const std::optional<AuthenticationRecord> &Record() const { return m_options.Record; }

    // Opens the address with the desktop's handler for web addresses.
    static bool OpenSystemBrowser(const QUrl &address);

private:
    QDateTime Now() const;

    InteractiveBrowserCredentialOptions m_options;
};

} // namespace Tarnwick::Core
