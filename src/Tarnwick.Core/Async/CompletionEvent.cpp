#include "CompletionEvent.h"

#include "WaiterQueue.h"
#include "Tarnwick.Core/Errors.h"

namespace Tarnwick::Core::Async {

struct CompletionEvent::State
{
    bool set = false;
    detail::WaiterQueue queue;
};

CompletionEvent::CompletionEvent() : m_state(std::make_shared<State>())
{
}

void CompletionEvent::Set()
{
    if (m_state->set)
        return;
    m_state->set = true;
    m_state->queue.GrantAll();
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
    if (!co_await detail::QueuedAwaiter(state, &state->queue, stop))
        throw OperationCanceled();
}

} // namespace Tarnwick::Core::Async
