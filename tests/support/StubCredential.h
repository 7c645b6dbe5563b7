#pragma once

#include "Tarnwick.Core/Identity/TokenCredential.h"

#include <vector>

namespace Tarnwick::Testing {

// A credential stand-in: answers a fixed token per request (scope and tenant in its text, so
// fakes can check which one they got) and records what was asked.
class StubCredential final : public Core::TokenCredential
{
public:
    QCoro::Task<Core::AccessToken> GetTokenAsync(Core::TokenRequestContext context, std::stop_token stop) override;

    std::vector<Core::TokenRequestContext> requests;
    QString prefix = QStringLiteral("stub-token");
};

} // namespace Tarnwick::Testing
