#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench) and runs each of them
# RUNS times (default 3), one after another and then again, so the runs of
# one benchmark lie apart in time. Each run's output goes to
# OUT/<benchmark>.<run>.txt (default build-bench/results), beside a note
# of the commit, the machine and its load.
#   QUORVEL_BENCH_CPUS=12,13  pins every run (and the servers it starts)
#                             to those cores with taskset
#   QUORVEL_BENCH_ONLY=regex  runs only the benchmarks whose name matches
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
build="$root/build-bench"
out=${2:-$build/results}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${QUORVEL_JOBS:-$(nproc)}" >/dev/null
mkdir -p "$out"

benchmarks=(
  "relay bench/quorvel_bench_relay"
  "queue bench/quorvel_bench_queue"
  "measure bench/quorvel_bench_measure"
  "virtual bench/quorvel_bench_virtual"
  "virtual_thread bench/quorvel_bench_virtual_thread"
  "jack bench/jack/quorvel_bench_jack"
  "probe_speed bench/jack/quorvel_bench_probe_speed"
  "alsa bench/alsa/quorvel_bench_alsa"
  "window bench/window/quorvel_bench_window --rounds 6 --idle-seconds 2"
)
pin=()
[[ -n ${QUORVEL_BENCH_CPUS:-} ]] && pin=(taskset -c "$QUORVEL_BENCH_CPUS")

{
  echo "commit: $(git -C "$root" describe --always --dirty)"
  echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-) x $(nproc)"
  echo "pinned to: ${QUORVEL_BENCH_CPUS:-no cores}"
} >"$out/machine.txt"

for ((run = 1; run <= runs; ++run)); do
  for entry in "${benchmarks[@]}"; do
    read -r name program arguments <<<"$entry"
    [[ -n ${QUORVEL_BENCH_ONLY:-} && ! $name =~ $QUORVEL_BENCH_ONLY ]] && continue
    [[ -x $build/$program ]] || { echo "$name: not built, left out"; continue; }
    echo "run $run: $name (load $(cut -d' ' -f1-3 /proc/loadavg))"
    echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)" >"$out/$name.$run.txt"
    # shellcheck disable=SC2086  # the arguments are words
    "${pin[@]}" "$build/$program" $arguments >>"$out/$name.$run.txt" 2>&1 ||
      echo "$name run $run failed (exit $?)" | tee -a "$out/$name.$run.txt"
    echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$out/$name.$run.txt"
  done
done
echo "results in $out"
