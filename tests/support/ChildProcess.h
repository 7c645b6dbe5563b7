#pragma once

#include <QString>

#include <gtest/gtest.h>

namespace Tarnwick::Testing {

// Runs one disabled test of this same test program in a child process whose session bus does
// not exist, and checks that it passed: for what a process without a keyring does.
::testing::AssertionResult PassesWithoutSessionBus(const QString &disabledTest);

// Runs one disabled test of this same test program in a child process under a session bus of
// its own (dbus-run-session) with fresh data and runtime folders and no display, for tests that
// start and change a keyring of their own.
::testing::AssertionResult PassesInPrivateSessionBus(const QString &disabledTest);

} // namespace Tarnwick::Testing
