#include "ProfilePhotoService.h"

#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Http/BearerTokenPolicy.h"

#include <array>

namespace Tarnwick::Core {

namespace {

// The 48 by 48 photo first; the photo in its stored size when there is no small one.
const std::array<const char *, 2> PhotoPaths = {"/v1.0/me/photos/48x48/$value", "/v1.0/me/photo/$value"};

} // namespace

ProfilePhotoService::ProfilePhotoService(std::shared_ptr<Http::IHttpTransport> http, QUrl graphEndpoint)
    : m_http(std::move(http)), m_endpoint(graphEndpoint.toString())
{
    // QUrl keeps the slash of a root path; the scope and the paths are joined with one.
    while (m_endpoint.endsWith(QLatin1Char('/')))
        m_endpoint.chop(1);
}

QCoro::Task<std::optional<QByteArray>> ProfilePhotoService::GetMyPhotoAsync(std::shared_ptr<TokenCredential> credential,
                                                                            std::optional<QString> tenantId,
                                                                            std::stop_token stop)
{
    // Built before the co_await: g++ 12 cannot compile an initializer list inside one.
    TokenRequestContext context;
    context.Scopes.append(m_endpoint + QStringLiteral("/.default"));
    context.TenantId = tenantId.value_or(QString());
    // Owned by this frame: this object may be gone once the coroutine suspends. The bearer step
    // refuses an address that is not https, and no photo is worth a token sent in the clear.
    const auto chain = std::make_shared<Http::BearerTokenPolicy>(m_http, std::move(credential), std::move(context));
    const QString endpoint = m_endpoint;
    try {
        for (const char *path : PhotoPaths) {
            Http::HttpRequest request;
            request.url = QUrl(endpoint + QLatin1String(path));
            // Enforced while reading: an answer that declares more, or streams more without
            // saying, is cut off and fails rather than filling memory.
            request.maxResponseBytes = MaxPhotoBytes;
            const Http::HttpResponse response = co_await chain->SendAsync(std::move(request), stop);
            if (response.status == 404)
                continue; // no photo of this size
            if (!response.IsSuccess() || response.body.isEmpty() || response.body.size() > MaxPhotoBytes)
                co_return std::nullopt;
            co_return response.body;
        }
        co_return std::nullopt;
    } catch (const OperationCanceled &) {
        if (stop.stop_requested())
            throw;
    } catch (...) {
        // An address that is not https, no token, no connection, the client's time-out, an
        // oversized answer: no photo.
    }
    co_return std::nullopt;
}

} // namespace Tarnwick::Core
