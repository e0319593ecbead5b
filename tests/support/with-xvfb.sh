#!/usr/bin/env bash
# Runs one test program on a virtual display of its own, so that tests can run side by side
# without sharing pointer, focus or windows. Listing the tests needs no display. The screen is
# 1280 x 1024 unless KESHIE_XVFB_SCREEN names another (such as 1920x1080x24).
set -euo pipefail
for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then exec "$@"; fi
done
fdfile=$(mktemp)
Xvfb -displayfd 5 -screen 0 "${KESHIE_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 5>"$fdfile" 2>/dev/null &
xvfb_pid=$!
# The server is asked to end, and ended if it has not within five seconds: a server that does
# not answer must not hold up the test that used it.
stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null || true
  for _ in $(seq 1 50); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "Xvfb did not end; killed" >&2
    kill -KILL "$xvfb_pid" 2>/dev/null || true
  fi
  wait "$xvfb_pid" 2>/dev/null || true
  rm -f "$fdfile"
}
trap stop_xvfb EXIT
for _ in $(seq 1 200); do
  if [ -s "$fdfile" ] && grep -q . "$fdfile"; then break; fi
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then echo "Xvfb did not start" >&2; exit 1; fi
  sleep 0.05
done
display=$(head -n1 "$fdfile")
[ -n "$display" ] || { echo "Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$display"
export GDK_BACKEND=x11
export NO_AT_BRIDGE=1
"$@"
