#!/bin/sh
# Runs a test beside a real Secret Service: a D-Bus session of its own with GNOME Keyring, whose login
# keyring is made and unlocked with a throwaway password in a home folder of its own.
set -u
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" ZQ_EXPECT_KEYRING=1 \
    dbus-run-session -- sh -c 'printf throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null &&
        "$@"' sh "$@"
