#include "TokenCache.h"

#include "Tarnwick.Core/Async/CompletionEvent.h"
#include "Tarnwick.Core/Async/Spawn.h"
#include "Tarnwick.Core/Errors.h"

#include <exception>
#include <optional>

namespace Tarnwick::Core {

using Key = std::pair<QStringList, QString>;

struct TokenCache::Flight
{
    std::stop_source stop;
    Async::CompletionEvent done;
    std::optional<AccessToken> token;
    std::exception_ptr failure;
    int waiting = 0;
};

struct TokenCache::State
{
    std::shared_ptr<TokenCredential> inner;
    Clock clock;
    std::map<Key, AccessToken> tokens;
    std::map<Key, std::shared_ptr<Flight>> flights;
};

namespace {

bool Fresh(const AccessToken &token, const QDateTime &now)
{
    const auto margin = std::chrono::duration_cast<std::chrono::seconds>(TokenCache::RefreshMargin).count();
    return token.ExpiresOn.isValid() && now < token.ExpiresOn.addSecs(-margin);
}

// Runs one fetch for every waiter of its key. Holds the state only weakly: a cache that is gone
// keeps nothing, but the waiters still get their answer.
QCoro::Task<void> RunFlight(std::weak_ptr<TokenCache::State> weakState, std::shared_ptr<TokenCredential> inner,
                            TokenRequestContext context, std::shared_ptr<TokenCache::Flight> flight)
{
    const Key key{context.Scopes, context.TenantId};
    try {
        flight->token = co_await inner->GetTokenAsync(context, flight->stop.get_token());
    } catch (...) {
        flight->failure = std::current_exception();
    }
    if (auto state = weakState.lock()) {
        auto it = state->flights.find(key);
        if (it != state->flights.end() && it->second == flight)
            state->flights.erase(it);
        if (flight->token) {
            state->tokens.insert_or_assign(key, *flight->token);
        }
    }
    flight->done.Set();
}

} // namespace

TokenCache::TokenCache(std::shared_ptr<TokenCredential> inner, Clock clock) : m_state(std::make_shared<State>())
{
    m_state->inner = std::move(inner);
    m_state->clock = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); });
}

TokenCache::~TokenCache() = default;

QCoro::Task<AccessToken> TokenCache::GetTokenAsync(TokenRequestContext context, std::stop_token stop)
{
    if (stop.stop_requested())
        throw OperationCanceled();
    auto state = m_state; // this cache may go while we wait; the state stays with us
    const Key key{context.Scopes, context.TenantId};

    if (auto it = state->tokens.find(key); it != state->tokens.end()) {
        if (!context.ForceRefresh && Fresh(it->second, state->clock()))
            co_return AccessToken(it->second); // a copy: QCoro moves from a returned lvalue
        state->tokens.erase(it);
    }

    std::shared_ptr<Flight> flight;
    if (auto it = state->flights.find(key); it != state->flights.end()) {
        flight = it->second;
    } else {
        flight = std::make_shared<Flight>();
        state->flights.emplace(key, flight);
        ++flight->waiting; // before the fetch starts: a fetch that fails at once still finds us
        Async::spawn(RunFlight(state, state->inner, context, flight), QStringLiteral("A token fetch"));
        --flight->waiting;
    }

    ++flight->waiting;
    try {
        co_await flight->done.WaitAsync(stop);
    } catch (const OperationCanceled &) {
        if (--flight->waiting == 0 && !flight->done.IsSet()) {
            // Nobody wants this token any more: stop the request (or the az process) behind it,
            // and let the next request start afresh.
            auto it = state->flights.find(key);
            if (it != state->flights.end() && it->second == flight)
                state->flights.erase(it);
            flight->stop.request_stop();
        }
        throw;
    }
    --flight->waiting;
    if (flight->failure)
        std::rethrow_exception(flight->failure);
    co_return AccessToken(*flight->token); // a copy: every waiter gets the token
}

int TokenCache::FetchesInFlight() const
{
    return static_cast<int>(m_state->flights.size());
}

} // namespace Tarnwick::Core
