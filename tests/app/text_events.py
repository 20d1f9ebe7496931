#!/usr/bin/python3
"""Listens to the text events of every program on the accessibility bus (AT-SPI), as a screen reader does,
and prints one line for each: its type, the role and name of its control, and the text it carries. Prints
"listening" once it listens. When its standard input ends it also prints, for each password field of the
program with the process id PID, the text the field gives a reader, and ends.

usage: text_events.py PID"""

import sys

import pyatspi
from gi.repository import GLib

MAX_NODES = 20000


def printed(text):
    return repr(text if text is not None else "")


def on_event(event):
    try:
        role = event.source.getRoleName()
        name = event.source.name
    except Exception:
        role, name = "?", "?"
    print(f"event\t{event.type}\t{role}\t{name}\t{printed(event.any_data)}", flush=True)


def password_texts(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        pending, visited = [app], 0
        while pending and visited < MAX_NODES:
            node = pending.pop()
            visited += 1
            if node is None:
                continue
            if node.getRole() == pyatspi.ROLE_PASSWORD_TEXT:
                text = node.queryText()
                print(f"password\t{node.name}\t{printed(text.getText(0, -1))}", flush=True)
            pending.extend(child for child in node)


def main():
    pid = int(sys.argv[1])

    def on_input(source, condition):
        if sys.stdin.readline():
            return True
        password_texts(pid)
        pyatspi.Registry.stop()
        return False

    pyatspi.Registry.registerEventListener(on_event, "object:text-changed")
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
    GLib.idle_add(lambda: print("listening", flush=True) and False)
    # Bounded: a test that forgets to end the input still ends this.
    GLib.timeout_add_seconds(120, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
