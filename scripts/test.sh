#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: pure logic, the windows with a
# scripted browser, and the real engine against a local server. Display tests each get a
# virtual display of their own.
#
# In CI (CI=true) it first fuzzes the functions that read outside text for a bounded time, then
# runs the logic, window and engine tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# and then, in the plain build, what they do not run (the real program under WebDriver, its
# install) and the benchmark's programs: each test runs once, under the sanitizers where it
# can. Elsewhere the plain build's suite is the whole suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh tests
plain=()
if [ "${CI:-}" = true ]; then
  FUZZ_SECONDS=${FUZZ_SECONDS:-10} scripts/fuzz.sh
  scripts/test-sanitized.sh
  plain=(-E '^(logic|window|engine)\.|_NOT_BUILT')
  export BUILD_TARGETS="KeshIE keshie-page-extension keshie_bench bare_browser"
fi
scripts/build.sh
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j2 --timeout 180 "${plain[@]}"
