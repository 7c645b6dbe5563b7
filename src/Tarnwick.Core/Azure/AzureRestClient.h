#pragma once

#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Http/IHttpTransport.h"
#include "Tarnwick.Core/Identity/TokenCredential.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <stop_token>

namespace Tarnwick::Core {

// Azure answered a REST request with a failure status. The message names the status and the
// service's own code and message, so screens can show it as it is.
class AzureRestException : public Error
{
public:
    AzureRestException(int status, const QString &errorText);

    int Status() const { return m_status; }

private:
    int m_status;
};

// Sends one JSON request to an Azure REST address (Resource Manager, Log Analytics) with a token
// of the credential, and hands back the parsed answer.
class AzureRestClient
{
public:
    // Without an HTTP client of its own, the client sends on the process's shared one.
    explicit AzureRestClient(std::shared_ptr<TokenCredential> credential,
                             std::shared_ptr<Http::IHttpTransport> http = nullptr);

    // The parsed answer of a success status, or none for a blank body. A success body that is not
    // JSON fails with the JSON reader's error; a failure status with AzureRestException.
    QCoro::Task<std::optional<nlohmann::json>> SendAsync(QByteArray method, QString address, QString scope,
                                                         std::optional<QString> body, std::optional<QString> tenantId,
                                                         std::stop_token stop);

    // "code: message" of the standard Azure error body; the fallback (or "Unknown error") for
    // any other text, so that a body of the wrong shape never turns into a parser's message.
    static QString ReadError(const QByteArray &text, const std::optional<QString> &fallback);

private:
    std::shared_ptr<TokenCredential> m_credential;
    std::shared_ptr<Http::IHttpTransport> m_http;
};

namespace AzureJson {

// Parses a whole answer body; the JSON reader's own failure passes on.
nlohmann::json Parse(const QByteArray &body);

// True for an empty body or one of white space only.
bool IsBlank(const QByteArray &body);

// The standard Azure error body's "code: message", if the text has that shape.
std::optional<QString> ErrorText(const QByteArray &body);

} // namespace AzureJson

} // namespace Tarnwick::Core
