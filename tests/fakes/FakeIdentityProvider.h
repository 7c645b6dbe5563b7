#pragma once

#include "fakes/FakeServer.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Tarnwick::Testing {

// The Microsoft identity platform's sign-in endpoints on loopback HTTPS:
// "/<tenant>/oauth2/v2.0/authorize" redirects to the caller's loopback address with a code (or
// an error) and the caller's state; "/<tenant>/oauth2/v2.0/token" redeems a code (checking the
// PKCE verifier, the redirect address and the client) or a refresh token, and answers with an
// access token, a rotated refresh token, an id token and client_info.
class FakeIdentityProvider final : public FakeServer
{
public:
    static constexpr const char *DefaultClientId = "04b07795-8ddb-461a-bbee-02f9e1bf7b46";

    struct User
    {
        std::string username = "ada@contoso.example";
        std::string objectId = "0b5e1d7a-0000-4000-8000-00000000a0da";
        std::string homeTenant = "72f988bf-0000-4000-8000-0000000000aa";
    };

    struct Grant
    {
        std::string type; // "authorization_code" or "refresh_token"
        std::string tenant;
        std::string scope;
        std::string accessToken;
    };

    FakeIdentityProvider();
    ~FakeIdentityProvider() override;

    QUrl AuthorityHost() const { return QUrl(BaseUrl()); }

    // The next authorize request answers with this error instead of a code.
    void FailNextAuthorize(std::string error, std::string description);
    // Refresh grants answer 400 with this error (for example "invalid_grant") until cleared.
    void FailRefresh(std::optional<std::string> error);
    // Token requests are held until released (or the fake stops).
    void HangTokens(bool hang);
    void SetExpiresIn(int seconds);
    // Revokes every refresh token handed out so far.
    void RevokeRefreshTokens();

    std::vector<Grant> Grants() const;
    int GrantCount(const std::string &type) const;
    std::vector<std::string> AccessTokens() const;
    std::vector<std::string> RefreshTokens() const; // every one ever issued
    std::string CurrentRefreshToken() const;

    User user;
    std::string clientId = DefaultClientId;

private:
    struct PendingCode
    {
        std::string challenge;
        std::string redirectUri;
        std::string clientId;
        std::string scope;
    };

    void Authorize(const httplib::Request &request, httplib::Response &response);
    void Token(const httplib::Request &request, httplib::Response &response);
    void Issue(const std::string &tenant, const std::string &scope, const std::string &type,
               httplib::Response &response);

    mutable std::mutex m_lock;
    std::map<std::string, PendingCode> m_codes;
    std::set<std::string> m_validRefreshTokens;
    std::vector<std::string> m_refreshTokens;
    std::vector<Grant> m_grants;
    std::optional<std::pair<std::string, std::string>> m_authorizeError;
    std::optional<std::string> m_refreshError;
    bool m_hangTokens = false;
    int m_expiresIn = 3600;
    int m_counter = 0;
};

// Plays the user's browser for the browser sign-in: given the sign-in address, it follows it to
// the fake identity provider and on to the loopback address it redirects to, on a thread of its
// own (the listener answers on the UI thread).
class FakeBrowser
{
public:
    enum class Behaviour
    {
        Follow,          // sign in at once
        FirstWrongState, // a forged answer with another state first, then the real one
        Ignore,          // the user never finishes
        CannotOpen,      // no browser could be opened
    };

    explicit FakeBrowser(Behaviour behaviour = Behaviour::Follow) : m_behaviour(behaviour) {}
    ~FakeBrowser();

    std::function<bool(const QUrl &)> Launcher();

    int Opened() const { return m_opened.load(); }
    QUrl LastAddress() const;
    // The loopback listener's answers, in order: status and body.
    std::vector<std::pair<int, std::string>> Pages() const;
    bool Done() const { return m_done.load(); }

private:
    void Run(QUrl address);

    Behaviour m_behaviour;
    std::atomic<int> m_opened{0};
    std::atomic<bool> m_done{false};
    mutable std::mutex m_lock;
    QUrl m_last;
    std::vector<std::pair<int, std::string>> m_pages;
    std::vector<std::thread> m_threads;
};

} // namespace Tarnwick::Testing
