#include "ChallengeAuthenticationPolicy.h"

#include "ISecretClient.h"
#include "Tarnwick.Core/Errors.h"

namespace Tarnwick::Vault {

using Core::Http::HttpRequest;
using Core::Http::HttpResponse;

using Core::Http::BearerTokenPolicy;

std::optional<Core::AccessToken> AccessTokenCache::Find(const Core::TokenRequestContext &context) const
{
    for (const auto &[known, token] : m_tokens) {
        if (known == context)
            return token;
    }
    return std::nullopt;
}

void AccessTokenCache::Store(const Core::TokenRequestContext &context, Core::AccessToken token)
{
    for (auto &[known, held] : m_tokens) {
        if (known == context) {
            held = std::move(token);
            return;
        }
    }
    m_tokens.emplace_back(context, std::move(token));
}

ChallengeAuthenticationPolicy::ChallengeAuthenticationPolicy(std::shared_ptr<Core::Http::IHttpTransport> inner,
                                                             std::shared_ptr<Core::TokenCredential> credential,
                                                             std::shared_ptr<ChallengeCache> cache, bool verifyResource,
                                                             std::shared_ptr<AccessTokenCache> tokens)
    : BearerTokenPolicy(std::move(inner), std::move(credential)), m_cache(std::move(cache)),
      m_verifyResource(verifyResource), m_tokens(tokens ? std::move(tokens) : std::make_shared<AccessTokenCache>())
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
    if (!m_verifyResource)
        return challenge;
    // The token is asked for the scope, so the scope's host must pass the same check as the
    // resource: a challenge may name both, and only agreeing ones are Key Vault's.
    std::optional<QString> foreign;
    if (!KeyVaultChallenge::HostMatches(address, challenge->Resource))
        foreign = challenge->Resource.toString();
    for (const QString &scope : challenge->Scopes) {
        if (!foreign && !KeyVaultChallenge::HostMatches(address, QUrl(scope)))
            foreign = scope;
    }
    if (foreign) {
        throw KeyVaultRequestException(
            401, QString(), QString(),
            QStringLiteral("The vault asked for a token for %1, which the host %2 does not belong to.")
                .arg(*foreign, address.host()));
    }
    return challenge;
}

QCoro::Task<QString> ChallengeAuthenticationPolicy::TokenAsync(KeyVaultChallenge challenge, bool fresh,
                                                               std::stop_token stop)
{
    const Core::TokenRequestContext context{challenge.Scopes, challenge.TenantId};
    const auto tokens = m_tokens;
    const auto credential = m_credential;
    std::optional<Core::AccessToken> known = tokens->Find(context);
    if (!fresh && known && BearerTokenPolicy::IsFresh(*known))
        co_return known->Token;

    // One request to the credential at a time: those who waited find the token it gave.
    const auto lock = tokens->SharedLock();
    auto slot = co_await lock->WaitAsync(stop);
    const std::optional<Core::AccessToken> now = tokens->Find(context);
    const bool renewedMeanwhile = now && known && now->Token != known->Token;
    if (now && BearerTokenPolicy::IsFresh(*now) && (!fresh || renewedMeanwhile))
        co_return now->Token;
    // A token refused while in date must not come back from a cache behind the credential.
    Core::TokenRequestContext asked = context;
    asked.ForceRefresh = fresh;
    Core::AccessToken token = co_await credential->GetTokenAsync(asked, stop);
    tokens->Store(context, token);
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
    HttpResponse answer = co_await SendWithTokenAsync(request, token, stop);
    if (answer.status != 401)
        co_return answer;

    // The vault no longer takes the token (another tenant, a changed resource): learn again, once.
    const auto renewed = ReadChallenge(answer, request.url);
    if (!renewed)
        co_return answer;
    m_cache->Store(request.url, *renewed);
    const QString renewedToken = co_await TokenAsync(*renewed, true, stop);
    co_return co_await SendWithTokenAsync(std::move(request), renewedToken, stop);
}

} // namespace Tarnwick::Vault
