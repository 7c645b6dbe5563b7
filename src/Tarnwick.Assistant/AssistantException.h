#pragma once

#include "Tarnwick.Core/Errors.h"

#include <QString>

#include <exception>

namespace Tarnwick::Assistant {

// The assistant's one failure type. Its message is written for the user and shown unchanged;
// the failure that caused it, when there is one, is kept as the nested exception so that the
// diagnostics log shows it on its "Inner:" line. Made inside a handler without an explicit
// cause, the failure being handled becomes the inner one.
class AssistantException : public Core::Error, public std::nested_exception
{
public:
    explicit AssistantException(const QString &message) : Core::Error(message) {}

    AssistantException(const QString &message, const std::exception_ptr &inner)
        : Core::Error(message), std::nested_exception(Capture(inner))
    {
    }

    std::exception_ptr Inner() const { return nested_ptr(); }

private:
    // std::nested_exception only captures the failure being handled, so make `inner` that failure.
    static std::nested_exception Capture(const std::exception_ptr &inner)
    {
        if (!inner)
            return {};
        try {
            std::rethrow_exception(inner);
        } catch (...) {
            return {};
        }
    }
};

} // namespace Tarnwick::Assistant
