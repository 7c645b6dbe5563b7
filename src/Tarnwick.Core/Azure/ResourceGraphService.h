#pragma once

#include "AzureCloud.h"
#include "IResourceGraphService.h"
#include "Tarnwick.Core/Http/HttpErrors.h"
#include "Tarnwick.Core/Http/IHttpTransport.h"
#include "Tarnwick.Core/Identity/TokenCredential.h"

#include <memory>

namespace Tarnwick::Core {

// Resource Graph refused a page. An HTTP request failure (not an AzureRestException) whose
// message begins "Resource Graph query failed (", carrying the status.
class ResourceGraphException : public Http::HttpRequestException
{
public:
    ResourceGraphException(int status, const QString &errorText);

    int Status() const { return m_status; }

private:
    int m_status;
};

struct ResourceGraphOptions
{
    std::optional<QString> SkipToken; // "$skipToken", left out when none
    int Top = 1000;                   // "$top"
    QString ResultFormat = QStringLiteral("objectArray");
};

// The body of one query request.
struct ResourceGraphRequest
{
    QString Query;
    ResourceGraphOptions Options;

    // Members in the order the service documents them, no indentation.
    QByteArray ToJson() const;
};

// One page of an answer.
struct ResourceGraphResponse
{
    std::vector<nlohmann::json> Data;
    std::optional<QString> SkipToken;

    // Fails with the JSON reader's error for text that is not JSON, and with a sentence for JSON
    // null or an answer of another shape.
    static ResourceGraphResponse FromJson(const QByteArray &body);
};

class ResourceGraphService final : public IResourceGraphService
{
public:
    // Without an HTTP client of its own, the service sends on the process's shared one.
    explicit ResourceGraphService(std::shared_ptr<TokenCredential> credential,
                                  std::shared_ptr<Http::IHttpTransport> http = nullptr,
                                  QString resourceManager = QString::fromLatin1(AzureCloud::PublicResourceManager));

    QCoro::Task<std::vector<nlohmann::json>> QueryAsync(QString query, std::optional<QString> tenantId,
                                                        std::stop_token stop) override;

private:
    // Sends one page's request on the query's authenticated chain.
    static QCoro::Task<ResourceGraphResponse> GetPageAsync(std::shared_ptr<Http::IHttpTransport> http, QUrl address,
                                                           ResourceGraphRequest request, std::stop_token stop);

    std::shared_ptr<TokenCredential> m_credential;
    std::shared_ptr<Http::IHttpTransport> m_http;
    QString m_resourceManager;
};

} // namespace Tarnwick::Core
