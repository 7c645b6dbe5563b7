#pragma once

#include "Tarnwick.Core/Http/IHttpTransport.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <stop_token>
#include <utility>
#include <vector>

namespace Tarnwick::Core::Identity {

// What the token endpoint of the Microsoft identity platform answered to a grant.
struct TokenAnswer
{
    QString AccessToken;
    QDateTime ExpiresOn; // UTC
    QString RefreshToken;
    QString IdToken;
    QString ClientInfo;
};

// Who the answer's id token and client_info say signed in.
struct SignedInUser
{
    QString Username;
    QString HomeAccountId; // "<uid>.<utid>"
    QString TenantId;
};

using FormFields = std::vector<std::pair<QString, QString>>;

class TokenEndpoint
{
public:
    // "<authority host>/<tenant>/oauth2/v2.0/<what>"
    static QUrl Address(const QUrl &authorityHost, const QString &tenant, const QString &what);

    // POSTs the grant as a form and reads the answer. A refusal that only a new interactive
    // sign-in can mend (invalid_grant, interaction_required and their kind) becomes
    // AuthenticationRequiredException when `silent`, AuthenticationFailedException otherwise;
    // any other refusal or unreadable answer is AuthenticationFailedException. Transport failures
    // and the caller's cancellation pass unchanged.
    static QCoro::Task<TokenAnswer> RedeemAsync(std::shared_ptr<Http::IHttpTransport> transport, QUrl address,
                                                FormFields form, bool silent, std::function<QDateTime()> clock,
                                                std::stop_token stop);

    // application/x-www-form-urlencoded
    static QByteArray Encode(const FormFields &form);

    // Reads the id token's claims (not its signature: it came straight from the token endpoint
    // over verified TLS) and client_info. Fails with AuthenticationFailedException when the
    // answer does not say who signed in, or the id token was made for another client.
    static SignedInUser ReadUser(const TokenAnswer &answer, const QString &clientId);

    // A tenant id or domain name safe to put in an address path or an argument list.
    static bool IsValidTenant(const QString &tenant);
};

} // namespace Tarnwick::Core::Identity
