#!/usr/bin/env bash
# Builds the fuzz targets of the two C APIs (clang's libFuzzer with the
# address and undefined-behaviour sanitizers, the audio libraries only) and
# runs each for a bounded time on a copy of its committed corpus. Fails on a
# crash, hang, leak, running out of memory or any sanitizer report.
#   QUORVEL_FUZZ_SECONDS  time per target (60)
#   QUORVEL_JOBS          parallel build jobs
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${QUORVEL_FUZZ_SECONDS:-60}
jobs=${QUORVEL_JOBS:-$(nproc)}
build="$root/build-fuzz"
targets=(bass bassasio)

cmake -S "$root" -B "$build" -G Ninja -DQUORVEL_LIBS_ONLY=ON \
  -DQUORVEL_BENCHMARKS=OFF -DQUORVEL_FUZZ=ON \
  -DQUORVEL_SANITIZE=address,undefined \
  -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/quorvel_fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
symbolizer=$(command -v llvm-symbolizer-22 || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=$symbolizer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
  echo "=== fuzz $target (${seconds} s) ==="
  # A copy, so the run never writes into the tree; what it finds stays in
  # $work/<target>-artifacts until the script ends.
  cp -r "$root/tests/fuzz/corpus/$target" "$work/$target"
  mkdir -p "$work/$target-artifacts"
  if ! "$build/tests/fuzz/quorvel_fuzz_$target" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$target-artifacts/" "$work/$target" \
    >"$work/$target.log" 2>&1; then
    tail -n 80 "$work/$target.log" >&2
    for found in "$work/$target-artifacts"/*; do
      [ -f "$found" ] && echo "input: $(base64 -w0 "$found")" >&2
    done
    echo "FAIL: fuzz target $target" >&2
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' \
    "$work/$target.log" || true
  grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$target.log" | tail -n 1 || true
done
echo "Fuzz targets ran clean."
