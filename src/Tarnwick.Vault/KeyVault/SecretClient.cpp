#include "SecretClient.h"

#include "ChallengeAuthenticationPolicy.h"
#include "SecretJson.h"
#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Http/DiagnosticHttp.h"
#include "Tarnwick.Core/Http/HttpErrors.h"
#include "Tarnwick.Core/Text/JsonMembers.h"

#include <QSet>
#include <QUrlQuery>

namespace Tarnwick::Vault {

using Core::Http::HttpRequest;
using Core::Http::HttpResponse;
using Core::Http::IHttpTransport;

namespace {

QString Encoded(const QString &segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

void RequireName(const QString &name)
{
    if (name.trimmed().isEmpty())
        throw Core::Error(QStringLiteral("A secret name is required."));
}

} // namespace

QString KeyVaultRequestException::ShortText() const
{
    const QString message = Message();
    QStringList lines = message.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    if (!message.contains(QLatin1String("ForbiddenByFirewall"), Qt::CaseSensitive))
        return lines.first();
    const QLatin1String label("Client address:");
    for (const QString &line : lines) {
        if (line.startsWith(label, Qt::CaseSensitive)) {
            return QStringLiteral("The vault's firewall blocks your address ") + line.mid(label.size()).trimmed() +
                   QStringLiteral(". Add it under the vault's Networking, or use an allowed network.");
        }
    }
    return QStringLiteral("The vault's firewall blocks your network. Add your address under the vault's Networking, "
                          "or use an allowed network.");
}

// What every operation of one client shares. Operations hold it by shared_ptr, so a client
// dropped while a request is under way leaves the request something to finish with.
class SecretPipeline
{
public:
    SecretPipeline(const QUrl &vaultUri, std::shared_ptr<Core::TokenCredential> credential, SecretClientOptions options,
                   std::shared_ptr<AccessTokenCache> tokens)
        : m_options(std::move(options))
    {
        m_vault.setScheme(vaultUri.scheme());
        m_vault.setHost(vaultUri.host());
        m_vault.setPort(vaultUri.port());
        if (!m_options.delay)
            m_options.delay = Core::Async::RealDelay();
        if (!m_options.retry.wait)
            m_options.retry.wait = m_options.delay;
        if (!m_options.transport)
            m_options.transport = std::make_shared<Core::Http::HttpClient>(m_options.httpClientOptions);
        if (!m_options.challengeCache)
            m_options.challengeCache = ChallengeCache::Shared();

        // Every try is logged where it meets the wire.
        const auto logged = std::make_shared<Core::Http::LoggingTransport>(m_options.transport);
        m_authenticated = std::make_shared<Core::Http::RetryPolicy>(
            std::make_shared<ChallengeAuthenticationPolicy>(logged, std::move(credential), m_options.challengeCache,
                                                            !m_options.disableChallengeResourceVerification,
                                                            std::move(tokens)),
            m_options.retry);
        m_anonymous = std::make_shared<Core::Http::RetryPolicy>(logged, m_options.retry);
    }

    const SecretClientOptions &Options() const { return m_options; }

    // `path` is already percent-encoded.
    QUrl Address(const QString &path) const
    {
        QUrl address = m_vault;
        address.setPath(path, QUrl::StrictMode);
        address.setQuery(QStringLiteral("api-version=") + m_options.serviceVersion);
        return address;
    }

    static HttpRequest Request(const QByteArray &method, const QUrl &address)
    {
        HttpRequest request;
        request.method = method;
        request.url = address;
        request.SetHeader("Accept", "application/json");
        return request;
    }

