#!/usr/bin/env bash
# Installs what the tests need, checks the format of the C++ files, builds, and runs every test
# with a private D-Bus session, an unlocked keyring and no display. A file out of format fails the
# run once the tests have run, so one slip does not hide what the tests say.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
format=0
bash "$root/scripts/check-format.sh" || format=$?
bash "$root/scripts/build.sh"
tests=0
dbus-run-session -- bash "$root/scripts/test-session.sh" || tests=$?
if [ "$format" -ne 0 ]; then
  echo "The tests ran, but the format check failed (see above)." >&2
  exit "$format"
fi
exit "$tests"
