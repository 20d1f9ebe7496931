#!/usr/bin/env bash
# Start-up to a shown window while the hourly update check is due, the updater missing: once against the
# stand-in's download server with the demo data, once against a server that accepts connections and never
# answers. Each is started ROUNDS times under Xvfb; prints the medians and their ratio. Needs the ports of
# the build's download server (8080 by default) free. Run after a build:
#   bench/startup_download_server.sh [ROUNDS]
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
rounds=${1:-5}
work=$(mktemp -d)
mkdir -m 700 "$work/runtime"
mkdir -p "$work/app"
cp "$ZQ_BUILD/app/ZQConnect" "$work/app/"
export ROUNDS=$rounds WORK=$work XDG_RUNTIME_DIR=$work/runtime ZQ_BUILD
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
port=$(sed -n 's/^ZQ_DOWNLOAD_PORT:STRING=//p' "$ZQ_BUILD/CMakeCache.txt")
port=${port:-8080}

measure() { # milliseconds until the window is mapped, median of ROUNDS starts with the check due
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash -c '
        for _ in $(seq "$ROUNDS"); do
            rm -rf "$WORK/app/ZQVersions" "$WORK/app/ZQUpdater"
            (cd "$WORK/app" && "$ZQ_BUILD/bench/time_to_mapped" ZQ-Connect ./ZQConnect 2>/dev/null) || exit 1
        done | sort -n | awk "{ a[NR] = \$1 } END { print a[int((NR + 1) / 2)] }"'
}

"$ZQ_BUILD/standin/server/zqserver" --demo "$work/server" >/dev/null
zq_start_server "$work/server"
healthy=$(measure)
kill "$ZQ_SERVER_PID"; wait "$ZQ_SERVER_PID" 2>/dev/null || true

python3 -c '
import socket, sys, time
listener = socket.create_server(("127.0.0.1", int(sys.argv[1])), backlog=64)
held = []
end = time.time() + 900
while time.time() < end:
    listener.settimeout(end - time.time())
    try:
        held.append(listener.accept()[0])
    except socket.timeout:
        break
' "$port" & silent=$!
trap 'kill $silent 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 0.5
silentMs=$(measure)
printf "start-up to a shown window with the update check due\n"
printf "  healthy download server %s ms\n" "$healthy"
printf "  silent download server  %s ms, ratio %s\n" "$silentMs" "$(awk "BEGIN { printf \"%.2f\", $silentMs / $healthy }")"
