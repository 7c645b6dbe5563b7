#include "Tarnwick.Core/Platform/CoreDumps.h"

#include "support/ScopedEnvironment.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using Tarnwick::Core::CoreDumps;
using Tarnwick::Testing::ScopedEnvironment;

namespace {

// What a process is left with after the call, seen from a forked child (the change cannot be
// undone in this one): 0 no dumps, 1 dumps as before.
int DumpsAfterTheCall()
{
    const pid_t child = ::fork();
    if (child == 0) {
        CoreDumps::TurnOffUnlessAsked();
        rlimit limit{};
        ::getrlimit(RLIMIT_CORE, &limit);
        const bool off = ::prctl(PR_GET_DUMPABLE) == 0 && limit.rlim_cur == 0 && limit.rlim_max == 0;
        const bool on = ::prctl(PR_GET_DUMPABLE) == 1 && limit.rlim_max != 0;
        ::_exit(off ? 0 : on ? 1 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(CoreDumps, AreTurnedOffUnlessTheEnvironmentAsksForThem)
{
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &limit), 0);
    if (limit.rlim_max == 0)
        GTEST_SKIP() << "core dumps are already off for this process";
    ScopedEnvironment dumps(CoreDumps::EnvironmentVariable);
    for (const char *value : {"", "0", "no"}) {
        dumps.Set(value);
        EXPECT_EQ(DumpsAfterTheCall(), 0) << value;
    }
    dumps.Unset();
    EXPECT_EQ(DumpsAfterTheCall(), 0);
    dumps.Set(" Yes ");
    EXPECT_EQ(DumpsAfterTheCall(), 1);
}
