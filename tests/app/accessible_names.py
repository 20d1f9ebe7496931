#!/usr/bin/python3
"""Reads a running program's windows through the accessibility layer (AT-SPI), as a screen reader does,
and prints one line for each fault: an interactive control without a name, two interactive controls of
one window with the same role and name, a list whose items lack the actions of their buttons.

usage: accessible_names.py PID [--item-action LIST=ACTION ...]
Exits 0 when the program was found (faults or not), 2 when it was not."""

import argparse
import sys

import pyatspi

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_LIST_ITEM,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_DATE_EDITOR, pyatspi.ROLE_SLIDER, pyatspi.ROLE_MENU_ITEM,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_PROGRESS_BAR, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE,
}
# Items repeat what the rows hold: two customers may share a name.
NOT_UNIQUE = {pyatspi.ROLE_LIST_ITEM}
MAX_NODES = 20000


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def actions_of(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def path_of(node):
    names = []
    while node is not None and node.getRole() != pyatspi.ROLE_APPLICATION:
        names.append(f"{node.getRoleName()} '{node.name}'")
        node = node.parent
    return " / ".join(reversed(names[:3]))


def check_window(window, item_actions, faults):
    seen = {}
    pending = [window]
    visited = 0
    while pending and visited < MAX_NODES:
        node = pending.pop()
        visited += 1
        if node is None or not showing(node):
            continue
        role = node.getRole()
        if role in INTERACTIVE:
            name = (node.name or "").strip()
            if not name:
                faults.append(f"no name: {path_of(node)}")
            elif role not in NOT_UNIQUE:
                key = (node.getRoleName(), name)
                if key in seen:
                    faults.append(f"same name twice in window '{window.name}': {node.getRoleName()} '{name}'")
                seen[key] = True
            if role in (pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX) and name in item_actions:
                for item in node:
                    if item is not None and showing(item):
                        missing = [a for a in item_actions[name] if a not in actions_of(item)]
                        if missing:
                            faults.append(f"item '{item.name}' of list '{name}' does not offer {missing}")
                        break
        pending.extend(child for child in node)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pid", type=int)
    parser.add_argument("--item-action", action="append", default=[])
    args = parser.parse_args()
    item_actions = {}
    for entry in args.item_action:
        list_name, _, action = entry.partition("=")
        item_actions.setdefault(list_name, []).append(action)
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is None or app.get_process_id() != args.pid:
                continue
        except Exception:
            continue
        faults = []
        windows = [w for w in app if w is not None and showing(w)]
        for window in windows:
            if window.getRole() not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_WINDOW):
                faults.append(f"window '{window.name}' has the role {window.getRoleName()}")
            check_window(window, item_actions, faults)
        print(f"windows: {len(windows)}")
        for fault in faults:
            print(fault)
        return 0
    print(f"no program with the process id {args.pid} on the accessibility bus", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
