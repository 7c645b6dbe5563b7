#include "ErrorText.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Errors.h"

namespace Tarnwick::Desktop {

QString ErrorText::Short(const std::exception &failure)
{
    try {
        Core::DiagnosticLog::Error(QStringLiteral("Screen"), QStringLiteral("What the screen shows"), failure);
    } catch (...) {
        // The text matters more than the log line.
    }
    if (const auto *error = dynamic_cast<const Core::Error *>(&failure))
        return error->ShortText();
    return Core::MessageOf(failure);
}

QString ErrorText::Short(const std::exception_ptr &failure)
{
    if (!failure)
        return QString();
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return Short(e);
    } catch (...) {
        Core::DiagnosticLog::Error(QStringLiteral("Screen"), QStringLiteral("What the screen shows"), failure);
        return Core::MessageOf(failure);
    }
}

} // namespace Tarnwick::Desktop
