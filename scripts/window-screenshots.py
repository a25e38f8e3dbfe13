#!/usr/bin/python3
"""Drives a running Quorvel through the accessibility bus, as a user would
with the keyboard or a screen reader, and photographs its windows from the
X server: the main window after a measurement, then the sweep dialog once
it has measured every size.

usage: window-screenshots.py MAIN.png SWEEP.png [RELAY.png [PANEL.png]]
RELAY.png, when given: the main window relaying the first input first;
PANEL.png: the virtual device's settings panel, before the relay (a Stop
closes the device, whose panel the button then no longer opens).
Needs DISPLAY (a virtual X server will do) and the accessibility bus."""
import ctypes
import struct
import subprocess
import sys
import time
import zlib

import pyatspi


def find(node, role, name=None):
    """The first node under node with this role (and name)."""
    if node is None:
        return None
    if ((role is None or node.getRole() == role) and
            (name is None or node.name == name)):
        return node
    for i in range(node.childCount):
        found = find(node.getChildAtIndex(i), role, name)
        if found is not None:
            return found
    return None


def texts(node, role, found=None):
    """The names and texts of every node of this role under node."""
    found = [] if found is None else found
    if node is None:
        return found
    if node.getRole() == role:
        try:
            text = node.queryText().getText(0, -1)
        except NotImplementedError:
            text = ""
        found.append(node.name or text)
    for i in range(node.childCount):
        texts(node.getChildAtIndex(i), role, found)
    return found


def application(name, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.25)
    sys.exit(f"{name} shows no window on the accessibility bus")


def wait_until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            if condition():
                return
        except Exception:  # a window still being built answers half
            pass
        time.sleep(0.25)
    sys.exit(f"gave up waiting for {what}")


def press(button):
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return
    action.doAction(0)


def click(extents):
    """A left click in the middle of the extents, through XTest."""
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    for f in (xtst.XTestFakeMotionEvent, xtst.XTestFakeButtonEvent,
              xlib.XFlush, xlib.XCloseDisplay):
        f.argtypes = None
    display = ctypes.c_void_p(xlib.XOpenDisplay(None))
    x, y = extents.x + extents.width // 2, extents.y + extents.height // 2
    xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
    xtst.XTestFakeButtonEvent(display, 1, True, 0)
    xtst.XTestFakeButtonEvent(display, 1, False, 0)
    xlib.XFlush(display)
    xlib.XCloseDisplay(display)


def window_geometry(title):
    """The window's place on the screen, from xwininfo."""
    info = subprocess.run(["xwininfo", "-name", title], check=True,
                          capture_output=True, text=True).stdout
    fields = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        fields[key] = value.strip()
    return (int(fields["Absolute upper-left X"]),
            int(fields["Absolute upper-left Y"]), int(fields["Width"]),
            int(fields["Height"]))


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def grab(x, y, width, height):
    """RGB rows of the screen's rectangle, read from the X server."""
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XGetImage.restype = ctypes.POINTER(XImage)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                               ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                               ctypes.c_ulong, ctypes.c_int]
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("no X display")
    root = xlib.XDefaultRootWindow(display)
    z_pixmap = 2
    image = xlib.XGetImage(display, root, x, y, width, height, 0xFFFFFFFF,
                           z_pixmap).contents
    if image.bits_per_pixel != 32:
        sys.exit(f"{image.bits_per_pixel} bits a pixel: only 32 are read")
    raw = ctypes.string_at(image.data, image.bytes_per_line * height)
    rows = []
    for row in range(height):
        line = raw[row * image.bytes_per_line:][:width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append(bytes(rgb))
    return rows


def save_png(path, rows):
    width, height = len(rows[0]) // 3, len(rows)

    def chunk(kind, data):
        body = kind + data
        return (struct.pack(">I", len(data)) + body +
                struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2,
                                             0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def photograph(title, path):
    save_png(path, grab(*window_geometry(title)))
    print(f"{title}: {path}")


def main():
    main_png, sweep_png = sys.argv[1], sys.argv[2]
    app = application("Quorvel")
    # The main window is the application's first child.
    wait_until(lambda: app.childCount > 0, 30, "the main window")
    frame = app.getChildAtIndex(0)
    wait_until(lambda: "Quorvel Virtual Device" in
               texts(frame, pyatspi.ROLE_LIST_ITEM), 30, "the device list")
    # The virtual device's first loopback: output 0 returns on input 4.
    lists = []

    def collect(node):
        if node.getRole() in (pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX):
            lists.append(node)
        for i in range(node.childCount):
            collect(node.getChildAtIndex(i))

    collect(frame)
    inputs = lists[1]
    if len(sys.argv) > 4:
        press(find(frame, pyatspi.ROLE_PUSH_BUTTON, "ASIO panel control"))
        wait_until(lambda: app.childCount > 1, 10, "the settings panel")
        time.sleep(0.5)
        panel = app.getChildAtIndex(1)
        photograph(panel.name, sys.argv[4])
        press(find(panel, pyatspi.ROLE_PUSH_BUTTON, "Close"))
        wait_until(lambda: app.childCount == 1, 10, "the panel closed")
    if len(sys.argv) > 3:
        # The first input (a tone) to the first output, as Start finds them.
        press(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Start"))
        wait_until(lambda: find(frame, None, "Bass ASIO Started: started")
                   is not None, 20, "the relay started")
        wait_until(lambda: any(t.startswith("Level L: -20.0") for t in
                               texts(frame, pyatspi.ROLE_LABEL)), 10,
                   "the levels")
        time.sleep(0.5)
        photograph("Quorvel", sys.argv[3])
        press(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Stop"))
    # With the mouse, where the accessibility bus says the item is.
    click(inputs.getChildAtIndex(4).queryComponent().getExtents(
        pyatspi.DESKTOP_COORDS))
    wait_until(lambda: inputs.getChildAtIndex(4).getState().contains(
        pyatspi.STATE_SELECTED), 5, "input 4 selected")

    press(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Measure"))
    wait_until(lambda: find(frame, pyatspi.ROLE_PUSH_BUTTON, "Measure")
               is not None and any("16.258 ms" in text for text in
                                   texts(frame, pyatspi.ROLE_LABEL)),
               20, "the measured round trip")
    time.sleep(0.5)
    photograph("Quorvel", main_png)

    press(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Sweep..."))
    wait_until(lambda: "7 of 7 buffer sizes measured" in
               texts(app, pyatspi.ROLE_LABEL), 120, "the sweep")
    time.sleep(0.5)
    photograph("Round trip sweep", sweep_png)
    return 0


if __name__ == "__main__":
    sys.exit(main())
