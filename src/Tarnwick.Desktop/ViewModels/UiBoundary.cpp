#include "UiBoundary.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Errors.h"

#include <mutex>

namespace Tarnwick::Desktop {

namespace {

std::mutex g_mutex;
UiBoundary::Handler g_handler;

} // namespace

void UiBoundary::SetHandler(Handler handler)
{
    std::lock_guard lock(g_mutex);
    g_handler = std::move(handler);
}

void UiBoundary::Report(std::exception_ptr failure)
{
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const Core::OperationCanceled &) {
        return;
    } catch (...) {
    }
    Handler handler;
    {
        std::lock_guard lock(g_mutex);
        handler = g_handler;
    }
    if (handler) {
        try {
            handler(failure);
            return;
        } catch (...) {
            // The crash handling failing itself must not take the event loop down either.
            failure = std::current_exception();
        }
    }
    Core::DiagnosticLog::Error(QStringLiteral("Crash"), QStringLiteral("An action on the screen"), failure);
}

} // namespace Tarnwick::Desktop
