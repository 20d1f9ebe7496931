#!/bin/sh
# The program finds its updater, its news browser and its update folder beside the file it was started
# as: it is started as itself, not through a link.
exec /usr/lib/zqconnect/ZQConnect "$@"
