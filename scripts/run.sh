#!/usr/bin/env bash
# Installs what is missing, builds what it starts and starts the browser. Without a display it
# starts the browser on a virtual one, waits for the blank page, saves a screenshot, says
# where, and ends the browser.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja >/dev/null
# The program and the extension its web processes load (the program embeds its resources);
# not the tests, the benchmark or the tools, which scripts/test.sh builds in the same folder.
cmake --build "$build_dir" --target KeshIE keshie-page-extension
program=$build_dir/src/KeshIE
if [ -n "${DISPLAY:-}" ]; then
  exec "$program"
fi

# What the program says on its debug channel once its first page has loaded: the text of
# src/debug/DebugLines.h, which a logic test holds these two to.
debug_domain=KeshIE
blank_page_line="blank page loaded"

shot=${SCREENSHOT:-$PWD/out/keshie.png}
mkdir -p "$(dirname "$shot")"
log=$(mktemp)
fdfile=$(mktemp)
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$fdfile" 2>/dev/null &
xvfb_pid=$!
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -f "$log" "$fdfile"
}
trap cleanup EXIT
for _ in $(seq 1 200); do grep -q . "$fdfile" && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$fdfile")"
G_MESSAGES_DEBUG=$debug_domain "$program" >"$log" 2>&1 &
program_pid=$!
for _ in $(seq 1 600); do
  grep -qF "$blank_page_line" "$log" && break
  kill -0 "$program_pid" 2>/dev/null || { cat "$log"; echo "KeshIE ended early" >&2; exit 1; }
  sleep 0.05
done
grep -qF "$blank_page_line" "$log" || { cat "$log"; echo "no blank page within 30 s" >&2; exit 1; }
sleep 1  # the view paints its page a frame after the load has finished
import -display "$DISPLAY" -window root "$shot"
echo "KeshIE started on a virtual display; screenshot: $shot"
