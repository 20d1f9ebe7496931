#!/bin/sh
# Runs a widget test on a laptop's screen: an X display of its own (Xvfb, 1280 x 800, xcb).
exec xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb "$@"
