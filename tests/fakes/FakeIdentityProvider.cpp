#include "fakes/FakeIdentityProvider.h"

#include <QByteArray>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

namespace Tarnwick::Testing {

namespace {

std::string B64Url(const std::string &data)
{
    return QByteArray::fromStdString(data)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

std::string S256(const std::string &verifier)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(verifier.data()), verifier.size(), digest);
    return B64Url(std::string(reinterpret_cast<const char *>(digest), SHA256_DIGEST_LENGTH));
}

void Error(httplib::Response &response, int status, const std::string &error, const std::string &description)
{
    FakeServer::Apply(FakeResponse::Json(status, {{"error", error},
                                                  {"error_description", description + "\r\nTrace ID: fake"},
                                                  {"error_codes", {50000}}}),
                      response);
}

// What a browser puts in its request line: the path ("/" when there is none) and the query.
std::string Target(const QUrl &address)
{
    QString path = address.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        path = QStringLiteral("/");
    const QString query = address.query(QUrl::FullyEncoded);
    return (query.isEmpty() ? path : path + QLatin1Char('?') + query).toStdString();
}

} // namespace

FakeIdentityProvider::FakeIdentityProvider() : FakeServer(FakeServerOptions::Deferred())
{
    Route("GET", "/([^/]+)/oauth2/v2.0/authorize",
          [this](const httplib::Request &request, httplib::Response &response) { Authorize(request, response); });
    Route("POST", "/([^/]+)/oauth2/v2.0/token",
          [this](const httplib::Request &request, httplib::Response &response) { Token(request, response); });
    Start();
}

FakeIdentityProvider::~FakeIdentityProvider()
{
    Stop();
}

void FakeIdentityProvider::FailNextAuthorize(std::string error, std::string description)
{
    std::lock_guard lock(m_lock);
    m_authorizeError = std::make_pair(std::move(error), std::move(description));
}

void FakeIdentityProvider::FailRefresh(std::optional<std::string> error)
{
    std::lock_guard lock(m_lock);
    m_refreshError = std::move(error);
}

void FakeIdentityProvider::HangTokens(bool hang)
{
    std::lock_guard lock(m_lock);
    m_hangTokens = hang;
}

void FakeIdentityProvider::SetExpiresIn(int seconds)
{
    std::lock_guard lock(m_lock);
    m_expiresIn = seconds;
}

void FakeIdentityProvider::RevokeRefreshTokens()
{
    std::lock_guard lock(m_lock);
    m_validRefreshTokens.clear();
}

std::vector<FakeIdentityProvider::Grant> FakeIdentityProvider::Grants() const
{
    std::lock_guard lock(m_lock);
    return m_grants;
}

int FakeIdentityProvider::GrantCount(const std::string &type) const
{
    std::lock_guard lock(m_lock);
    int count = 0;
    for (const auto &grant : m_grants)
        count += grant.type == type ? 1 : 0;
    return count;
}

std::vector<std::string> FakeIdentityProvider::AccessTokens() const
{
    std::lock_guard lock(m_lock);
    std::vector<std::string> tokens;
    for (const auto &grant : m_grants)
        tokens.push_back(grant.accessToken);
    return tokens;
}

std::vector<std::string> FakeIdentityProvider::RefreshTokens() const
{
    std::lock_guard lock(m_lock);
    return m_refreshTokens;
}

std::string FakeIdentityProvider::CurrentRefreshToken() const
{
    std::lock_guard lock(m_lock);
    return m_refreshTokens.empty() ? std::string() : m_refreshTokens.back();
}

void FakeIdentityProvider::Authorize(const httplib::Request &request, httplib::Response &response)
{
    const std::string redirectUri = request.get_param_value("redirect_uri");
    const std::string state = request.get_param_value("state");
    // Only a loopback address of a public client is a valid place to send the code.
    if (redirectUri.rfind("http://localhost:", 0) != 0 || request.get_param_value("client_id") != clientId ||
        request.get_param_value("response_type") != "code" ||
        request.get_param_value("code_challenge_method") != "S256" ||
        request.get_param_value("code_challenge").size() != 43 || state.empty()) {
        Apply(FakeResponse(400, "bad authorize request", {}, "text/plain"), response);
        return;
    }
    QUrl target(QString::fromStdString(redirectUri));
    QUrlQuery query;
    std::lock_guard lock(m_lock);
    if (m_authorizeError) {
        query.addQueryItem(QStringLiteral("error"), QString::fromStdString(m_authorizeError->first));
        query.addQueryItem(QStringLiteral("error_description"), QString::fromStdString(m_authorizeError->second));
        m_authorizeError.reset();
    } else {
        const std::string code = "code-" + std::to_string(++m_counter);
        m_codes[code] = PendingCode{request.get_param_value("code_challenge"), redirectUri,
                                    request.get_param_value("client_id"), request.get_param_value("scope")};
        query.addQueryItem(QStringLiteral("code"), QString::fromStdString(code));
    }
    query.addQueryItem(QStringLiteral("state"), QString::fromStdString(state));
    target.setQuery(query);
    Apply(FakeResponse::Redirect(302, target.toString(QUrl::FullyEncoded).toStdString()), response);
}

