#!/usr/bin/env bash
# Start-up to a shown window: ZQConnect (its login bar) against two bare Qt windows, a plain one and one
# whose application creates the shared OpenGL context first, each started ROUNDS times under Xvfb; prints
# the medians and the ratios. The program runs from a folder of its own with its update
# check in the state of nearly every start: the updater beside it and the download list checked within the
# hour. Run after a build: bench/startup.sh [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
mkdir -p "$work/app/ZQVersions/Status"
cp "$root/build/app/ZQConnect" "$root/build/app/ZQUpdater" "$work/app/"
touch "$work/app/ZQVersions/Status/FUNKTION_QUICKUPDATE_ZQConnect"
export ROUNDS=$rounds WORK=$work XDG_RUNTIME_DIR=$work/runtime
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1

# Without -noreset the X server resets whenever its last client leaves and refuses the next one meanwhile.
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash -c '
    median() { sort -n | awk "{ a[NR] = \$1 } END { print a[int((NR + 1) / 2)] }"; }
    measure() {  # window title, program and its arguments: milliseconds until the window is mapped
        title=$1; shift
        for _ in $(seq "$ROUNDS"); do
            start=$(date +%s%N)
            (cd "$WORK" && exec "$@") & pid=$!
            deadline=$(( $(date +%s) + 60 ))
            until xdotool search --onlyvisible --name "$title" >/dev/null 2>&1; do
                [ "$(date +%s)" -lt $deadline ] || { echo "no window: $1" >&2; exit 1; }
            done
            echo $(( ($(date +%s%N) - start) / 1000000 ))
            kill $pid; wait $pid 2>/dev/null || true
        done | median
    }
    client=$(measure "ZQ-Connect" "$WORK/app/ZQConnect")
    bare=$(measure "Bare window" "'"$root"'/build/bench/bare_window")
    bareGl=$(measure "Bare GL window" "'"$root"'/build/bench/bare_window" --share-gl)
    ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }
    printf "start-up to a shown window: ZQConnect %s ms\n" "$client"
    printf "  bare Qt window %s ms, ratio %s\n" "$bare" "$(ratio "$client" "$bare")"
    printf "  bare Qt window with the shared GL context %s ms, ratio %s\n" "$bareGl" "$(ratio "$client" "$bareGl")"
'
