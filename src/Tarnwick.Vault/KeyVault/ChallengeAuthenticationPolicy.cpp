#include "ChallengeAuthenticationPolicy.h"

#include "ISecretClient.h"
#include "Tarnwick.Core/Errors.h"

namespace Tarnwick::Vault {

using Core::Http::HttpRequest;
using Core::Http::HttpResponse;

namespace {

// A token this close to its end is not sent: it could expire on the way.
constexpr qint64 RefreshMarginSeconds = 300;

} // namespace

ChallengeAuthenticationPolicy::ChallengeAuthenticationPolicy(std::shared_ptr<Core::Http::IHttpTransport> inner,
                                                             std::shared_ptr<Core::TokenCredential> credential,
                                                             std::shared_ptr<ChallengeCache> cache,
                                                             bool verifyResource)
    : m_inner(std::move(inner)), m_credential(std::move(credential)), m_cache(std::move(cache)),
      m_verifyResource(verifyResource)
{
}

std::optional<KeyVaultChallenge> ChallengeAuthenticationPolicy::ReadChallenge(const HttpResponse &answer,
                                                                              const QUrl &address) const
{
    if (answer.status != 401)
        return std::nullopt;
    const auto header = answer.Header("WWW-Authenticate");
    if (!header)
        return std::nullopt;
    auto challenge = KeyVaultChallenge::Parse(*header);
    if (!challenge)
        return std::nullopt;
    if (m_verifyResource && !KeyVaultChallenge::HostMatches(address, challenge->Resource)) {
        throw KeyVaultRequestException(
            401, QString(), QString(),
            QStringLiteral("The vault asked for a token for %1, which the host %2 does not belong to.")
                .arg(challenge->Resource.toString(), address.host()));
    }
    return challenge;
}

QCoro::Task<QString> ChallengeAuthenticationPolicy::TokenAsync(KeyVaultChallenge challenge, bool fresh,
                                                               std::stop_token stop)
{
    Core::TokenRequestContext context{challenge.Scopes, challenge.TenantId};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!fresh && m_token && m_tokenContext == context && m_token->ExpiresOn.isValid()
        && now.secsTo(m_token->ExpiresOn) > RefreshMarginSeconds) {
        // A copy: QCoro's return_value(U&&) moves from any lvalue it is given, a member included.
        QString cached = m_token->Token;
        co_return cached;
    }
    Core::AccessToken token = co_await m_credential->GetTokenAsync(context, stop);
    m_tokenContext = context;
    m_token = token;
    co_return token.Token;
}

QCoro::Task<HttpResponse> ChallengeAuthenticationPolicy::SendAsync(HttpRequest request, std::stop_token stop)
{
    if (request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        throw Core::Error(QStringLiteral("Key Vault is only reached over https, not at %1.")
                              .arg(request.url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)));

    auto challenge = m_cache->Find(request.url);
    if (!challenge) {
        const auto lock = m_cache->LockFor(request.url);
        auto slot = co_await lock->WaitAsync(stop);
        challenge = m_cache->Find(request.url);
        if (!challenge) {
            // The bodyless probe keeps a value out of a request that will be refused anyway.
            HttpRequest probe = request;
            probe.body.clear();
            Core::Http::RemoveHeader(probe.headers, "Content-Type");
            Core::Http::RemoveHeader(probe.headers, "Authorization");
            HttpResponse answer = co_await m_inner->SendAsync(std::move(probe), stop);
            challenge = ReadChallenge(answer, request.url);
            if (!challenge)
                co_return answer;
            m_cache->Store(request.url, *challenge);
        }
    }

    const QString token = co_await TokenAsync(*challenge, false, stop);
    request.SetHeader("Authorization", "Bearer " + token.toUtf8());
    HttpResponse answer = co_await m_inner->SendAsync(request, stop);
    if (answer.status != 401)
        co_return answer;

    // The vault no longer takes the token (another tenant, a changed resource): learn again, once.
    const auto renewed = ReadChallenge(answer, request.url);
    if (!renewed)
        co_return answer;
    m_cache->Store(request.url, *renewed);
    const QString renewedToken = co_await TokenAsync(*renewed, true, stop);
    request.SetHeader("Authorization", "Bearer " + renewedToken.toUtf8());
    co_return co_await m_inner->SendAsync(std::move(request), stop);
}

} // namespace Tarnwick::Vault
