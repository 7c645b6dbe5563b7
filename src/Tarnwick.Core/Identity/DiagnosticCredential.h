#pragma once

#include "TokenCredential.h"

#include <memory>

namespace Tarnwick::Core {

// Wraps the credential that every Azure service gets, writing one "Token" line for each token it
// hands out (scopes, tenant, label, time taken, expiry) and one for each failure: never the token.
class DiagnosticCredential final : public TokenCredential
{
public:
    DiagnosticCredential(std::shared_ptr<TokenCredential> inner, QString label);

    QCoro::Task<AccessToken> GetTokenAsync(TokenRequestContext context, std::stop_token stop) override;

    // "<scopes joined by one blank> in the home tenant" or "... in tenant <id>".
    static QString Describe(const TokenRequestContext &context);

    const QString &Label() const { return m_label; }
    const std::shared_ptr<TokenCredential> &Inner() const { return m_inner; }

private:
    std::shared_ptr<TokenCredential> m_inner;
    QString m_label;
};

} // namespace Tarnwick::Core
