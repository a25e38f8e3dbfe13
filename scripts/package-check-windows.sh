#!/usr/bin/env bash
# Builds the Windows downloads (scripts/package-windows.sh) and checks them
# under wine64 in a fresh prefix of their own: the zip holds the programs,
# the README and the licence; both programs need no DLL beside them; the
# installer installs silently (/S) the files, the Start-menu entry and the
# Add/Remove Programs entry; the installed programs run (the probe lists
# the virtual device, the window opens on a private X server); the
# uninstaller, run silently and waited for, takes all of it away again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mapfile -t downloads < <("$root/scripts/package-windows.sh")
setup=${downloads[0]} zip=${downloads[1]}
wine=${QUORVEL_WINE:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine")/wineserver
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
fail() { echo "package-check-windows: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-package-windows.XXXXXX")
export WINEPREFIX=$work/prefix
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "--- the zip"
listing=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[[ $listing == "LICENSE Quorvel.exe README.md quorvel-probe.exe " ]] ||
  fail "the zip holds: $listing"
unzip -q "$zip" -d "$work/zip"
# Only Windows' own DLLs: the C++ runtime is linked in.
for exe in Quorvel.exe quorvel-probe.exe; do
  x86_64-w64-mingw32-objdump -p "$work/zip/$exe" | sed -n 's/.*DLL Name: //p' |
    while read -r dll; do
      case ${dll,,} in
        kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | comctl32.dll | \
          ole32.dll | oleaut32.dll | shell32.dll | msvcrt.dll | ws2_32.dll | \
          winmm.dll | uuid.dll | comdlg32.dll | windowscodecs.dll) ;;
        *) fail "$exe needs $dll beside it" ;;
      esac
    done
done

echo "--- install (silent)"
# On a private X server of its own: the window runs there afterwards, and a
# prefix's server keeps the display it started with.
xvfb-run -a -s "-screen 0 1024x768x24" bash -euo pipefail -c '
  wine=$1 wineserver=$2 setup=$3 work=$4
  fail() { echo "package-check-windows: $*" >&2; exit 1; }
  "$wine" wineboot -u >/dev/null 2>&1
  "$wineserver" -w
  "$wine" "$setup" /S
  "$wineserver" -w
  dir="$WINEPREFIX/drive_c/Program Files/Quorvel"
  for file in Quorvel.exe quorvel-probe.exe README.md LICENSE Uninstall.exe; do
    [[ -f $dir/$file ]] || fail "not installed: $file"
  done
  menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvel"
  [[ -f $menu/Quorvel.lnk ]] || fail "no Start-menu entry"
  key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel"
  "$wine" reg query "$key" /v UninstallString 2>/dev/null | grep -q Uninstall.exe ||
    fail "no Add/Remove Programs entry"

  echo "--- run"
  "$wine" "$dir/quorvel-probe.exe" list | tee "$work/list.txt"
  grep -q "Quorvel Virtual Device" "$work/list.txt" || fail "the installed probe lists no device"
  # The window: started, seen on the X server by its title, closed.
  "$wine" "$dir/Quorvel.exe" &
  shown=""
  for _ in $(seq 200); do
    if xwininfo -root -tree 2>/dev/null | grep -q "\"Quorvel\": "; then
      shown=yes
      break
    fi
    sleep 0.1
  done
  [[ -n $shown ]] || fail "the installed Quorvel.exe showed no window"
  "$wine" taskkill /im Quorvel.exe >/dev/null 2>&1 || true
  wait || true

  echo "--- uninstall (silent, waited for)"
  # _?= runs the uninstaller in place, so it returns once it is done; it
  # cannot delete itself or its folder then.
  "$wine" "$dir/Uninstall.exe" /S "_?=C:\\Program Files\\Quorvel"
  "$wineserver" -w
  for file in Quorvel.exe quorvel-probe.exe README.md LICENSE; do
    [[ ! -e $dir/$file ]] || fail "left after the uninstall: $file"
  done
  [[ ! -e $menu ]] || fail "the Start-menu entry is left"
  ! "$wine" reg query "$key" >/dev/null 2>&1 || fail "the Add/Remove Programs entry is left"
' check "$wine" "$wineserver" "$setup" "$work"
echo "Windows package check passed."
