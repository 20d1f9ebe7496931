#!/usr/bin/env bash
# Start-up to a shown window: ZQConnect (its login bar) against three bare Qt windows, a plain one, one
# whose application creates the shared OpenGL context first and one with a text field, taking turns ROUNDS
# times under Xvfb; each is timed until its window is mapped and until it is first drawn into (a window
# can be mapped and still blank). Prints the medians and the median of the ratios taken within each round,
# with their spread. The program runs from a folder of its own with its update check in the state of
# nearly every start: the updater beside it and the download list checked within the hour.
# Run after a build: bench/startup.sh [ROUNDS]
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
    once() {  # window title, program and its arguments: milliseconds until the window is mapped and drawn
        (cd "$WORK" && "'"$root"'/build/bench/time_to_mapped" --drawn "$@") || exit 1
    }
    # The four take turns in every round, and each ratio is taken within its round: a stretch in which
    # the machine is slower for everything moves both sides of it.
    for _ in $(seq "$ROUNDS"); do
        client=$(once "ZQ-Connect" "$WORK/app/ZQConnect")
        bare=$(once "Bare window" "'"$root"'/build/bench/bare_window")
        bareGl=$(once "Bare GL window" "'"$root"'/build/bench/bare_window" --share-gl)
        bareText=$(once "Bare text window" "'"$root"'/build/bench/bare_window" --text)
        echo "$client $bare $bareGl $bareText"
    done >"$WORK/rounds"
    # Columns: mapped and drawn of ZQConnect (1, 2), of the plain window (3, 4), of the one with the GL
    # context (5, 6) and of the one with a text field (7, 8).
    column() { awk "{ print \$$1 }" "$WORK/rounds" | median; }
    ratio() { awk "{ printf \"%.2f\\n\", \$$1 / \$$2 }" "$WORK/rounds" | median; }
    spread() { awk "{ r = \$$1 / \$$2; if (NR == 1 || r < lo) lo = r; if (NR == 1 || r > hi) hi = r } END { printf \"%.2f–%.2f\", lo, hi }" "$WORK/rounds"; }
    against() {  # the bare window'"'"'s name, its column of the mapped time
        printf "  %s: mapped %s ms, ratio %s (%s); drawn %s ms, ratio %s (%s)\n" "$1" "$(column $2)" \
            "$(ratio 1 $2)" "$(spread 1 $2)" "$(column $(($2 + 1)))" "$(ratio 2 $(($2 + 1)))" "$(spread 2 $(($2 + 1)))"
    }
    printf "start-up to a shown window: ZQConnect mapped %s ms, drawn %s ms (median of %s rounds)\n" \
        "$(column 1)" "$(column 2)" "$ROUNDS"
    against "bare Qt window" 3
    against "bare Qt window with the shared GL context" 5
    against "bare Qt window with one text field" 7
'
