#!/usr/bin/env bash
# Runs inside a private D-Bus session and a virtual X server (see
# package-check.sh): starts the installed Quorvel, waits until its device
# list shows the virtual device, and checks that it is still running a few
# seconds later. The accessibility bus is how the check reads the window.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
device="Quorvel Virtual Device"
stay_up_seconds=5

# Qt joins the accessibility bus only if it is there when Qt starts.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.a11y.Bus.GetAddress >/dev/null
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
/usr/bin/Quorvel &
pid=$!
stop() { kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; }
trap stop EXIT

# Debian's python, which python3-pyatspi is for, whatever else is on PATH.
/usr/bin/python3 "$here/window-lists-item.py" Quorvel "$device" 30
sleep "$stay_up_seconds"
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid" && status=0 || status=$?
  echo "FAIL: Quorvel ended within ${stay_up_seconds} s (exit status $status)" >&2
  exit 1
fi
echo "ok: Quorvel runs and lists \"$device\" after ${stay_up_seconds} s"
