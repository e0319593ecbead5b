#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: pure logic, the windows with a
# scripted browser, and the real engine against a local server. Display tests each get a
# virtual display of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j2 --timeout 180
