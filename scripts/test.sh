#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the full build
# (unit, window, end-to-end with the virtual device, a real JACK server and
# a PipeWire daemon of each test's own: no D-Bus or session manager needed),
# then the Windows build (mingw-w64) and its tests under Wine, then the full
# build again under the address and undefined-behaviour sanitizers, and the
# audio libraries and their tests under the thread sanitizer and under
# clang's RealtimeSanitizer (Debian's Qt and libjack are not built for those);
# last, the Debian package is built, installed, run and removed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=${QUORVEL_JOBS:-$(nproc)}  # QUORVEL_JOBS limits parallel jobs

run_suite() {  # name, extra cmake arguments...
  local name=$1
  shift
  local build="$root/build-test-$name"
  echo "=== $name ==="
  cmake -S "$root" -B "$build" -G Ninja -DQUORVEL_BENCHMARKS=OFF "$@" >/dev/null
  cmake --build "$build" -j "$jobs"
  # Window tests use Qt's offscreen platform; a virtual X server is there
  # for anything that wants a real display.
  (cd "$build" && xvfb-run -a -s "-screen 0 1024x768x24" \
    ctest --output-on-failure -j "$jobs" --timeout 600)
}

run_suite full
# Windows: the libraries, the probe, the native window and their tests
# cross-built with mingw-w64 and run under wine64, each test program in a
# fresh Wine prefix of its own (see scripts/wine-run.sh): headless, or the
# window's on a private Xvfb; then the installer and the zip, installed,
# run and uninstalled under Wine.
echo "=== windows ==="
windows="$root/build-test-windows"
cmake -S "$root" -B "$windows" -G Ninja -DQUORVEL_BENCHMARKS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$windows" -j "$jobs"
(cd "$windows" && ctest --output-on-failure -j "$jobs" --timeout 600)
"$root/scripts/package-check-windows.sh"
run_suite asan-ubsan -DQUORVEL_SANITIZE=address,undefined
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  run_suite tsan -DQUORVEL_LIBS_ONLY=ON -DQUORVEL_SANITIZE=thread
run_suite rtsan -DQUORVEL_LIBS_ONLY=ON -DQUORVEL_SANITIZE=realtime \
  -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22
echo "=== Debian package ==="
"$root/scripts/package-check.sh"
"$root/scripts/fuzz.sh"  # last: libFuzzer on both C APIs, 60 s each
echo "All test suites passed."
