#pragma once

#include "Tarnwick.Core/Http/IHttpTransport.h"
#include "Tarnwick.Core/Identity/TokenCredential.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <stop_token>

namespace Tarnwick::Core {

class IProfilePhotoService
{
public:
    virtual ~IProfilePhotoService() = default;

    // The signed-in user's photo exactly as Microsoft Graph sends it (an image file), or none.
    // Fails only with the caller's own cancellation.
    virtual QCoro::Task<std::optional<QByteArray>> GetMyPhotoAsync(std::shared_ptr<TokenCredential> credential,
                                                                   std::optional<QString> tenantId,
                                                                   std::stop_token stop) = 0;
};

// Fetches the small photo of the signed-in user. A missing photo, a denied request, any failure
// and an oversized answer all mean no photo, so the account menu falls back to its person icon
// without ever showing an error.
class ProfilePhotoService final : public IProfilePhotoService
{
public:
    static constexpr qint64 MaxPhotoBytes = 4194304;
    static constexpr const char *PublicGraphEndpoint = "https://graph.microsoft.com";

    // Sent directly on this client, not through the request logger: a photo is no Azure call
    // worth a log line.
    explicit ProfilePhotoService(std::shared_ptr<Http::IHttpTransport> http,
                                 QUrl graphEndpoint = QUrl(QString::fromLatin1(PublicGraphEndpoint)));

    QCoro::Task<std::optional<QByteArray>> GetMyPhotoAsync(std::shared_ptr<TokenCredential> credential,
                                                           std::optional<QString> tenantId,
                                                           std::stop_token stop) override;

private:
    std::shared_ptr<Http::IHttpTransport> m_http;
    QString m_endpoint; // without a trailing slash
};

} // namespace Tarnwick::Core
