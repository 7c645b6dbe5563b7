#pragma once

#include "Tarnwick.Core/Errors.h"

#include <QString>

#include <exception>

namespace Tarnwick::Assistant {

// The assistant's one failure type. Its message is written for the user and shown unchanged;
// the failure that caused it, when there is one, is nested.
class AssistantException : public Core::NestedError
{
public:
    explicit AssistantException(const QString &message) : Core::NestedError(message) {}

    AssistantException(const QString &message, const std::exception_ptr &inner) : Core::NestedError(message, inner) {}
};

} // namespace Tarnwick::Assistant
