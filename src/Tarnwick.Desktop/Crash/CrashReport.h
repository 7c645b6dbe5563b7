#pragma once

#include <QDateTime>
#include <QString>

#include <exception>

namespace Tarnwick::Desktop {

// The scrubbed text of a crash report: what, when, where, and the failure's description.
class CrashReport
{
public:
    static QString Build(const QString &appName, const std::exception_ptr &failure, const QDateTime &when,
                         bool keepsGoing);

    // The running program's version cut to three parts, or "unknown".
    static QString Version();
};

} // namespace Tarnwick::Desktop
