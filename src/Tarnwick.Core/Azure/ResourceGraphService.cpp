#include "ResourceGraphService.h"

#include "AzureRestClient.h"
#include "Tarnwick.Core/Http/BearerTokenPolicy.h"
#include "Tarnwick.Core/Http/DiagnosticHttp.h"
#include "Tarnwick.Core/Http/HttpClient.h"
#include "Tarnwick.Core/Text/JsonMembers.h"

#include <QUrl>

#include <set>

namespace Tarnwick::Core {

ResourceGraphException::ResourceGraphException(int status, const QString &errorText)
    : Http::HttpRequestException(QStringLiteral("Resource Graph query failed (") + QString::number(status) +
                                 QStringLiteral("): ") + errorText),
      m_status(status)
{
}

QByteArray ResourceGraphRequest::ToJson() const
{
    nlohmann::ordered_json options = nlohmann::ordered_json::object();
    if (Options.SkipToken)
        options["$skipToken"] = Options.SkipToken->toStdString();
    options["$top"] = Options.Top;
    options["resultFormat"] = Options.ResultFormat.toStdString();
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["query"] = Query.toStdString();
    body["options"] = std::move(options);
    return QByteArray::fromStdString(body.dump());
}

ResourceGraphResponse ResourceGraphResponse::FromJson(const QByteArray &body)
{
    nlohmann::json root = AzureJson::Parse(body);
    if (root.is_null())
        throw Error(QStringLiteral("Resource Graph returned an empty response."));
    const auto unreadable = [] {
        return Error(QStringLiteral("Resource Graph returned an answer that could not be read."));
    };
    if (!root.is_object())
        throw unreadable();

    ResourceGraphResponse page;
    if (const auto data = root.find("data"); data != root.end() && !data->is_null()) {
        if (!data->is_array())
            throw unreadable();
        page.Data.reserve(data->size());
        for (auto &row : *data)
            page.Data.push_back(std::move(row));
    }
    page.SkipToken = Text::StrictMemberText(root, "$skipToken", unreadable);
    return page;
}

ResourceGraphService::ResourceGraphService(std::shared_ptr<TokenCredential> credential,
                                           std::shared_ptr<Http::IHttpTransport> http, QString resourceManager)
    : m_credential(std::move(credential)), m_http(http ? std::move(http) : Http::SharedHttpClient()),
      m_resourceManager(AzureCloud::Trimmed(resourceManager))
{
}

QCoro::Task<std::vector<nlohmann::json>>
ResourceGraphService::QueryAsync(QString query, std::optional<QString> tenantId, std::stop_token stop)
{
    const QString resourceManager = m_resourceManager;
    const QUrl address(resourceManager +
                       QStringLiteral("/providers/Microsoft.ResourceGraph/resources?api-version=2022-10-01"));

    // One token serves every page of the query.
    // Built outside the co_await: g++ 12 miscompiles an initializer list inside one.
    TokenRequestContext context;
    context.Scopes.append(AzureCloud::ScopeOf(resourceManager));
    context.TenantId = tenantId.value_or(QString());
    // The chain is owned by this frame: the service may be dropped while this runs.
    const std::shared_ptr<Http::IHttpTransport> chain = std::make_shared<Http::BearerTokenPolicy>(
        std::make_shared<Http::LoggingTransport>(m_http), m_credential, std::move(context));

    std::vector<nlohmann::json> rows;
    ResourceGraphRequest request;
    request.Query = std::move(query);
    std::set<QString> tokensSeen;
    for (;;) {
        ResourceGraphResponse page = co_await GetPageAsync(chain, address, request, stop);
        rows.insert(rows.end(), std::make_move_iterator(page.Data.begin()), std::make_move_iterator(page.Data.end()));
        if (!page.SkipToken || page.SkipToken->isEmpty())
            co_return rows;
        // A token handed out twice would page in a circle for ever.
        if (!tokensSeen.insert(*page.SkipToken).second)
            throw Error(QStringLiteral("Resource Graph sent the same page token twice, so the query was stopped."));
        request.Options.SkipToken = std::move(page.SkipToken);
    }
}

QCoro::Task<ResourceGraphResponse> ResourceGraphService::GetPageAsync(std::shared_ptr<Http::IHttpTransport> http,
                                                                      QUrl address, ResourceGraphRequest request,
                                                                      std::stop_token stop)
{
    Http::HttpRequest message;
    message.method = "POST";
    message.url = std::move(address);
    message.body = request.ToJson();
    message.SetHeader("Content-Type", "application/json; charset=utf-8");

    const Http::HttpResponse response = co_await http->SendAsync(std::move(message), stop);
    if (response.IsSuccess())
        co_return ResourceGraphResponse::FromJson(response.body);
    throw ResourceGraphException(response.status,
                                 AzureRestClient::ReadError(response.body, QString::fromLatin1(response.reasonPhrase)));
}

} // namespace Tarnwick::Core
