#!/usr/bin/env bash
# Makes the pictures of the pages in docs/: a fresh demo server on the build's ports, and for each page a
# client whose saved login is a demo user's and whose last page is that page, logged in under Xvfb.
# Run after a build, while no other zqserver serves: scripts/screenshots.sh
# With --scaled FOLDER it makes them on a 1280 x 800 screen at 150 % and at 200 % into FOLDER instead, to
# see that every control of every page can be reached on a small scaled screen.
set -euo pipefail
source "$(dirname "$0")/common.sh"
zq_runtime_dir
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1

work=$(mktemp -d /tmp/zq-screenshots.XXXXXX)
trap 'kill "${ZQ_SERVER_PID:-}" 2>/dev/null || true; wait "${ZQ_SERVER_PID:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
# Every data folder's server certificate is signed by the demo authority that the build trusts.
"$ZQ_BUILD/standin/server/zqserver" --demo "$work/server" >/dev/null
zq_start_server "$work/server"

# picture name, demo user, page index (0 home, 1 downloads, 2 customers, 3 updates, 4 settings), and
# xdotool commands that choose what the picture shows
pages=(
    "downloads|admin@ps-nord.de|1|mousemove 257 175 click 1 sleep 0.5 mousemove 100 204 click 1 sleep 0.5 mousemove 445 119 click 1"
    "customers|admin@ps-nord.de|2|"
    "updates|admin@ps-nord.de|3|"
    "settings|admin@ps-nord.de|4|mousemove 95 177 click 1"
)
scaled=
[ "${1:-}" != "--scaled" ] || { scaled=$2; mkdir -p "$scaled"; }
for page in "${pages[@]}"; do
    IFS='|' read -r name user index actions <<<"$page"
    mkdir -p "$work/$name"
    "$ZQ_BUILD/app/zqtool" config write "$work/$name/PLXConfig.conf" --username "$user" --password zqdemo \
        --save-login true --last-tab "$index"
    if [ -z "$scaled" ]; then
        zq_logged_in_screenshot "$work/$name" "$ZQ_ROOT/docs/screenshot-$name.png" 4 "$actions"
        echo "docs/screenshot-$name.png"
        continue
    fi
    for percent in 150 200; do
        QT_SCALE_FACTOR=$((percent / 100)).$((percent % 100 / 10)) ZQ_SCREEN=1280x800 \
            zq_logged_in_screenshot "$work/$name" "$scaled/screenshot-$name-$percent.png" 4
        echo "$scaled/screenshot-$name-$percent.png"
    done
done
