#!/usr/bin/env bash
# Builds the Debian package, installs it, checks that the installed programs
# work with nothing else running (the probe lists the virtual device; the
# window starts under a virtual X server, lists it and stays up), then
# removes the package and checks that every file it installed is gone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo -E)
export DEBIAN_FRONTEND=noninteractive
device="Quorvel Virtual Device"

echo "=== package ==="
deb=$("$root/scripts/package.sh" | tail -n 1)
echo "built $deb"
# Errors fail; warnings and notes are shown (docs/packaging.md, "Checks").
lintian --info --fail-on error "$deb"

echo "=== install ==="
if dpkg-query -W -f='${Status}' quorvel 2>/dev/null | grep -q 'install ok installed'; then
  # Installing the same version again would keep the old files.
  echo "Removing the quorvel package installed before"
  "${as_root[@]}" apt-get remove -y -q quorvel
fi
(cd "$(dirname "$deb")" && "${as_root[@]}" apt-get install -y -q ./quorvel_*.deb)
mapfile -t installed < <(dpkg -L quorvel | while read -r path; do
  [ -f "$path" ] && echo "$path"; done)
echo "quorvel installed ${#installed[@]} files"
for wanted in /usr/bin/Quorvel /usr/share/applications/quorvel.desktop \
  /usr/share/metainfo/io.github.quorvel.Quorvel.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/quorvel.svg \
  /usr/share/icons/hicolor/48x48/apps/quorvel.png \
  /usr/share/man/man1/Quorvel.1.gz /usr/share/doc/quorvel/copyright \
  /usr/share/doc/quorvel/changelog.gz /usr/share/doc/quorvel/README.md; do
  [ -f "$wanted" ] || { echo "FAIL: the package installed no $wanted" >&2; exit 1; }
done
desktop-file-validate /usr/share/applications/quorvel.desktop
appstreamcli validate --no-net /usr/share/metainfo/io.github.quorvel.Quorvel.metainfo.xml

echo "=== probe ==="
if [ -x /usr/bin/quorvel-probe ]; then
  [ -f /usr/share/man/man1/quorvel-probe.1.gz ] ||
    { echo "FAIL: quorvel-probe has no manual page" >&2; exit 1; }
  listing=$(/usr/bin/quorvel-probe list --json)
  echo "$listing"
  grep -qF "\"$device\"" <<<"$listing" ||
    { echo "FAIL: quorvel-probe list --json does not list \"$device\"" >&2; exit 1; }
  echo "ok: quorvel-probe lists \"$device\""
  # --plot draws through the module the package installs beside it.
  plot_dir=$(mktemp -d)
  /usr/bin/quorvel-probe latency --device "$device" --out 0 --in 4 --sweep \
    --plot "$plot_dir/sweep.png" >/dev/null
  [ "$(head -c 8 "$plot_dir/sweep.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    { echo "FAIL: quorvel-probe --plot wrote no PNG" >&2; exit 1; }
  rm -rf "$plot_dir"
  echo "ok: quorvel-probe --plot draws through its plot module"
elif [ -n "$(find "$(dirname "$deb")" -name quorvel-probe -type f -perm -u+x -print -quit)" ]; then
  echo "FAIL: the build made quorvel-probe but the package does not install it" >&2
  exit 1
else
  echo "SKIP: this package has no /usr/bin/quorvel-probe yet (the build makes none), so the probe is not checked"
fi

echo "=== window ==="
# A private D-Bus session carries the accessibility bus the check reads the
# window through; nothing of the caller's desktop is used.
dbus-run-session -- xvfb-run -a -s "-screen 0 1024x768x24" \
  "$root/scripts/package-check-window.sh"

echo "=== remove ==="
"${as_root[@]}" apt-get remove -y -q quorvel
left=$(dpkg -L quorvel 2>/dev/null | grep '^/' || true)
[ -z "$left" ] || { echo "FAIL: dpkg -L quorvel still lists files:" >&2; echo "$left" >&2; exit 1; }
for path in "${installed[@]}"; do
  [ ! -e "$path" ] || { echo "FAIL: $path is still there after removal" >&2; exit 1; }
done
[ ! -e /usr/share/doc/quorvel ] || { echo "FAIL: /usr/share/doc/quorvel is still there" >&2; exit 1; }
echo "ok: all ${#installed[@]} installed files are gone"
echo "Package check passed."
