#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or $FUZZ_BUILD_DIR) and runs each
# for FUZZ_SECONDS (20 by default), starting from its seeds in fuzz/corpus/<target>/. New
# inputs go to <build>/corpus/, failing inputs to <build>/crashes/. Fails on any crash, sanitizer
# report or broken property. Arguments name the targets to run (all by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKESHIE_TESTS=OFF -DKESHIE_FUZZ=ON \
  >/dev/null
cmake --build "$build_dir" --target fuzzers -j "${BUILD_JOBS:-2}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for seeds in fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for target in "${targets[@]}"; do
  corpus="$build_dir/corpus/$target"
  crashes="$build_dir/crashes"
  log="$build_dir/fuzz-$target.log"
  mkdir -p "$corpus" "$crashes"
  printf '%-24s %ss ... ' "$target" "$seconds"
  if "$build_dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -max_len=4096 \
      -artifact_prefix="$crashes/$target-" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    grep -o 'Done [0-9]* runs' "$log" | tail -1 || echo ok
  else
    echo "FAILED (log: $log)"
    tail -40 "$log"
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
