#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <stop_token>

namespace Tarnwick::Core {

// What a token is asked for: its scopes and, where the caller wants one, a tenant (empty: the
// home tenant).
struct TokenRequestContext
{
    QStringList Scopes;
    QString TenantId;
    // The service refused the token it was last given while it was still in date: a token kept
    // in memory must not be handed out again. Not part of what the token is for.
    bool ForceRefresh = false;

    bool operator==(const TokenRequestContext &other) const
    {
        return Scopes == other.Scopes && TenantId == other.TenantId;
    }
};

struct AccessToken
{
    QString Token;
    QDateTime ExpiresOn; // UTC
};

// Hands out access tokens. Fails with a sentence the user can act on, or OperationCanceled.
class TokenCredential
{
public:
    virtual ~TokenCredential() = default;
    virtual QCoro::Task<AccessToken> GetTokenAsync(TokenRequestContext context, std::stop_token stop) = 0;
};

} // namespace Tarnwick::Core
