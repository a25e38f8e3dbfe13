#!/usr/bin/env bash
# The pictures of the window measuring (docs/window.md), taken from the real program:
# Quorvel from the build folder under a virtual X server, on the virtual
# device with an unreported loopback delay of 12.37 frames in the stored
# settings, driven through the accessibility bus. Writes
# docs/screenshot.png, docs/panel-virtual.png, docs/measure-window.png and
# docs/sweep-dialog.png.
#   scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if [[ -z ${QUORVEL_SCREENSHOTS_INSIDE:-} ]]; then
  export QUORVEL_SCREENSHOTS_INSIDE=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build"
fi

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
mkdir -p "$config/Quorvel"
printf '[virtual]\nloopback-delay=12.37\n' >"$config/Quorvel/Quorvel.conf"
export XDG_CONFIG_HOME=$config
# Only the virtual device: no JACK server of this name, no ALSA PCM.
export JACK_DEFAULT_SERVER=quorvel-screenshots-none QUORVEL_ALSA_PCMS=
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANG=C.UTF-8 LC_ALL=C.UTF-8
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.a11y.Bus.GetAddress >/dev/null

"$build/src/app/qt/Quorvel" &
pid=$!
stop() { kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; }
trap 'stop; rm -rf "$config"' EXIT
/usr/bin/python3 "$root/scripts/window-screenshots.py" \
  "$root/docs/measure-window.png" "$root/docs/sweep-dialog.png" \
  "$root/docs/screenshot.png" "$root/docs/panel-virtual.png"
