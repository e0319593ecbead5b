#!/usr/bin/env bash
# Installs what is missing, builds, and runs the benchmark on a virtual display: the program
# against the bare engine, side by side. Prints every figure with its ratio. Arguments choose
# groups of figures (start-up, peers, peer-loads, real-pages, loads, layer, report, console, history); without any, all run.
# `sessions` runs bench/sessions_bench.py instead: 1, 4 and 8 WebDriver sessions at once.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh bench
scripts/build.sh
# Sessions at once through WebDriver: a script of its own, run alone (`sessions [COUNT...]`).
if [ "${1:-}" = sessions ]; then
  shift
  exec tests/support/with-xvfb.sh /usr/bin/python3 bench/sessions_bench.py \
    "${BUILD_DIR:-build}/src/KeshIE" "$@"
fi
# One session bus for every program that the run starts, as a desktop session has.
exec dbus-run-session -- tests/support/with-xvfb.sh "${BUILD_DIR:-build}/bench/keshie_bench" "$@"
