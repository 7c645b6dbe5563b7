#pragma once

namespace Tarnwick::Core {

// A core dump of the application would hold values it read, in buffers it cannot wipe (network
// and TLS copies among them), and every failure that ends the process ends in abort(). So the
// application's process is made non-dumpable and its core size limit 0, as password managers
// do. The environment variable TARNWICK_CORE_DUMPS ("1", "true", "yes" or "on") leaves dumps
// as the system has them, for debugging.
class CoreDumps
{
public:
    static constexpr const char *EnvironmentVariable = "TARNWICK_CORE_DUMPS";

    // Called first thing by the application's main. Answers whether dumps are now off.
    static bool TurnOffUnlessAsked();
};

} // namespace Tarnwick::Core
