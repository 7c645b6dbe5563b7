#include "AsyncGate.h"

#include "Tarnwick.Core/Errors.h"

#include <algorithm>

namespace Tarnwick::Core::Async {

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
    // The slot goes straight to the first waiter so a newcomer cannot overtake the queue.
    if (!state->queue.GrantFirst())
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
    if (state->available > 0 && state->queue.waiters.empty()) {
        --state->available;
        co_return Slot(state);
    }
    if (!co_await detail::QueuedAwaiter(state, &state->queue, stop))
        throw OperationCanceled();
    co_return Slot(state);
}

int AsyncGate::Available() const
{
    return m_state->available;
}

int AsyncGate::Waiting() const
{
    return static_cast<int>(m_state->queue.waiters.size());
}

} // namespace Tarnwick::Core::Async
