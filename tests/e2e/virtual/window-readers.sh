#!/usr/bin/env bash
# The real window as a screen reader and a keyboard user meet it: Quorvel on
# the virtual device under a virtual X server of its own and a private
# D-Bus session, read and worked through the accessibility bus and XTest
# key presses (window-readers.py).
#   window-readers.sh QUORVEL
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ -z ${QUORVEL_READERS_INSIDE:-} ]]; then
  export QUORVEL_READERS_INSIDE=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config
# Only the virtual device: no JACK server of this name, no ALSA PCM.
export JACK_DEFAULT_SERVER=quorvel-readers-none QUORVEL_ALSA_PCMS=
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANG=C.UTF-8 LC_ALL=C.UTF-8
# Qt joins the accessibility bus only if it is there when Qt starts.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.a11y.Bus.GetAddress >/dev/null
"$1" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; rm -rf "$config"' EXIT
# Debian's python, which python3-pyatspi is for, whatever else is on PATH.
/usr/bin/python3 "$here/window-readers.py"
