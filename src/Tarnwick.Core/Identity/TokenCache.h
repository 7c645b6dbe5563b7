#pragma once

#include "TokenCredential.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace Tarnwick::Core {

// Sits in front of a credential: keeps each token in memory per (scopes, tenant) and hands it
// out until five minutes before it expires, and lets concurrent requests for the same key share
// one fetch, so that two hundred vault reads start one sign-in request (or one az process), not
// two hundred. Lives on the UI thread.
//
// A request marked ForceRefresh skips the kept token (and drops it) but may join a fetch already
// under way, which gives a new token anyway.
//
// A shared fetch runs under its own cancellation: a waiter that gives up leaves alone, and the
// fetch is cancelled only once every waiter has gone. A failed fetch is not remembered.
class TokenCache final : public TokenCredential
{
public:
    using Clock = std::function<QDateTime()>; // UTC

    static constexpr std::chrono::minutes RefreshMargin{5};

    explicit TokenCache(std::shared_ptr<TokenCredential> inner, Clock clock = {});
    ~TokenCache() override;

    QCoro::Task<AccessToken> GetTokenAsync(TokenRequestContext context, std::stop_token stop) override;

    // Fetches under way (for tests).
    int FetchesInFlight() const;

    struct Flight;
    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace Tarnwick::Core
