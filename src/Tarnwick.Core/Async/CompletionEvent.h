#pragma once

#include <QCoro/QCoroTask>

#include <memory>
#include <stop_token>

namespace Tarnwick::Core::Async {

// A one-shot event that many coroutines of the UI thread can wait for, each with its own
// cancellation. Waiters resume through the event loop, never inside Set().
class CompletionEvent
{
public:
    CompletionEvent();
    CompletionEvent(const CompletionEvent &) = delete;
    CompletionEvent &operator=(const CompletionEvent &) = delete;

    void Set();
    bool IsSet() const;

    // Ends when the event is set; fails with OperationCanceled when the token asks first.
    QCoro::Task<void> WaitAsync(std::stop_token stop);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace Tarnwick::Core::Async
