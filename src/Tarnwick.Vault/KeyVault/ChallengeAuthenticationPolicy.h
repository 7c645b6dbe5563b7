#pragma once

#include "ChallengeCache.h"
#include "Tarnwick.Core/Http/IHttpTransport.h"
#include "Tarnwick.Core/Identity/TokenCredential.h"

#include <memory>
#include <optional>

namespace Tarnwick::Vault {

// Key Vault's way of authenticating: the first request to a vault goes without a token and
// without a body, and the vault's 401 challenge says which scope and tenant the token is for.
// Later requests to that host take the token at once; a 401 to a request that carried a token
// is answered by learning the challenge again and trying once more.
class ChallengeAuthenticationPolicy final : public Core::Http::IHttpTransport
{
public:
    ChallengeAuthenticationPolicy(std::shared_ptr<Core::Http::IHttpTransport> inner,
                                  std::shared_ptr<Core::TokenCredential> credential,
                                  std::shared_ptr<ChallengeCache> cache, bool verifyResource);

    // Fails with KeyVaultRequestException when a challenge names a resource the vault's host does
    // not belong to, with Core::Error for an address that is not https.
    QCoro::Task<Core::Http::HttpResponse> SendAsync(Core::Http::HttpRequest request, std::stop_token stop) override;

private:
    // A challenge read from a 401 answer and checked against the request's host; none when the
    // answer holds no usable challenge.
    std::optional<KeyVaultChallenge> ReadChallenge(const Core::Http::HttpResponse &answer, const QUrl &address) const;
    QCoro::Task<QString> TokenAsync(KeyVaultChallenge challenge, bool fresh, std::stop_token stop);

    std::shared_ptr<Core::Http::IHttpTransport> m_inner;
    std::shared_ptr<Core::TokenCredential> m_credential;
    std::shared_ptr<ChallengeCache> m_cache;
    bool m_verifyResource;

    std::optional<Core::TokenRequestContext> m_tokenContext;
    std::optional<Core::AccessToken> m_token;
};

} // namespace Tarnwick::Vault
