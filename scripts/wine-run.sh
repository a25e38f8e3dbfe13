#!/usr/bin/env bash
# Runs one Windows test program under wine64 in a private Wine prefix of its
# own, headless, and passes only if it exits 0 AND printed its own success
# marker: under Wine a program can crash in exit handlers after its work is
# done, or die before it starts (status 53: a DLL not found).
#
#   wine-run.sh --template DIR --marker TEXT [--marker TEXT]... [--xvfb]
#               [--register DLL]... [--env NAME=VALUE]... [--status N]
#               [--runs N] -- PROGRAM ARGS...
#   wine-run.sh --make-template DIR
#
# The template is a freshly booted prefix made once per build; each run
# copies it, so every run starts from a fresh prefix and leaves nothing for
# the next. --register runs regsvr32 on a DLL in the run's prefix first.
# --status says the exit status the program must give (0 unless told), and
# --runs how many times in a row it must give it, each run printing every
# marker.
# --xvfb runs it all (the prefix's server included, which keeps the display
# it started with) on a private virtual X server instead of headless.
set -euo pipefail
if [[ -z ${QUORVEL_WINE_ON_XVFB:-} ]]; then
  for argument in "$@"; do
    [[ $argument == -- ]] && break
    if [[ $argument == --xvfb ]]; then
      export QUORVEL_WINE_ON_XVFB=1
      exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
    fi
  done
fi
wine=${QUORVEL_WINE:-/usr/lib/wine/wine64}
wineserver=${QUORVEL_WINESERVER:-$(dirname "$wine")/wineserver}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[[ -n ${QUORVEL_WINE_ON_XVFB:-} ]] || unset DISPLAY
unset WAYLAND_DISPLAY

if [[ ${1:-} == --make-template ]]; then
  dir=$2
  rm -rf "$dir"
  WINEPREFIX=$dir "$wine" wineboot -u >/dev/null 2>&1
  WINEPREFIX=$dir "$wineserver" -w
  [[ -f $dir/system.reg ]] || { echo "wine-run: no prefix made in $dir" >&2; exit 1; }
  echo "wine-run: template prefix ready"
  exit 0
fi

template="" markers=() registers=() variables=() expected=0 runs=1
while [[ $# -gt 0 && $1 != -- ]]; do
  case $1 in
    --template) template=$2; shift 2 ;;
    --marker) markers+=("$2"); shift 2 ;;
    --status) expected=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --xvfb) shift ;;
    --register) registers+=("$2"); shift 2 ;;
    --env) variables+=("${2?}"); shift 2 ;;
    *) echo "wine-run: unknown argument $1" >&2; exit 2 ;;
  esac
done
shift
[[ -n $template && ${#markers[@]} -gt 0 && $# -gt 0 ]] || { echo "wine-run: usage" >&2; exit 2; }

prefix=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-wine.XXXXXX")
output=$prefix.out
cleanup() {
  WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$prefix" "$output"
}
trap cleanup EXIT
cp -a "$template/." "$prefix/"
export WINEPREFIX=$prefix
for dll in "${registers[@]}"; do
  "$wine" regsvr32 /s "$dll" >/dev/null 2>&1 ||
    { echo "wine-run: regsvr32 $dll failed" >&2; exit 1; }
done
# For the program only: a driver's test mode must not reach regsvr32.
for variable in "${variables[@]}"; do export "$variable"; done

for ((run = 1; run <= runs; ++run)); do
  status=0
  "$wine" "$@" 2>&1 | tee "$output" || status=${PIPESTATUS[0]}
  if [[ $status -ne $expected ]]; then
    echo "wine-run: exit status $status, not $expected (run $run of $runs)" >&2
    exit 1
  fi
  for marker in "${markers[@]}"; do
    if ! grep -qF -- "$marker" "$output"; then
      echo "wine-run: exit status $status but no success marker '$marker' (run $run of $runs)" >&2
      exit 1
    fi
  done
done
