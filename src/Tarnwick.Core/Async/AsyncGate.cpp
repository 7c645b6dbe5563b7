#include "AsyncGate.h"

#include "EventLoop.h"
#include "Tarnwick.Core/Errors.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace Tarnwick::Core::Async {

namespace {

class GateAwaiter
{
public:
    GateAwaiter(std::shared_ptr<detail::GateState> state, std::stop_token stop)
        : m_state(std::move(state)), m_stop(std::move(stop)), m_waiter(std::make_shared<detail::GateWaiter>())
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_waiter->handle = handle;
        m_state->queue.push_back(m_waiter);
        std::weak_ptr<detail::GateState> weakState = m_state;
        auto waiter = m_waiter;
        m_callback = std::make_unique<std::stop_callback<std::function<void()>>>(m_stop, [weakState, waiter] {
            if (waiter->done)
                return;
            waiter->done = true;
            if (auto state = weakState.lock()) {
                auto &q = state->queue;
                q.erase(std::remove(q.begin(), q.end(), waiter), q.end());
            }
            PostResume(waiter->handle);
        });
    }

    bool await_resume()
    {
        m_callback.reset();
        return m_waiter->granted;
    }

private:
    std::shared_ptr<detail::GateState> m_state;
    std::stop_token m_stop;
    std::shared_ptr<detail::GateWaiter> m_waiter;
    std::unique_ptr<std::stop_callback<std::function<void()>>> m_callback;
};

} // namespace

AsyncGate::Slot &AsyncGate::Slot::operator=(Slot &&other) noexcept
{
    if (this != &other) {
        Release();
        m_state = std::move(other.m_state);
    }
    return *this;
}

void AsyncGate::Slot::Release()
{
    auto state = std::move(m_state);
    m_state.reset();
    if (!state)
        return;
    // Hand the slot straight to the first waiter so a newcomer cannot overtake the queue.
    while (!state->queue.empty()) {
        auto next = state->queue.front();
        state->queue.pop_front();
        if (next->done)
            continue;
        next->done = true;
        next->granted = true;
        PostResume(next->handle);
        return;
    }
    ++state->available;
}

AsyncGate::AsyncGate(int count) : m_state(std::make_shared<detail::GateState>())
{
    m_state->available = std::max(count, 1);
}

QCoro::Task<AsyncGate::Slot> AsyncGate::WaitAsync(std::stop_token stop)
{
    if (stop.stop_requested())
        throw OperationCanceled();
    auto state = m_state;
    if (state->available > 0 && state->queue.empty()) {
        --state->available;
        co_return Slot(state);
    }
    const bool granted = co_await GateAwaiter(state, stop);
    if (!granted)
        throw OperationCanceled();
    co_return Slot(state);
}

int AsyncGate::Available() const
{
    return m_state->available;
}

int AsyncGate::Waiting() const
{
    return static_cast<int>(m_state->queue.size());
}

} // namespace Tarnwick::Core::Async
