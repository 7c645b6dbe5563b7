#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test with a private D-Bus session,
# an unlocked keyring and no display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
exec dbus-run-session -- bash "$root/scripts/test-session.sh"
