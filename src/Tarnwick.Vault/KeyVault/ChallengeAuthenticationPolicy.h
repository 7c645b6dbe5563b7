#pragma once

#include "ChallengeCache.h"
#include "Tarnwick.Core/Async/AsyncGate.h"
#include "Tarnwick.Core/Http/BearerTokenPolicy.h"
#include "Tarnwick.Core/Identity/TokenCredential.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Tarnwick::Vault {

// The tokens the clients of one credential have been given, per scope and tenant, so that a new
// client per operation, or many clients started together, ask the credential once between them.
// Never share one between credentials.
class AccessTokenCache
{
public:
    std::optional<Core::AccessToken> Find(const Core::TokenRequestContext &context) const;
    void Store(const Core::TokenRequestContext &context, Core::AccessToken token);
    std::shared_ptr<Core::Async::AsyncLock> SharedLock() const { return m_lock; }

private:
    std::vector<std::pair<Core::TokenRequestContext, Core::AccessToken>> m_tokens;
    std::shared_ptr<Core::Async::AsyncLock> m_lock = std::make_shared<Core::Async::AsyncLock>();
};

// Key Vault's variant of the bearer step: the first request to a vault goes without a token and
// without a body, and the vault's 401 challenge says which scope and tenant the token is for.
// Later requests to that host take the token at once; a 401 to a request that carried a token
// is answered by learning the challenge again and trying once more.
class ChallengeAuthenticationPolicy final : public Core::Http::BearerTokenPolicy
{
public:
    ChallengeAuthenticationPolicy(std::shared_ptr<Core::Http::IHttpTransport> inner,
                                  std::shared_ptr<Core::TokenCredential> credential,
                                  std::shared_ptr<ChallengeCache> cache, bool verifyResource,
                                  std::shared_ptr<AccessTokenCache> tokens = nullptr);

    // Fails with KeyVaultRequestException when a challenge names a resource the vault's host does
    // not belong to, with Core::Error for an address that is not https.
    QCoro::Task<Core::Http::HttpResponse> SendAsync(Core::Http::HttpRequest request, std::stop_token stop) override;

private:
    // A challenge read from a 401 answer and checked against the request's host; none when the
    // answer holds no usable challenge.
    std::optional<KeyVaultChallenge> ReadChallenge(const Core::Http::HttpResponse &answer, const QUrl &address) const;
    QCoro::Task<QString> TokenAsync(KeyVaultChallenge challenge, bool fresh, std::stop_token stop);

    std::shared_ptr<ChallengeCache> m_cache;
    bool m_verifyResource;

    std::shared_ptr<AccessTokenCache> m_tokens;
};

} // namespace Tarnwick::Vault
