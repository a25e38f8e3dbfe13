#!/bin/sh
# Regenerates the sample table and plots of docs/quality.md from the real
# program: both of the virtual device's loops with a low-pass at 20 kHz, a
# slight distortion, a noise floor and crosstalk. Prints the table; writes
# docs/quality-response.png and docs/quality-spectrum.png.
# Usage: scripts/quality-examples.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
probe="${1:-$root/build}/src/probe/quorvel-probe"
JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER=quorvel-quality-examples-none \
  "$probe" quality --device "Quorvel Virtual Device" --out 0,1 --in 4,5 \
  --set loopback-lowpass=20000 \
  --set loopback-distortion-a2=0.00003 --set loopback-distortion-a3=0.00001 \
  --set "loopback-noise=-100 dBFS" --set loopback-crosstalk=-110 \
  --max-thdn -90 --min-dr 100 --max-deviation 0.5 \
  --plot "$root/docs/quality.png" || test $? -eq 1
