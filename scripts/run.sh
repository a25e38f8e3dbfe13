#!/usr/bin/env bash
# Installs what is missing, builds Quorvel and runs it. Without a display it
# runs under a virtual X server (Xvfb) and says so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DQUORVEL_TESTS=OFF -DQUORVEL_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target Quorvel
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/src/app/qt/Quorvel"
fi
echo "No display found: running Quorvel under Xvfb, a virtual X server."
echo "The window is not visible; stop it with Ctrl+C."
exec xvfb-run -a -s "-screen 0 1024x768x24" "$build/src/app/qt/Quorvel"
