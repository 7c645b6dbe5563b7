#pragma once

#include <QDateTime>
#include <QString>

namespace Tarnwick::Core {

// What the log header and crash reports say about the running program and its system.
class ProgramInfo
{
public:
    // The first three parts of the program's version, or "unknown".
    static QString Version();

    // The operating system, the processor architecture (X64, Arm64, ...) and the runtime:
    // "Debian GNU/Linux 12 (bookworm) (X64), Qt 6.4.2".
    static QString System();

    // Local time "yyyy-MM-dd HH:mm:ss" and its offset from UTC as "+01:00".
    static QString LocalTimeWithOffset(const QDateTime &when);
};

} // namespace Tarnwick::Core
