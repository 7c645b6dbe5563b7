#pragma once

#include "TokenCredential.h"

#include <QString>

#include <chrono>

namespace Tarnwick::Core {

struct AzureCliCredentialOptions
{
    // How long one az run may take before it is stopped.
    std::chrono::milliseconds ProcessTimeout = std::chrono::seconds(60);
    // Looked up on PATH when it has no folder.
    QString Program = QStringLiteral("az");
};

// Tokens from the sign-in the user holds in the Azure command-line tool: runs
// "az account get-access-token" with an argument list (never through a shell) for each request,
// passing the request's tenant. Has no tenant of its own.
class AzureCliCredential final : public TokenCredential
{
public:
    explicit AzureCliCredential(AzureCliCredentialOptions options = {});

    QCoro::Task<AccessToken> GetTokenAsync(TokenRequestContext context, std::stop_token stop) override;

    // The resource of a scope ("<resource>/.default"), or none when the scope holds anything
    // but the characters an Azure scope is made of. A scope may come from a server's challenge.
    static std::optional<QString> ResourceOf(const QString &scope);

    // Reads az's answer: "accessToken" and "expires_on" (seconds since 1970, UTC), falling back to
    // "expiresOn" (local time). Fails with AuthenticationFailedException when it cannot.
    static AccessToken ParseAnswer(const QByteArray &json);

private:
    AzureCliCredentialOptions m_options;
};

} // namespace Tarnwick::Core
