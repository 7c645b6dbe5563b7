#include "AzureRestClient.h"

#include "Tarnwick.Core/Http/DiagnosticHttp.h"
#include "Tarnwick.Core/Http/HttpClient.h"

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
    auto text = [&](const char *name) -> QString {
        const auto it = error->find(name);
        return it != error->end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    const QString code = text("code");
    const QString message = text("message");
    if (code.isEmpty() && message.isEmpty())
        return std::nullopt;
    if (code.isEmpty())
        return message;
    if (message.isEmpty())
        return code;
    return code + QStringLiteral(": ") + message;
}

} // namespace AzureJson

AzureRestClient::AzureRestClient(std::shared_ptr<TokenCredential> credential, std::shared_ptr<Http::IHttpTransport> http)
    : m_credential(std::move(credential)), m_http(http ? std::move(http) : SharedHttpClient())
{
}

std::shared_ptr<Http::IHttpTransport> AzureRestClient::SharedHttpClient()
{
    // Deliberately leaked: the network manager must not be torn down after the application object.
    static auto *const client = new std::shared_ptr<Http::IHttpTransport>(std::make_shared<Http::HttpClient>());
    return *client;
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
    // The client may be dropped while this runs; the frame keeps what it needs.
    const auto credential = m_credential;
    const auto http = m_http;

    // Refused before a token is even asked for.
    const QUrl url(address);
    if (!Http::IsSecureAddress(url))
        throw Error(Http::InsecureAddressMessage(url));

    // Built outside the co_await: g++ 12 miscompiles an initializer list inside one.
    TokenRequestContext context;
    context.Scopes.append(scope);
    context.TenantId = tenantId.value_or(QString());
    const AccessToken token = co_await credential->GetTokenAsync(std::move(context), stop);

    Http::HttpRequest request;
    request.method = std::move(method);
    request.url = url;
    request.SetHeader("Authorization", "Bearer " + token.Token.toUtf8());
    if (body) {
        request.body = body->toUtf8();
        request.SetHeader("Content-Type", "application/json; charset=utf-8");
    }

    const Http::HttpResponse response = co_await Http::DiagnosticHttp::SendAsync(*http, std::move(request), stop);
    if (response.IsSuccess()) {
        if (AzureJson::IsBlank(response.body))
            co_return std::nullopt;
        co_return AzureJson::Parse(response.body);
    }
    throw AzureRestException(response.status, ReadError(response.body, QString::fromLatin1(response.reasonPhrase)));
}

} // namespace Tarnwick::Core
