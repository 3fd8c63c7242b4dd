#!/usr/bin/python3
"""Reads a program's accessible elements over AT-SPI, as a screen reader does.

    accessible_tree.py dump PID           the showing windows of the program as JSON
    accessible_tree.py press PID NAME     the first showing element named NAME with an action: its first

Run once per reading: pyatspi keeps what it has read.
"""
import json
import sys

import pyatspi


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def states(accessible):
    found = accessible.getState()
    return sorted(pyatspi.stateToString(s) for s in found.getStates())


def read(accessible, depth=0):
    element = {
        "role": accessible.getRoleName(),
        "name": accessible.name or "",
        "description": accessible.description or "",
        "states": states(accessible),
    }
    try:
        text = accessible.queryText()
        element["text"] = text.getText(0, -1)
        element["caret"] = text.caretOffset
    except NotImplementedError:
        pass
    try:
        action = accessible.queryAction()
        element["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    if depth < 40:
        element["children"] = [read(child, depth + 1) for child in accessible if child is not None]
    return element


def showing_windows(app):
    return [window for window in app if window is not None and "showing" in states(window)]


def find(accessible, name):
    if accessible.name == name:
        try:
            accessible.queryAction()
            return accessible
        except NotImplementedError:
            pass
    for child in accessible:
        if child is None:
            continue
        found = find(child, name)
        if found is not None:
            return found
    return None


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    app = application(pid)
    if app is None:
        print(f"no accessible application with process {pid}", file=sys.stderr)
        return 1
    if command == "dump":
        json.dump([read(window) for window in showing_windows(app)], sys.stdout)
        return 0
    if command == "press":
        for window in showing_windows(app):
            target = find(window, sys.argv[3])
            if target is not None:
                target.queryAction().doAction(0)
                return 0
        print(f"nothing named {sys.argv[3]!r} with an action", file=sys.stderr)
        return 1
    print(f"unknown command {command}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
