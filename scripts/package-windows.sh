#!/usr/bin/env bash
# Builds the Windows downloads from a clean build folder (Release, no tests,
# no benchmarks), cross-built with mingw-w64: the installer
# Quorvel-<version>-win64-setup.exe (NSIS) and the portable
# Quorvel-<version>-win64.zip. Prints their paths last, one a line.
# QUORVEL_JOBS limits the parallel build jobs (default: every core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build-package-windows"
jobs=${QUORVEL_JOBS:-$(nproc)}
rm -rf "$build"

launcher=()
command -v ccache >/dev/null &&
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
  -DQUORVEL_TESTS=OFF -DQUORVEL_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs" >&2
(cd "$build" && cpack >&2)
version=$(sed -n 's/^project(Quorvel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
for file in "Quorvel-$version-win64-setup.exe" "Quorvel-$version-win64.zip"; do
  [[ -f $build/$file ]] || { echo "package-windows.sh: cpack made no $file" >&2; exit 1; }
  echo "$build/$file"
done