    // The token only goes to the vault itself; a transport failure that outlived the retries
    // becomes a request failure with status 0.
    QCoro::Task<HttpResponse> SendAsync(HttpRequest request, std::stop_token stop) const
    {
        const auto chain = Core::Http::SameOrigin(request.url, m_vault) ? m_authenticated : m_anonymous;
        try {
            co_return co_await chain->SendAsync(std::move(request), stop);
        } catch (const Core::Http::HttpRequestException &e) {
            if (stop.stop_requested())
                throw Core::OperationCanceled();
            throw KeyVaultRequestException(0, QString(), QString(), e.Message());
        } catch (const Core::Http::HttpTimeoutException &e) {
            if (stop.stop_requested())
                throw Core::OperationCanceled();
            throw KeyVaultRequestException(0, QString(), QString(), e.Message());
        }
    }

    // The service's own text first, in full, so its first line reads well on a screen; then the
    // status and codes. Never the body itself.
    static KeyVaultRequestException Failure(const HttpResponse &response)
    {
        const auto error = SecretJson::Error(response.body);
        const QString status =
            QString::number(response.status) + QStringLiteral(" (") +
            QString::fromLatin1(response.reasonPhrase.isEmpty() ? Core::Http::ReasonPhrase(response.status)
                                                                : response.reasonPhrase) +
            QLatin1Char(')');
        QString message = error.Message.isEmpty()
                              ? QStringLiteral("Service request failed with status ") + status + QLatin1Char('.')
                              : error.Message;
        message += QStringLiteral("\nStatus: ") + status;
        if (!error.Code.isEmpty())
            message += QStringLiteral("\nErrorCode: ") + error.Code;
        if (!error.InnerCode.isEmpty())
            message += QStringLiteral("\nInnerErrorCode: ") + error.InnerCode;
        return KeyVaultRequestException(response.status, error.Code, error.InnerCode, message);
    }

    static void ThrowIfFailed(const HttpResponse &response)
    {
        if (!response.IsSuccess())
            throw Failure(response);
    }

