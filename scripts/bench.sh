#!/usr/bin/env bash
# Installs what is missing, builds, and runs the benchmark on a virtual display: the program
# against the bare engine, side by side. Prints every figure with its ratio. Arguments choose
# groups of figures (start-up, peers, peer-loads, real-pages, loads, layer, report, console, history); without any, all run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh bench
scripts/build.sh
# One session bus for every program that the run starts, as a desktop session has.
exec dbus-run-session -- tests/support/with-xvfb.sh "${BUILD_DIR:-build}/bench/keshie_bench" "$@"
