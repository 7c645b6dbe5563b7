#pragma once

#include "IHttpTransport.h"
#include "Tarnwick.Core/Identity/TokenCredential.h"

#include <memory>
#include <optional>

namespace Tarnwick::Core::Http {

// The authentication step of a request pipeline: every request goes on with a token of the
// credential in its Authorization header. An address that is not https (or http of this machine)
// is refused before a token is even asked for, so no token ever travels in the clear.
//
// One step is made per operation; it asks the credential once and sends that token with every
// request of the operation (the pages of a query, the photo's second size).
class BearerTokenPolicy : public IHttpTransport
{
public:
    BearerTokenPolicy(std::shared_ptr<IHttpTransport> inner, std::shared_ptr<TokenCredential> credential,
                      TokenRequestContext context);

    QCoro::Task<HttpResponse> SendAsync(HttpRequest request, std::stop_token stop) override;

    // A token this close to its end is not sent: it could expire on the way.
    static constexpr qint64 RefreshMarginSeconds = 300;
    static bool IsFresh(const AccessToken &token);

protected:
    // For a variant that learns from the service's answers what its tokens are for.
    BearerTokenPolicy(std::shared_ptr<IHttpTransport> inner, std::shared_ptr<TokenCredential> credential);

    // Sends the request on to the next step with the token as its bearer.
    QCoro::Task<HttpResponse> SendWithTokenAsync(HttpRequest request, QString token, std::stop_token stop);

    std::shared_ptr<IHttpTransport> m_inner;
    std::shared_ptr<TokenCredential> m_credential;

private:
    TokenRequestContext m_context;
    std::optional<AccessToken> m_token;
};

} // namespace Tarnwick::Core::Http
