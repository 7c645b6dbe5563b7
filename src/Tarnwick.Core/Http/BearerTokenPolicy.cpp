#include "BearerTokenPolicy.h"

#include "Tarnwick.Core/Errors.h"

#include <QDateTime>

namespace Tarnwick::Core::Http {

BearerTokenPolicy::BearerTokenPolicy(std::shared_ptr<IHttpTransport> inner, std::shared_ptr<TokenCredential> credential,
                                     TokenRequestContext context)
    : m_inner(std::move(inner)), m_credential(std::move(credential)), m_context(std::move(context))
{
}

BearerTokenPolicy::BearerTokenPolicy(std::shared_ptr<IHttpTransport> inner, std::shared_ptr<TokenCredential> credential)
    : m_inner(std::move(inner)), m_credential(std::move(credential))
{
}

bool BearerTokenPolicy::IsFresh(const AccessToken &token)
{
    return token.ExpiresOn.isValid() && QDateTime::currentDateTimeUtc().secsTo(token.ExpiresOn) > RefreshMarginSeconds;
}

QCoro::Task<HttpResponse> BearerTokenPolicy::SendAsync(HttpRequest request, std::stop_token stop)
{
    if (!IsSecureAddress(request.url))
        throw Error(InsecureAddressMessage(request.url));
    if (!m_token) {
        TokenRequestContext context = m_context;
        m_token = co_await m_credential->GetTokenAsync(std::move(context), stop);
    }
    const QString token = m_token->Token;
    co_return co_await SendWithTokenAsync(std::move(request), token, stop);
}

QCoro::Task<HttpResponse> BearerTokenPolicy::SendWithTokenAsync(HttpRequest request, QString token,
                                                                std::stop_token stop)
{
    request.SetHeader("Authorization", "Bearer " + token.toUtf8());
    co_return co_await m_inner->SendAsync(std::move(request), stop);
}

} // namespace Tarnwick::Core::Http
