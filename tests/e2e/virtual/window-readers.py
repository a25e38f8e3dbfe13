#!/usr/bin/python3
"""Reads the running Quorvel window as a screen reader does and works it
with the keyboard: every list, bar, figure and lamp by its name and state;
Return on the focused Start, Enter on Stop, Return on Measure. Exits non-zero
with what differed."""
import ctypes
import sys
import time

import pyatspi

failures = []


def expect(what, ok):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def nodes(node, found=None):
    found = [] if found is None else found
    if node is None:
        return found
    found.append(node)
    for i in range(node.childCount):
        nodes(node.getChildAtIndex(i), found)
    return found


def named(frame, name, roles=None):
    for node in nodes(frame):
        if node.name == name and (roles is None or node.getRole() in roles):
            return node
    return None


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            if condition():
                return True
        except Exception:  # a window still being built answers half
            pass
        time.sleep(0.1)
    return False


def key(keysym):
    """One press and release of `keysym`, through XTest, to the focus."""
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint,
                                       ctypes.c_int, ctypes.c_ulong]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    code = xlib.XKeysymToKeycode(display, keysym)
    xtst.XTestFakeKeyEvent(display, code, True, 0)
    xtst.XTestFakeKeyEvent(display, code, False, 0)
    xlib.XFlush(display)
    xlib.XCloseDisplay(display)


RETURN, KP_ENTER = 0xff0d, 0xff8d


def main():
    app = None

    def found():
        nonlocal app
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None and child.name == "Quorvel":
                app = child
        return app is not None and app.childCount > 0 and named(
            app.getChildAtIndex(0), "Quorvel Virtual Device") is not None
    if not wait_for(found, 30):
        sys.exit("Quorvel shows no window with the virtual device on the bus")
    frame = app.getChildAtIndex(0)

    for name in ("ASIO devices", "Inputs", "Outputs"):
        expect(f"a list named {name!r}",
               named(frame, name, (pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX,
                                   pyatspi.ROLE_TABLE)) is not None)
    for name in ("Level L", "Level R"):
        expect(f"a level bar named {name!r}",
               named(frame, name, (pyatspi.ROLE_PROGRESS_BAR,)) is not None)
    for name in ("Input latency: 0 ms", "Output latency: 0 ms",
                 "Total latency: 0 ms", "Buffer size: 0 ms", "Measured: 0 ms",
                 "Bass: off", "Bass ASIO: off", "Bass ASIO Started: off"):
        expect(f"{name!r} is read", named(frame, name) is not None)

    def press_with(button, keysym, then, what):
        node = named(frame, button, (pyatspi.ROLE_PUSH_BUTTON,))
        node.queryComponent().grabFocus()
        wait_for(lambda: node.getState().contains(pyatspi.STATE_FOCUSED), 5)
        key(keysym)
        expect(what, wait_for(then, 20))

    press_with("Start", RETURN,
               lambda: named(frame, "Bass ASIO Started: started") is not None,
               "Return on Start starts: 'Bass ASIO Started: started'")
    expect("the figures are read with their captions",
           named(frame, "Total latency: 16.000 ms") is not None)
    press_with("Stop", KP_ENTER,
               lambda: named(frame, "Bass ASIO Started: off") is not None,
               "Enter on Stop stops: 'Bass ASIO Started: off'")
    log = named(frame, "Event log")

    def measured():
        return "Measure round trip" in log.queryText().getText(0, -1)
    press_with("Measure", RETURN, measured,
               "Return on Measure measures (the log says so)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
