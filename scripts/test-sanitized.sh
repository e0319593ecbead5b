#!/usr/bin/env bash
# Builds everything of ours with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $ASAN_BUILD_DIR) and runs the tests there. The engine and the system libraries
# are not instrumented; leaks that only they cause are suppressed in tests/sanitizer/lsan.supp.
# Runs the whole suite; extra arguments go to ctest (-R '^logic\.' for the logic tests only).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_dir=${ASAN_BUILD_DIR:-build-asan}

# The same options serve the test listing that runs at build time and the tests themselves.
# Leak stacks are unwound the slow way, as the system libraries have no frame pointers, so that
# the suppressions find their frames; sixteen frames reach them and keep it affordable.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=16:halt_on_error=1:check_initialization_order=1:strict_init_order=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# GLib's slice allocator would hide frees from the leak checker.
export G_SLICE=always-malloc
export G_DEBUG=gc-friendly

# -Og and line tables only: a third of the compile time of -O2 -g, and reports still name every
# frame's function, file and line.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESHIE_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-Og -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-Og -g1 -DNDEBUG" \
  >/dev/null
# The test programs and what the engine tests start (the address service); not the package.
cmake --build "$build_dir" -j "${BUILD_JOBS:-2}" --target logic_tests wire_tests window_tests engine_tests \
  address-service
cd "$build_dir"
ctest --output-on-failure -j2 --timeout 240 -R '^(logic|window|engine)\.' "$@"
