#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: pure logic, the windows with a
# scripted browser, and the real engine against a local server. Display tests each get a
# virtual display of their own.
#
# In CI (CI=true) it first fuzzes the functions that read outside text for a bounded time and
# runs the whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer; the
# plain build's suite comes last.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh tests
if [ "${CI:-}" = true ]; then
  scripts/fuzz.sh
  scripts/test-sanitized.sh
fi
scripts/build.sh
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j2 --timeout 180
