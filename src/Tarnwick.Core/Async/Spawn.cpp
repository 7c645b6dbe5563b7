#include "Spawn.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Errors.h"

#include <mutex>

namespace Tarnwick::Core::Async {

namespace {

std::mutex g_handlerMutex;
UnobservedFailureHandler g_handler;

void Report(const QString &what, std::exception_ptr failure)
{
    UnobservedFailureHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        handler = g_handler;
    }
    if (handler) {
        handler(what, failure);
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        DiagnosticLog::Error(QStringLiteral("Task"), what.isEmpty() ? QStringLiteral("A background task") : what, e);
    } catch (...) {
        DiagnosticLog::Write(QStringLiteral("Task"), (what.isEmpty() ? QStringLiteral("A background task") : what) +
                                                         QStringLiteral(" failed with an unknown failure."));
    }
}

QCoro::Task<void> Guard(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const OperationCanceled &) {
    } catch (...) {
        Report(what, std::current_exception());
    }
}

} // namespace

void SetUnobservedFailureHandler(UnobservedFailureHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    g_handler = std::move(handler);
}

void spawn(QCoro::Task<void> task, QString what)
{
    // QCoro keeps a dropped task's frame alive until it finishes, so the guard runs to its end.
    Guard(std::move(task), std::move(what));
}

} // namespace Tarnwick::Core::Async
