#pragma once

#include "WaiterQueue.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <stop_token>

namespace Tarnwick::Core::Async {

namespace detail {
struct GateState
{
    int available = 0;
    WaiterQueue queue;
};
} // namespace detail

// A counting semaphore for coroutines on the UI thread. Waiters are served first in, first out
// and always resume through the event loop, never inside the call that freed the slot. A waiter
// whose token is cancelled leaves the queue with OperationCanceled.
class AsyncGate
{
public:
    // Holds one slot until it is destroyed or released; movable, so the slot is released on
    // every path out of the scope that holds it.
    class Slot
    {
    public:
        Slot() = default;
        explicit Slot(std::shared_ptr<detail::GateState> state) : m_state(std::move(state)) {}
        Slot(Slot &&other) noexcept : m_state(std::move(other.m_state)) {}
        Slot &operator=(Slot &&other) noexcept;
        Slot(const Slot &) = delete;
        Slot &operator=(const Slot &) = delete;
        ~Slot() { Release(); }

        void Release();
        bool Holds() const { return m_state != nullptr; }

    private:
        std::shared_ptr<detail::GateState> m_state;
    };

    explicit AsyncGate(int count);
    AsyncGate(const AsyncGate &) = delete;
    AsyncGate &operator=(const AsyncGate &) = delete;

    QCoro::Task<Slot> WaitAsync(std::stop_token stop = {});

    int Available() const;
    int Waiting() const;

private:
    std::shared_ptr<detail::GateState> m_state;
};

// One slot, first in first out.
class AsyncLock : public AsyncGate
{
public:
    AsyncLock() : AsyncGate(1) {}
};

} // namespace Tarnwick::Core::Async
