#pragma once

// moc cannot parse the standard coroutine header; it needs nothing from it.
#ifndef Q_MOC_RUN
#include <coroutine>
#endif
#include <deque>
#include <functional>
#include <memory>
#include <stop_token>

namespace Tarnwick::Core::Async::detail {

// One coroutine waiting in a queue. `done` once it was granted or cancelled, whichever came first.
struct QueuedWaiter
{
    std::coroutine_handle<> handle;
    bool done = false;
    bool granted = false;
};

struct WaiterQueue
{
    std::deque<std::shared_ptr<QueuedWaiter>> waiters;

    // Hands the first waiter still waiting its turn; false when nobody waits.
    bool GrantFirst();
    // Hands every waiter its turn.
    void GrantAll();
};

// Queues the awaiting coroutine on `queue` (owned by `owner`, which the awaiter keeps alive only
// weakly). The token's cancellation takes the waiter out of the queue. Either way the coroutine
// resumes through the event loop; co_await answers whether the waiter was granted.
class QueuedAwaiter
{
public:
    QueuedAwaiter(std::shared_ptr<void> owner, WaiterQueue *queue, std::stop_token stop);

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    bool await_resume();

private:
    std::weak_ptr<void> m_owner;
    WaiterQueue *m_queue;
    std::stop_token m_stop;
    std::shared_ptr<QueuedWaiter> m_waiter;
    std::unique_ptr<std::stop_callback<std::function<void()>>> m_callback;
};

} // namespace Tarnwick::Core::Async::detail
