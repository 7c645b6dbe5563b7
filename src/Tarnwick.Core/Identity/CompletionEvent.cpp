#include "CompletionEvent.h"

#include "Tarnwick.Core/Async/EventLoop.h"
#include "Tarnwick.Core/Errors.h"

#include <algorithm>
#include <functional>

namespace Tarnwick::Core::Identity {

namespace {

class EventAwaiter
{
public:
    EventAwaiter(std::shared_ptr<CompletionEvent::State> state, std::stop_token stop)
        : m_state(std::move(state)), m_stop(std::move(stop)), m_waiter(std::make_shared<CompletionEvent::Waiter>())
    {
    }

    bool await_ready() const noexcept { return m_state->set; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_waiter->handle = handle;
        m_state->waiters.push_back(m_waiter);
        std::weak_ptr<CompletionEvent::State> weakState = m_state;
        auto waiter = m_waiter;
        // Registered after the waiter is queued: a token that is already stopped runs this at
        // once, which then resumes through the event loop like any other cancellation.
        m_callback = std::make_unique<std::stop_callback<std::function<void()>>>(m_stop, [weakState, waiter] {
            if (waiter->done)
                return;
            waiter->done = true;
            if (auto state = weakState.lock()) {
                auto &list = state->waiters;
                list.erase(std::remove(list.begin(), list.end(), waiter), list.end());
            }
            Async::PostResume(waiter->handle);
        });
    }

    bool await_resume()
    {
        m_callback.reset();
        return m_state->set && (m_waiter->completed || !m_waiter->handle);
    }

private:
    std::shared_ptr<CompletionEvent::State> m_state;
    std::stop_token m_stop;
    std::shared_ptr<CompletionEvent::Waiter> m_waiter;
    std::unique_ptr<std::stop_callback<std::function<void()>>> m_callback;
};

} // namespace

CompletionEvent::CompletionEvent() : m_state(std::make_shared<State>()) {}

void CompletionEvent::Set()
{
    if (m_state->set)
        return;
    m_state->set = true;
    auto waiters = std::move(m_state->waiters);
    m_state->waiters.clear();
    for (auto &waiter : waiters) {
        if (waiter->done)
            continue;
        waiter->done = true;
        waiter->completed = true;
        Async::PostResume(waiter->handle);
    }
}

bool CompletionEvent::IsSet() const
{
    return m_state->set;
}

QCoro::Task<void> CompletionEvent::WaitAsync(std::stop_token stop)
{
    if (stop.stop_requested())
        throw OperationCanceled();
    auto state = m_state;
    if (state->set)
        co_return;
    if (!co_await EventAwaiter(state, stop))
        throw OperationCanceled();
}

} // namespace Tarnwick::Core::Identity
