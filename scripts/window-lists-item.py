#!/usr/bin/python3
"""Waits until a running program's window lists an item, read through the
accessibility bus (AT-SPI) the way a screen reader sees the window.

usage: window-lists-item.py PROGRAM ITEM SECONDS
Prints every list of PROGRAM's windows and exits 0 once one of them holds
ITEM; exits 1 when SECONDS pass without it."""
import sys
import time

import pyatspi


def list_items(node, lists):
    """Collects the item names of every list under node."""
    role = node.getRole()
    if role in (pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX):
        lists.append([node.getChildAtIndex(i).name for i in range(node.childCount)])
        return lists
    for i in range(node.childCount):
        list_items(node.getChildAtIndex(i), lists)
    return lists


def lists_of(program):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == program:
            return list_items(app, [])
    return None


def main():
    program, item, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    deadline = time.monotonic() + seconds
    lists = None
    while time.monotonic() < deadline:
        try:
            lists = lists_of(program)
        except Exception:  # a window still being built answers half
            lists = None
        if lists and any(item in items for items in lists):
            break
        time.sleep(0.25)
    if lists is None:
        print(f"{program} shows no window on the accessibility bus", file=sys.stderr)
        return 1
    for n, items in enumerate(lists):
        print(f"list {n}: " + " | ".join(items))
    if not any(item in items for items in lists):
        print(f"{program} lists no '{item}'", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
