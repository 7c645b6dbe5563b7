#include "Errors.h"

namespace Tarnwick::Core {

std::nested_exception NestedError::Capture(const std::exception_ptr &inner)
{
    if (!inner)
        return {};
    try {
        std::rethrow_exception(inner);
    } catch (...) {
        return {};
    }
}

QString MessageOf(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

QString MessageOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return MessageOf(e);
    } catch (...) {
        return QStringLiteral("An unknown failure occurred.");
    }
}

} // namespace Tarnwick::Core