    // Parses a successful answer; the caller cleanses the body when it may hold a value.
    static nlohmann::json Parse(const HttpResponse &response)
    {
        auto document = nlohmann::json::parse(response.body.begin(), response.body.end(), nullptr, false);
        if (document.is_discarded() || !document.is_object())
            throw KeyVaultRequestException(response.status, QString(), QString(),
                                           QStringLiteral("The vault's answer could not be read."));
        return document;
    }

private:
    SecretClientOptions m_options;
    QUrl m_vault;
    std::shared_ptr<IHttpTransport> m_authenticated;
    std::shared_ptr<IHttpTransport> m_anonymous;
};

namespace {

using Pipeline = std::shared_ptr<const SecretPipeline>;

// Every item of every page, following next links through empty pages until none is given. A
// link may only lead to the vault itself (another address would get the listing's next request,
// and its items would join the vault's), and a link seen before would page in a circle. Each
// page's items are read as the page arrives: a vault's last answer then costs no more than any
// other, where reading all its items at the end held the event loop for one long turn.
template<typename Item>
QCoro::Task<std::vector<Item>> ListAsync(Pipeline pipeline, QUrl first, Item (*read)(const nlohmann::json &),
                                         std::stop_token stop)
{
    std::vector<Item> items;
    QUrl link = first;
    QSet<QString> seen;
    while (link.isValid() && !link.isEmpty()) {
        if (!Core::Http::SameOrigin(link, first))
            throw KeyVaultRequestException(
                0, QString(), QString(),
                QStringLiteral("The vault's listing pointed to its next page at another address (%1), so the listing "
                               "was stopped.")
                    .arg(link.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                       QUrl::RemoveUserInfo)));
        if (seen.contains(link.toString(QUrl::FullyEncoded)))
            throw KeyVaultRequestException(
                0, QString(), QString(),
                QStringLiteral(
                    "The vault's listing pointed to a page it had already given, so the listing was stopped."));
        seen.insert(link.toString(QUrl::FullyEncoded));
        const HttpResponse response = co_await pipeline->SendAsync(SecretPipeline::Request("GET", link), stop);
        SecretPipeline::ThrowIfFailed(response);
        auto page = SecretPipeline::Parse(response);
        if (const auto value = page.find("value"); value != page.end() && value->is_array()) {
            for (const auto &item : *value)
                items.push_back(read(item));
        }
        const std::optional<QString> next = Core::Text::MemberText(page, "nextLink");
        if (!next || next->isEmpty())
            break;
        link = link.resolved(QUrl(*next));
    }
    co_return items;
}

// Polls `address` until it answers (403 counts: the object is there, we only may not read it),
// the poll is refused, or the bound passes. A failure while polling ends the wait quietly: the
// operation itself was accepted. Answers whether completion was seen.
QCoro::Task<bool> WaitUntilThereAsync(Pipeline pipeline, QUrl address, QString what, std::stop_token stop)
{
    const auto &options = pipeline->Options();
    const auto interval = options.pollInterval;
    const auto bound = options.maxWait;
    const auto delay = options.delay;
    std::chrono::milliseconds waited{0};
    for (;;) {
        HttpResponse response;
        try {
            response = co_await pipeline->SendAsync(SecretPipeline::Request("GET", address), stop);
        } catch (const KeyVaultRequestException &e) {
            Core::DiagnosticLog::Error(QStringLiteral("Azure"), what + QStringLiteral(": stopped waiting"), e);
            co_return false;
        }
        const int status = response.status;
        // The answer may carry the value: wipe it unread.
        SecretJson::Cleanse(response.body);
        if (response.IsSuccess() || status == 403)
            co_return true;
        if (status != 404) {
            Core::DiagnosticLog::Write(QStringLiteral("Azure"), what +
                                                                    QStringLiteral(": stopped waiting after status ") +
                                                                    QString::number(status));
            co_return false;
        }
        if (waited + interval > bound) {
            Core::DiagnosticLog::Write(QStringLiteral("Azure"), what + QStringLiteral(": not complete after ") +
                                                                    QString::number(waited.count() / 1000) +
                                                                    QStringLiteral(" s"));
            co_return false;
        }
        co_await delay(interval, stop);
        waited += interval;
    }
}

} // namespace

SecretClient::SecretClient(const QUrl &vaultUri, std::shared_ptr<Core::TokenCredential> credential,
                           SecretClientOptions options, std::shared_ptr<AccessTokenCache> tokens)
    : m_vaultUri(vaultUri), m_pipeline(std::make_shared<SecretPipeline>(vaultUri, std::move(credential),
                                                                        std::move(options), std::move(tokens)))
{
}

SecretClient::~SecretClient() = default;

QCoro::Task<std::vector<SecretProperties>> SecretClient::GetPropertiesOfSecretsAsync(std::stop_token stop)
{
    const Pipeline pipeline = m_pipeline;
    const QUrl first = pipeline->Address(QStringLiteral("/secrets"));
    co_return co_await ListAsync<SecretProperties>(pipeline, first, &SecretJson::Properties, stop);
}

QCoro::Task<std::vector<SecretProperties>> SecretClient::GetPropertiesOfSecretVersionsAsync(QString name,
                                                                                            std::stop_token stop)
{
    RequireName(name);
    const Pipeline pipeline = m_pipeline;
    const QUrl first = pipeline->Address(QStringLiteral("/secrets/") + Encoded(name) + QStringLiteral("/versions"));
    co_return co_await ListAsync<SecretProperties>(pipeline, first, &SecretJson::Properties, stop);
}

QCoro::Task<KeyVaultSecret> SecretClient::GetSecretAsync(QString name, QString version, std::stop_token stop)
{
    RequireName(name);
    const Pipeline pipeline = m_pipeline;
    QString path = QStringLiteral("/secrets/") + Encoded(name);
    if (!version.trimmed().isEmpty())
        path += QLatin1Char('/') + Encoded(version.trimmed());
    HttpResponse response = co_await pipeline->SendAsync(SecretPipeline::Request("GET", pipeline->Address(path)), stop);
    SecretPipeline::ThrowIfFailed(response);
    auto document = SecretPipeline::Parse(response);
    SecretJson::Cleanse(response.body);
    co_return SecretJson::Secret(document);
}

QCoro::Task<KeyVaultSecret> SecretClient::SetSecretAsync(QString name, QString value,
                                                         std::optional<QString> contentType, std::stop_token stop)
{
    RequireName(name);
    const Pipeline pipeline = m_pipeline;
    HttpRequest request =
        SecretPipeline::Request("PUT", pipeline->Address(QStringLiteral("/secrets/") + Encoded(name)));
    request.SetHeader("Content-Type", "application/json");
    request.body = SecretJson::SetBody(value, contentType);
    HttpResponse response;
    try {
        response = co_await pipeline->SendAsync(request, stop);
    } catch (...) {
        SecretJson::Cleanse(request.body);
        throw;
    }
    SecretJson::Cleanse(request.body);
    SecretPipeline::ThrowIfFailed(response);
    auto document = SecretPipeline::Parse(response);
    SecretJson::Cleanse(response.body);
    co_return SecretJson::Secret(document);
}

QCoro::Task<DeletedSecret> SecretClient::DeleteSecretAndWaitAsync(QString name, std::stop_token stop)
{
    RequireName(name);
    const Pipeline pipeline = m_pipeline;
    const HttpResponse response = co_await pipeline->SendAsync(
        SecretPipeline::Request("DELETE", pipeline->Address(QStringLiteral("/secrets/") + Encoded(name))), stop);
    SecretPipeline::ThrowIfFailed(response);
    DeletedSecret deleted = SecretJson::Deleted(SecretPipeline::Parse(response));
    // Without a recovery id the vault keeps no deleted secret to wait for.
    if (!deleted.RecoveryId.isEmpty()) {
        co_await WaitUntilThereAsync(pipeline, pipeline->Address(QStringLiteral("/deletedsecrets/") + Encoded(name)),
                                     QStringLiteral("Delete of ") + name, stop);
    }
    co_return deleted;
}

QCoro::Task<std::vector<DeletedSecret>> SecretClient::GetDeletedSecretsAsync(std::stop_token stop)
{
    const Pipeline pipeline = m_pipeline;
    const QUrl first = pipeline->Address(QStringLiteral("/deletedsecrets"));
    co_return co_await ListAsync<DeletedSecret>(pipeline, first, &SecretJson::Deleted, stop);
}

QCoro::Task<SecretProperties> SecretClient::RecoverDeletedSecretAndWaitAsync(QString name, std::stop_token stop)
{
    RequireName(name);
    const Pipeline pipeline = m_pipeline;
    HttpResponse response = co_await pipeline->SendAsync(
        SecretPipeline::Request(
            "POST", pipeline->Address(QStringLiteral("/deletedsecrets/") + Encoded(name) + QStringLiteral("/recover"))),
        stop);
    SecretPipeline::ThrowIfFailed(response);
    auto document = SecretPipeline::Parse(response);
    SecretJson::Cleanse(response.body);
    SecretProperties recovered = SecretJson::Secret(document).Properties;
    co_await WaitUntilThereAsync(pipeline, pipeline->Address(QStringLiteral("/secrets/") + Encoded(name)),
                                 QStringLiteral("Recovery of ") + name, stop);
    co_return recovered;
}

SecretClientFactory MakeSecretClientFactory(std::shared_ptr<Core::TokenCredential> credential,
                                            SecretClientOptions options)
{
    if (!options.transport)
        options.transport = std::make_shared<Core::Http::HttpClient>(options.httpClientOptions);
    if (!options.challengeCache)
        options.challengeCache = ChallengeCache::Shared();
    auto tokens = std::make_shared<AccessTokenCache>();
    return [credential = std::move(credential), options = std::move(options), tokens](const QUrl &vaultUri) {
        return std::make_unique<SecretClient>(vaultUri, credential, options, tokens);
    };
}

} // namespace Tarnwick::Vault
