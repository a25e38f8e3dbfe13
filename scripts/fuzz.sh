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
fuzz() {  # target: its exit status is the run's
  # A copy, so the run never writes into the tree; what it finds stays in
  # $work/<target>-artifacts until the script ends.
  cp -r "$root/tests/fuzz/corpus/$1" "$work/$1"
  mkdir -p "$work/$1-artifacts"
  "$build/tests/fuzz/quorvel_fuzz_$1" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$1-artifacts/" "$work/$1" >"$work/$1.log" 2>&1
}
report() {  # target, its exit status
  echo "=== fuzz $1 (${seconds} s) ==="
  if [ "$2" -ne 0 ]; then
    tail -n 80 "$work/$1.log" >&2
    for found in "$work/$1-artifacts"/*; do
      [ -f "$found" ] && echo "input: $(base64 -w0 "$found")" >&2
    done
    echo "FAIL: fuzz target $1" >&2
    return 1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' \
    "$work/$1.log" || true
  grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$1.log" | tail -n 1 || true
}
# Each target is one process on one core: with a core for each they run
# side by side.
declare -A status
if [ "$jobs" -ge "${#targets[@]}" ]; then
  declare -A pids
  for target in "${targets[@]}"; do
    fuzz "$target" &
    pids[$target]=$!
  done
  for target in "${targets[@]}"; do
    status[$target]=0
    wait "${pids[$target]}" || status[$target]=$?
  done
else
  for target in "${targets[@]}"; do
    status[$target]=0
    fuzz "$target" || status[$target]=$?
  done
fi
failed=0
for target in "${targets[@]}"; do
  report "$target" "${status[$target]}" || failed=1
done
[ "$failed" -eq 0 ] || exit 1
echo "Fuzz targets ran clean."
