#include "WaiterQueue.h"

#include "EventLoop.h"

#include <algorithm>

namespace Tarnwick::Core::Async::detail {

namespace {

void Grant(QueuedWaiter &waiter)
{
    waiter.done = true;
    waiter.granted = true;
    PostResume(waiter.handle);
}

} // namespace

bool WaiterQueue::GrantFirst()
{
    while (!waiters.empty()) {
        auto next = std::move(waiters.front());
        waiters.pop_front();
        if (next->done)
            continue;
        Grant(*next);
        return true;
    }
    return false;
}

void WaiterQueue::GrantAll()
{
    auto all = std::move(waiters);
    waiters.clear();
    for (auto &waiter : all) {
        if (!waiter->done)
            Grant(*waiter);
    }
}

QueuedAwaiter::QueuedAwaiter(std::shared_ptr<void> owner, WaiterQueue *queue, std::stop_token stop)
    : m_owner(std::move(owner)), m_queue(queue), m_stop(std::move(stop)), m_waiter(std::make_shared<QueuedWaiter>())
{
}

void QueuedAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    m_waiter->handle = handle;
    m_queue->waiters.push_back(m_waiter);
    // Registered after the waiter is queued: a token that is already stopped runs this at once,
    // which then resumes through the event loop like any other cancellation.
    m_callback = std::make_unique<std::stop_callback<Cancel>>(m_stop, Cancel{m_owner, m_queue, m_waiter});
}

void QueuedAwaiter::Cancel::operator()() const
{
    if (waiter->done)
        return;
    waiter->done = true;
    if (auto alive = owner.lock()) {
        auto &list = queue->waiters;
        list.erase(std::remove(list.begin(), list.end(), waiter), list.end());
    }
    PostResume(waiter->handle);
}

bool QueuedAwaiter::await_resume()
{
    m_callback.reset();
    return m_waiter->granted;
}

} // namespace Tarnwick::Core::Async::detail
