#pragma once

#include "AuthenticationRecord.h"
#include "AzureCliCredential.h"
#include "Tarnwick.Core/Azure/AzureCloud.h"
#include "ISignInService.h"
#include "InteractiveBrowserCredential.h"
#include "Tarnwick.Core/Http/HttpClient.h"

#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace Tarnwick::Core {

struct SignInServiceOptions
{
    AzureCloud Cloud;
    // Where the persisted token cache "tarnwick" keeps the browser sign-in's refresh token: the
    // cache's own keyring item when empty.
    std::shared_ptr<ITokenCacheStorage> TokenCacheStorage;
    // The client for the sign-in service's token endpoint (its trusted roots and time-out).
    Http::HttpClientOptions Http;
    // Replaces the client built from `Http` (tests).
    std::shared_ptr<Http::IHttpTransport> Transport;
    // Opens the sign-in page; the desktop's handler for web addresses when empty.
    BrowserLauncher Launcher;
    AzureCliCredentialOptions AzureCli;
    std::function<QDateTime()> Clock; // UTC; the system clock when empty
};

// The one place that knows how the user signs in: the browser (remembered in the saved sign-in
// record and the secure store) or az login. Keeps nothing between calls but its settings: every
// call reads the record file afresh. Built once at start-up and kept for the whole run: its calls
// use it again after they resume.
class SignInService final : public ISignInService
{
public:
    static constexpr const char *BrowserLabel = "the browser sign-in";
    static constexpr const char *AzureCliLabel = "az login";

    SignInService(QString recordPath, bool allowPrompting, SignInServiceOptions options = {});
    ~SignInService() override;

    QCoro::Task<std::shared_ptr<TokenCredential>> GetCredentialAsync(SignInMode mode, std::stop_token stop) override;
    QCoro::Task<SignInAccount> SignInAsync(std::stop_token stop) override;
    QCoro::Task<std::optional<SignInAccount>> GetAccountAsync(std::stop_token stop) override;
    // Also removes the account's refresh tokens from the secure store; fails with
    // SecureStoreUnavailableException, leaving the record, when they cannot be removed.
    bool SignOut() override;

    // The steps behind the operations above.
    std::shared_ptr<InteractiveBrowserCredential>
    CreateBrowserCredential(std::optional<AuthenticationRecord> record) const;
    QCoro::Task<AuthenticationRecord> AuthenticateAndSaveAsync(std::shared_ptr<InteractiveBrowserCredential> credential,
                                                               std::stop_token stop);
    // True when the failure, or one nested in it, is the token cache's persistence failure.
    static bool IsSecureStoreFailure(const std::exception_ptr &failure);
    // None when the file is missing or holds no usable record; fails when it cannot be read.
    QCoro::Task<std::optional<AuthenticationRecord>> LoadRecordAsync(std::stop_token stop) const;
    // Writes a temporary file beside the record and moves it over the record.
    QCoro::Task<void> SaveRecordAsync(AuthenticationRecord record, std::stop_token stop) const;
    static SignInAccount ToAccount(const AuthenticationRecord &record);

    const QString &RecordPath() const { return m_recordPath; }

private:
    QString m_recordPath;
    bool m_allowPrompting;
    SignInServiceOptions m_options;
    std::shared_ptr<PersistentTokenCache> m_tokenCache;
};

} // namespace Tarnwick::Core
