#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace Tarnwick::Core::Async {

// What happens to a failure that escaped a spawned task: by default it is logged under "Task";
// the crash handling of the desktop replaces it. A cancellation never reaches it.
using UnobservedFailureHandler = std::function<void(const QString &what, std::exception_ptr failure)>;
void SetUnobservedFailureHandler(UnobservedFailureHandler handler);

// The one way to start work that nobody awaits. `what` names the work in the log line.
void spawn(QCoro::Task<void> task, QString what = {});

template<typename T>
void spawn(QCoro::Task<T> task, QString what = {})
{
    spawn([](QCoro::Task<T> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(task)), std::move(what));
}

} // namespace Tarnwick::Core::Async
