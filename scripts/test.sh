#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the full build
# (unit, window, end-to-end with the virtual device, a real JACK server and
# a PipeWire daemon of each test's own: no D-Bus or session manager needed),
# then the Windows build (mingw-w64) and its tests under Wine, then the full
# build again under the address and undefined-behaviour sanitizers, and the
# audio libraries and their tests under the thread sanitizer and under
# clang's RealtimeSanitizer (Debian's Qt and libjack are not built for those);
# then the Debian package is built, installed, run and removed; last, the
# fuzz targets run. Each stage's time is printed at the end, and each test
# test stage's slowest tests (all its times in
# build-test-<suite>/ctest-<other|paced>-times.txt).
#   QUORVEL_JOBS        parallel build jobs and CPU-bound tests (every core)
#   QUORVEL_PACED_JOBS  tests on a real clock run at once (4; under the
#                       address sanitizer's leak checker one, unless the JACK
#                       tests can have a /dev/shm of their own)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/stage-times.sh"
trap print_stage_times EXIT
stage deps "$root/scripts/install-deps.sh"
jobs=${QUORVEL_JOBS:-$(nproc)}
# Tests on a real clock mostly wait on it: a few run at once whatever the
# cores, with nothing CPU-bound beside them; JACK's eight server slots on
# the machine bound how many.
paced_jobs=${QUORVEL_PACED_JOBS:-4}
# Line tables are all a sanitizer's or a debugger's stack trace needs, and
# compile about a quarter faster than full debug information.
suite_flags=(-G Ninja -DQUORVEL_BENCHMARKS=OFF -DQUORVEL_PACED_LOCK=OFF
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
# The sanitizers' builds at -O1, the level their runtimes are documented
# with: half the compile time of -O2 with full debug information.
sanitized=("-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")

build_suite() {  # name, extra cmake arguments...
  local name=$1 build="$root/build-test-$1"
  shift
  echo "=== $name ==="
  stage "$name build" configure_and_build "$build" "$@"
}

configure_and_build() {  # build folder, extra cmake arguments...
  local build=$1
  shift
  cmake -S "$root" -B "$build" "${suite_flags[@]}" "$@" >/dev/null
  cmake --build "$build" -j "$jobs"
}

run_ctest() {  # build folder, log name, [wrapper...] -- ctest arguments...
  local build=$1 log="$1/ctest-$2.log" wrapper=()
  shift 2
  while [ "$1" != -- ]; do
    wrapper+=("$1")
    shift
  done
  shift
  rm -f "$log"
  (cd "$build" && "${wrapper[@]}" ctest --output-on-failure --timeout 600 \
    -O "$log" "$@")
}

test_suite() {  # name, paced tests at once, [wrapper...]
  local name=$1 build="$root/build-test-$1" paced=$2
  shift 2
  # What computes first, a test per job; then the tests on a real clock.
  stage "$name tests" run_ctest "$build" other "$@" -- -LE '^paced$' -j "$jobs"
  slowest_tests "$name tests" "$build/ctest-other.log"
  stage "$name paced tests" run_ctest "$build" paced "$@" -- -L '^paced$' \
    -j "$paced"
  slowest_tests "$name paced tests" "$build/ctest-paced.log"
}

# Window tests use Qt's offscreen platform; a virtual X server is there
# for anything that wants a real display.
display=(xvfb-run -a -s "-screen 0 1024x768x24")

# JACK keeps its servers' registry and metadata database in /dev/shm. Each
# JACK test program takes a /dev/shm of its own where it may (as root), and
# then the leak checker's pass runs as many at once as the others. Without
# that, one at a time: beside other servers the shared database's files
# went missing under a running test, whose libdb then leaked.
asan_paced_jobs=1
if unshare -m true 2>/dev/null; then
  asan_paced_jobs=$paced_jobs
  echo "JACK tests: a /dev/shm of each program's own"
else
  echo "JACK tests: the machine's shared /dev/shm (no mount namespace here)"
fi

build_suite full
test_suite full "$paced_jobs" "${display[@]}"
# Windows: the libraries, the probe, the native window and their tests
# cross-built with mingw-w64 and run under wine64, each test program in a
# fresh Wine prefix of its own (see scripts/wine-run.sh): headless, or the
# window's on a private Xvfb; then the installer and the zip, installed,
# run and uninstalled under Wine.
build_suite windows \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake"
test_suite windows "$paced_jobs"
stage "windows package" "$root/scripts/package-check-windows.sh"
build_suite asan-ubsan "${sanitized[@]}" -DQUORVEL_SANITIZE=address,undefined
test_suite asan-ubsan "$asan_paced_jobs" "${display[@]}"
build_suite tsan "${sanitized[@]}" -DQUORVEL_LIBS_ONLY=ON \
  -DQUORVEL_SANITIZE=thread
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  test_suite tsan "$paced_jobs" "${display[@]}"
build_suite rtsan "${sanitized[@]}" -DQUORVEL_LIBS_ONLY=ON \
  -DQUORVEL_SANITIZE=realtime \
  -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22
test_suite rtsan "$paced_jobs" "${display[@]}"
echo "=== Debian package ==="
stage package "$root/scripts/package-check.sh"
stage fuzz "$root/scripts/fuzz.sh"  # libFuzzer on both C APIs, 60 s each
echo "All test suites passed."
