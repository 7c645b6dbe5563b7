#include "AzureRestClient.h"

#include "Tarnwick.Core/Http/BearerTokenPolicy.h"
#include "Tarnwick.Core/Http/DiagnosticHttp.h"
#include "Tarnwick.Core/Http/HttpClient.h"
#include "Tarnwick.Core/Text/JsonMembers.h"

#include <QUrl>

namespace Tarnwick::Core {

AzureRestException::AzureRestException(int status, const QString &errorText)
    : Error(QStringLiteral("Azure request failed (") + QString::number(status) + QStringLiteral("): ") + errorText),
      m_status(status)
{
}

namespace AzureJson {

nlohmann::json Parse(const QByteArray &body)
{
    return nlohmann::json::parse(body.cbegin(), body.cend());
}

bool IsBlank(const QByteArray &body)
{
    return body.trimmed().isEmpty();
}

std::optional<QString> ErrorText(const QByteArray &body)
{
    // Never throws: a proxy's HTML page or a truncated body must still give the caller the
    // status, not a parser's complaint.
    const nlohmann::json root = nlohmann::json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;
    const auto error = root.find("error");
    if (error == root.end() || !error->is_object())
        return std::nullopt;
    const QString code = Text::MemberTextOrEmpty(*error, "code");
    const QString message = Text::MemberTextOrEmpty(*error, "message");
    if (code.isEmpty() && message.isEmpty())
        return std::nullopt;
    if (code.isEmpty())
        return message;
    if (message.isEmpty())
        return code;
    return code + QStringLiteral(": ") + message;
}

} // namespace AzureJson

AzureRestClient::AzureRestClient(std::shared_ptr<TokenCredential> credential,
                                 std::shared_ptr<Http::IHttpTransport> http)
    : m_credential(std::move(credential)), m_http(http ? std::move(http) : Http::SharedHttpClient())
{
}

QString AzureRestClient::ReadError(const QByteArray &text, const std::optional<QString> &fallback)
{
    if (auto error = AzureJson::ErrorText(text))
        return *error;
    return fallback && !fallback->isEmpty() ? *fallback : QStringLiteral("Unknown error");
}

QCoro::Task<std::optional<nlohmann::json>> AzureRestClient::SendAsync(QByteArray method, QString address, QString scope,
                                                                      std::optional<QString> body,
                                                                      std::optional<QString> tenantId,
                                                                      std::stop_token stop)
{
    // Built outside the co_await: g++ 12 miscompiles an initializer list inside one.
    TokenRequestContext context;
    context.Scopes.append(scope);
    context.TenantId = tenantId.value_or(QString());
    // The chain is owned by this frame: the client may be dropped while this runs.
    const auto chain = std::make_shared<Http::BearerTokenPolicy>(std::make_shared<Http::LoggingTransport>(m_http),
                                                                 m_credential, std::move(context));

    Http::HttpRequest request;
    request.method = std::move(method);
    request.url = QUrl(address);
    if (body) {
        request.body = body->toUtf8();
        request.SetHeader("Content-Type", "application/json; charset=utf-8");
    }

    const Http::HttpResponse response = co_await chain->SendAsync(std::move(request), stop);
    if (response.IsSuccess()) {
        if (AzureJson::IsBlank(response.body))
            co_return std::nullopt;
        co_return AzureJson::Parse(response.body);
    }
    throw AzureRestException(response.status, ReadError(response.body, QString::fromLatin1(response.reasonPhrase)));
}

} // namespace Tarnwick::Core
