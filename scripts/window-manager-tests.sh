#!/usr/bin/env bash
# The window tests that only a real desktop can answer (window geometry, transient hints, focus):
# a private Xvfb display on a free number, openbox on it, and the given test programs under xcb
# with the filter "*OnDesktop*". Usage: window-manager-tests.sh <test program>...
set -euo pipefail
scratch="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
cleanup() {
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to the given descriptor.
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
if [ ! -s "$scratch/display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$scratch/display")"

# On a busy machine the display can be named a moment before it takes connections.
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done

# openbox announces itself on the root window once it manages the display; one that could not
# open the display yet is started again.
for _ in 1 2 3; do
  openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  kill "$wm_pid" 2>/dev/null || true
  wait "$wm_pid" 2>/dev/null || true
  wm_pid=""
  sleep 0.5
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
  echo "openbox did not start:" >&2
  cat "$scratch/openbox.log" >&2
  exit 1
fi

export QT_QPA_PLATFORM=xcb
status=0
for program in "$@"; do
  "$program" --gtest_filter='*OnDesktop*' || status=1
done
exit $status
