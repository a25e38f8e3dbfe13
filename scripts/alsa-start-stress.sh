#!/bin/sh
# alsa-start-stress.sh [BUILD_DIR] -- starts the ALSA relay on the rig many
# times per case, a third of the rounds on a quiet machine and the rest
# under stress-ng load (CPU, then context switches), and prints how many
# starts came out aligned, misaligned or restarted after a reported xrun.
#   STARTS  starts per case and round (default 16: 11 cases x 3 rounds x 16
#           = 528 starts)
#   LOG     the per-start log (default: a temporary file, kept)
set -eu
BUILD=${1:-build}
STARTS=${STARTS:-16}
LOG=${LOG:-$(mktemp /tmp/alsa-start-stress.XXXXXX.log)}
TEST=$BUILD/tests/e2e/alsa/alsa_stress_test
[ -x "$TEST" ] || { echo "no $TEST: build first" >&2; exit 2; }
command -v stress-ng >/dev/null || { echo "stress-ng is not installed" >&2; exit 2; }

LOAD=
stop_load() { [ -n "$LOAD" ] && kill "$LOAD" 2>/dev/null && wait "$LOAD" 2>/dev/null; LOAD=; }
trap stop_load EXIT INT TERM

status=0
for round in quiet cpu switch; do
    case $round in
    cpu) stress-ng --quiet --cpu 6 --cpu-load 90 >/dev/null 2>&1 & LOAD=$! ;;
    switch) stress-ng --quiet --switch 4 --cpu 2 >/dev/null 2>&1 & LOAD=$! ;;
    esac
    echo "== round: $round"
    QUORVEL_ALSA_STRESS_STARTS=$STARTS QUORVEL_ALSA_STRESS_LOG=$LOG \
        "$TEST" --gtest_brief=1 2>/dev/null | grep -E 'starts,|FAILED|PASSED|Failure|^start [0-9]+:' || status=1
    stop_load
done
echo "== all rounds (log: $LOG)"
awk '{n++; c[$NF]++; if ($(NF-1) != 0) s++} END {printf "%d starts: %d aligned, %d misaligned, %d restarted after a reported xrun; %d with server xruns\n", n, c["aligned"], c["MISALIGNED"], c["restarted"], s}' "$LOG"
grep -q MISALIGNED "$LOG" && status=1
exit $status
