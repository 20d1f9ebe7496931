#!/bin/sh
# Runs a test in a user and mount namespace of its own, where it may mount small file systems (full or
# read-only disks) that nobody outside sees and that end with it.
set -u
ZQ_EXPECT_MOUNT=1 exec unshare --user --map-root-user --mount "$@"
