#include "Tarnwick.KeyVault.Desktop/App/App.h"

#include "Tarnwick.Desktop/Crash/DesktopApplication.h"

#include "Tarnwick.Core/Platform/CoreDumps.h"

// The program defines no switches of its own: the arguments go to Qt unchanged.
int main(int argc, char **argv)
{
    // Before anything is read or any thread starts.
    Tarnwick::Core::CoreDumps::TurnOffUnlessAsked();
    Tarnwick::KeyVault::Desktop::App::PrepareToolkit();
    Tarnwick::Desktop::DesktopApplication application(argc, argv);
    Tarnwick::KeyVault::Desktop::App app;
    app.Start();
    return application.exec();
}
