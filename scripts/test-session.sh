#!/usr/bin/env bash
# Runs inside dbus-run-session: starts an unlocked gnome-keyring for the keyring tests,
# then ctest. The keyring lives in a throw-away folder so no real keyring is touched.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
scratch="$(mktemp -d)"
keyring_pid=""
cleanup() {
  if [ -n "$keyring_pid" ]; then kill "$keyring_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The daemon reads the new keyring's password from standard input and unlocks it.
gnome-keyring-daemon --foreground --unlock --components=secrets < <(printf 'tarnwick-tests') >/dev/null 2>&1 &
keyring_pid=$!
for _ in $(seq 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
       string:org.freedesktop.secrets 2>/dev/null | grep -q true; then
    break
  fi
  sleep 0.1
done

export QT_QPA_PLATFORM=offscreen
cd "$build"
status=0
ctest --output-on-failure -j "$(nproc)" "$@" || status=$?
exit $status
