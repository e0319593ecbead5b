#!/usr/bin/env bash
# Builds everything of ours with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $ASAN_BUILD_DIR) and runs the tests there. The engine and the system libraries
# are not instrumented; leaks that only they cause are suppressed in tests/sanitizer/lsan.supp.
# Extra arguments go to ctest instead of the default selection: the logic and window tests and
# the engine test suites that KESHIE_SANITIZED_ENGINE_TESTS names (a regex; every test: -R .).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_dir=${ASAN_BUILD_DIR:-build-asan}

# The same options serve the test listing that runs at build time and the tests themselves.
# Leak stacks are unwound the slow way, as the system libraries have no frame pointers, so that
# the suppressions find their frames; ten frames are enough for them and keep it affordable.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=10:halt_on_error=1:check_initialization_order=1:strict_init_order=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# GLib's slice allocator would hide frees from the leak checker.
export G_SLICE=always-malloc
export G_DEBUG=gc-friendly

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESHIE_SANITIZE=ON \
  >/dev/null
# Only what the selected tests need: the engine tests are built when asked for.
targets=(logic_tests window_tests)
if [ $# -gt 0 ] || [ -n "${KESHIE_SANITIZED_ENGINE_TESTS:-}" ]; then targets+=(engine_tests); fi
cmake --build "$build_dir" -j "${BUILD_JOBS:-2}" --target "${targets[@]}"
cd "$build_dir"
if [ $# -eq 0 ]; then
  selection='^(logic|window)\.'
  engine=${KESHIE_SANITIZED_ENGINE_TESTS:-}
  [ -z "$engine" ] || selection+="|^engine\.($engine)"
  set -- -R "$selection"
fi
ctest --output-on-failure -j2 --timeout 240 "$@"
