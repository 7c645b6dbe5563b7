#include "CoreDumps.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"

#include <QtGlobal>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace Tarnwick::Core {

bool CoreDumps::TurnOffUnlessAsked()
{
    if (qEnvironmentVariableIsSet(EnvironmentVariable) &&
        DiagnosticLog::IsAskedFor(qEnvironmentVariable(EnvironmentVariable)))
        return false;
    // Non-dumpable also keeps other processes of the same user from attaching to this one or
    // reading its memory through /proc.
    const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    const rlimit none{0, 0};
    const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
    return undumpable && limited;
}

} // namespace Tarnwick::Core
