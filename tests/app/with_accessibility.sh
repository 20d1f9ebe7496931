#!/bin/sh
# Runs a widget test where a screen reader meets the program: on an X display of its own (Xvfb, xcb) and
# in a D-Bus session of its own, where the accessibility bus of at-spi2-core starts when first asked for.
exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
    env QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"
