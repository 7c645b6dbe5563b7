#pragma once

#include "Tarnwick.Core/Async/AsyncGate.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <stop_token>

namespace Tarnwick::Testing {

// Holds awaiting code while closed (it starts open); honours a stop token like real work does.
class Waiter
{
public:
    // Closed: callers of WaitAsync wait until Open.
    void Close() { m_held.emplace(TakeNow()); }
    void Open() { m_held.reset(); }
    int Waiting() const { return m_gate.Waiting(); }

    QCoro::Task<void> WaitAsync(std::stop_token stop = {}) { auto slot = co_await m_gate.WaitAsync(stop); }

private:
    Core::Async::AsyncGate::Slot TakeNow()
    {
        Core::Async::AsyncGate::Slot slot;
        auto take = [](Core::Async::AsyncGate *gate, Core::Async::AsyncGate::Slot *out) -> QCoro::Task<void> {
            *out = co_await gate->WaitAsync();
        };
        take(&m_gate, &slot);
        return slot;
    }

    Core::Async::AsyncGate m_gate{1};
    std::optional<Core::Async::AsyncGate::Slot> m_held;
};

} // namespace Tarnwick::Testing