void FakeIdentityProvider::Token(const httplib::Request &request, httplib::Response &response)
{
    bool hang = false;
    {
        std::lock_guard lock(m_lock);
        hang = m_hangTokens;
    }
    if (hang && !Hang())
        return;

    const std::string tenant = request.matches[1];
    const std::string grantType = request.get_param_value("grant_type");
    if (request.get_param_value("client_id") != clientId) {
        Error(response, 400, "unauthorized_client", "AADSTS700016: Unknown application.");
        return;
    }
    std::unique_lock lock(m_lock);
    if (grantType == "authorization_code") {
        const auto it = m_codes.find(request.get_param_value("code"));
        if (it == m_codes.end()) {
            Error(response, 400, "invalid_grant", "AADSTS70008: The code has expired or was already used.");
            return;
        }
        const PendingCode pending = it->second;
        m_codes.erase(it); // a code is good once
        if (S256(request.get_param_value("code_verifier")) != pending.challenge) {
            Error(response, 400, "invalid_grant", "AADSTS501481: The code verifier does not match the challenge.");
            return;
        }
        if (request.get_param_value("redirect_uri") != pending.redirectUri) {
            Error(response, 400, "invalid_grant", "AADSTS50011: The redirect address does not match.");
            return;
        }
        lock.unlock();
        Issue(tenant == "organizations" ? user.homeTenant : tenant, request.get_param_value("scope"), grantType,
              response);
        return;
    }
    if (grantType == "refresh_token") {
        if (m_refreshError) {
            Error(response, 400, *m_refreshError, "AADSTS700082: The refresh token has expired.");
            return;
        }
        const std::string token = request.get_param_value("refresh_token");
        if (!m_validRefreshTokens.count(token)) {
            Error(response, 400, "invalid_grant", "AADSTS9002313: Invalid refresh token.");
            return;
        }
        m_validRefreshTokens.erase(token); // rotated: the old one stops working
        lock.unlock();
        Issue(tenant == "organizations" ? user.homeTenant : tenant, request.get_param_value("scope"), grantType,
              response);
        return;
    }
    Error(response, 400, "unsupported_grant_type", "AADSTS70003: Unsupported grant type.");
}

void FakeIdentityProvider::Issue(const std::string &tenant, const std::string &scope, const std::string &type,
                                 httplib::Response &response)
{
    std::lock_guard lock(m_lock);
    const int n = ++m_counter;
    const std::string accessToken = "access-token-" + std::to_string(n) + "-for-" + tenant;
    const std::string refreshToken = "refresh-" + std::to_string(n);
    m_validRefreshTokens.insert(refreshToken);
    m_refreshTokens.push_back(refreshToken);
    m_grants.push_back(Grant{type, tenant, scope, accessToken});
    const nlohmann::json claims = {{"aud", clientId},
                                   {"iss", "https://login.fake/" + user.homeTenant + "/v2.0"},
                                   {"tid", user.homeTenant},
                                   {"oid", user.objectId},
                                   {"preferred_username", user.username},
                                   {"ver", "2.0"}};
    const std::string idToken = B64Url(R"({"alg":"none","typ":"JWT"})") + "." + B64Url(claims.dump()) + ".c2ln";
    const nlohmann::json clientInfo = {{"uid", user.objectId}, {"utid", user.homeTenant}};
    Apply(FakeResponse::Json(200, {{"token_type", "Bearer"},
                                   {"scope", scope},
                                   {"expires_in", m_expiresIn},
                                   {"ext_expires_in", m_expiresIn},
                                   {"access_token", accessToken},
                                   {"refresh_token", refreshToken},
                                   {"id_token", idToken},
                                   {"client_info", B64Url(clientInfo.dump())}}),
          response);
}

FakeBrowser::~FakeBrowser()
{
    for (auto &thread : m_threads)
        thread.join();
}

std::function<bool(const QUrl &)> FakeBrowser::Launcher()
{
    return [this](const QUrl &address) {
        ++m_opened;
        {
            std::lock_guard lock(m_lock);
            m_last = address;
        }
        if (m_behaviour == Behaviour::CannotOpen)
            return false;
        if (m_behaviour == Behaviour::Ignore)
            return true;
        m_threads.emplace_back([this, address] { Run(address); });
        return true;
    };
}

QUrl FakeBrowser::LastAddress() const
{
    std::lock_guard lock(m_lock);
    return m_last;
}

std::vector<std::pair<int, std::string>> FakeBrowser::Pages() const
{
    std::lock_guard lock(m_lock);
    return m_pages;
}

void FakeBrowser::Run(QUrl address)
{
    const auto record = [this](int status, std::string body) {
        std::lock_guard lock(m_lock);
        m_pages.emplace_back(status, std::move(body));
    };
    httplib::SSLClient provider(address.host().toStdString(), address.port());
    {
        const QByteArray pem = TestCa::CaPem();
        BIO *bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
        X509 *ca = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        X509_STORE *store = X509_STORE_new();
        X509_STORE_add_cert(store, ca);
        X509_free(ca);
        provider.set_ca_cert_store(store); // the client owns it from here
    }
    provider.enable_server_certificate_verification(true);
    const auto page = provider.Get(Target(address));
    if (!page || page->status != 302) {
        record(page ? page->status : -1, page ? page->body : "no answer from the sign-in page");
        m_done = true;
        return;
    }
    const QUrl redirect(QString::fromStdString(page->get_header_value("Location")));
    httplib::Client loopback(redirect.host().toStdString(), redirect.port());
    loopback.set_connection_timeout(5);
    loopback.set_read_timeout(5);
    if (m_behaviour == Behaviour::FirstWrongState) {
        QUrl forged = redirect;
        QUrlQuery query(forged);
        query.removeAllQueryItems(QStringLiteral("state"));
        query.addQueryItem(QStringLiteral("state"), QStringLiteral("forged"));
        forged.setQuery(query);
        const auto answer = loopback.Get(Target(forged));
        record(answer ? answer->status : -1, answer ? answer->body : "no answer");
        const auto other = loopback.Get("/favicon.ico");
        record(other ? other->status : -1, other ? other->body : "no answer");
    }
    const auto answer = loopback.Get(Target(redirect));
    record(answer ? answer->status : -1, answer ? answer->body : "no answer");
    m_done = true;
}

} // namespace Tarnwick::Testing
