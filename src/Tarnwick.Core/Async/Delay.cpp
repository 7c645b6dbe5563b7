#include "Delay.h"

#include "EventLoop.h"
#include "Tarnwick.Core/Errors.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

namespace Tarnwick::Core::Async {

namespace {

struct DelayState
{
    std::coroutine_handle<> handle;
    bool finished = false;
    bool canceled = false;
};

class DelayAwaiter
{
public:
    DelayAwaiter(std::chrono::milliseconds duration, std::stop_token stop)
        : m_duration(duration), m_stop(std::move(stop)), m_state(std::make_shared<DelayState>())
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_state->handle = handle;
        auto state = m_state;
        auto finish = [state](bool canceled) {
            if (state->finished)
                return;
            state->finished = true;
            state->canceled = canceled;
            PostResume(state->handle);
        };
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer.get(), &QTimer::timeout, [finish] { finish(false); });
        m_timer->start(m_duration);
        m_callback = std::make_unique<std::stop_callback<std::function<void()>>>(m_stop, [finish] { finish(true); });
    }

    void await_resume()
    {
        m_callback.reset();
        m_timer.reset();
        if (m_state->canceled)
            throw OperationCanceled();
    }

private:
    std::chrono::milliseconds m_duration;
    std::stop_token m_stop;
    std::shared_ptr<DelayState> m_state;
    std::unique_ptr<QTimer> m_timer;
    std::unique_ptr<std::stop_callback<std::function<void()>>> m_callback;
};

} // namespace

QCoro::Task<void> Delay(std::chrono::milliseconds duration, std::stop_token stop)
{
    if (stop.stop_requested())
        throw OperationCanceled();
    // Qt's timer takes an int of milliseconds: a longer wait would wrap to a short or negative
    // one (and a negative one never fires). Long waits go in steps of a day; none is negative.
    constexpr std::chrono::milliseconds longestStep = std::chrono::hours(24);
    auto remaining = std::max(duration, std::chrono::milliseconds::zero());
    do {
        const auto step = std::min(remaining, longestStep);
        co_await DelayAwaiter(step, stop);
        remaining -= step;
    } while (remaining > std::chrono::milliseconds::zero());
}

DelayFunction RealDelay()
{
    return [](std::chrono::milliseconds duration, std::stop_token stop) { return Delay(duration, std::move(stop)); };
}

} // namespace Tarnwick::Core::Async
