# Shared by ./run and ./test: installs the Debian packages the build needs and builds the project.
# Source it from the repository root.

ZQ_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ZQ_BUILD="$ZQ_ROOT/build"

ZQ_PACKAGES=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-base-private-dev
    zlib1g-dev libcrypt-dev libsqlite3-dev sqlite3 openssl libsodium-dev minisign
    qt6-webengine-dev qt6-translations-l10n
    xvfb xauth xdotool libx11-dev libxdamage-dev libgl1-mesa-dri fonts-dejavu-core
    curl tinyproxy-bin python3 clang-14 libclang-rt-14-dev
    lintian desktop-file-utils appstream man-db
    qtkeychain-qt6-dev libsecret-1-0 gnome-keyring libsecret-tools dbus
    at-spi2-core python3-pyatspi
)

zq_install_packages() {
    local missing=()
    local package
    for package in "${ZQ_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

zq_build() {
    cmake -S "$ZQ_ROOT" -B "$ZQ_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQ_WARNINGS_AS_ERRORS=ON >/dev/null
    cmake --build "$ZQ_BUILD" -j "$(nproc)"
}

# The fuzz targets, listed once in fuzz/targets.txt, which fuzz/CMakeLists.txt reads too.
mapfile -t ZQ_FUZZ_TARGETS <"$ZQ_ROOT/fuzz/targets.txt"

# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers) in build-fuzz and runs
# each for a few seconds from its seed corpus in fuzz/corpus (copied, so the repository stays as it is).
# A finding fails the run; its input is left in the printed folder.
zq_fuzz_smoke() {
    local seconds=${1:-10}
    local build="$ZQ_ROOT/build-fuzz"
    CXX=clang++-14 cmake -S "$ZQ_ROOT" -B "$build" -DZQ_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZQ_WARNINGS_AS_ERRORS=ON >/dev/null
    cmake --build "$build" -j "$(nproc)" --target "${ZQ_FUZZ_TARGETS[@]}"
    local work passed=0 failed=0 target corpus
    work=$(mktemp -d /tmp/zq-fuzz.XXXXXX)
    for target in "${ZQ_FUZZ_TARGETS[@]}"; do
        corpus="$work/${target#fuzz_}"
        mkdir -p "$corpus"
        [ -d "$ZQ_ROOT/fuzz/corpus/${target#fuzz_}" ] && cp -r "$ZQ_ROOT/fuzz/corpus/${target#fuzz_}/." "$corpus/"
        if (cd "$work" && "$build/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=30 \
                "$corpus" >"$work/$target.log" 2>&1); then
            echo "fuzz $target: $(grep -o 'Done [0-9]* runs' "$work/$target.log" | tail -n 1), no finding"
            passed=$((passed + 1))
        else
            echo "fuzz $target: FINDING, see $work/$target.log"
            tail -n 40 "$work/$target.log"
            failed=$((failed + 1))
        fi
    done
    echo "fuzz: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

# Qt wants a private runtime folder; without one it warns on every start.
zq_runtime_dir() {
    if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
        XDG_RUNTIME_DIR=$(mktemp -d /tmp/zq-runtime.XXXXXX)
        chmod 700 "$XDG_RUNTIME_DIR"
        export XDG_RUNTIME_DIR
    fi
}

# The whole test suite once more, built with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan
# (the stand-in server the tests start included). Leak reports are off: Qt and the graphics libraries keep
# process-long allocations that would drown them.
zq_sanitized_tests() {
    local build="$ZQ_ROOT/build-asan"
    local sanitizers="-fsanitize=address,undefined"
    cmake -S "$ZQ_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQ_WARNINGS_AS_ERRORS=ON \
        -DCMAKE_CXX_FLAGS="$sanitizers -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
        -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" \
        -DCMAKE_MODULE_LINKER_FLAGS="$sanitizers" >/dev/null
    cmake --build "$build" -j "$(nproc)"
    # new_delete_type_mismatch is off: Qt WebEngine 6.4's Chromium frees one of its own objects through a
    # smaller type when a page closes during a load, which the page tests do.
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:new_delete_type_mismatch=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
}

# Runs ZQConnect in the folder $1 (whose PLXConfig.conf holds a saved login) under Xvfb, logs it in with a
# simulated Enter key in the login bar, waits $3 seconds for the login and the page it opens, and saves a
# picture of the screen as $2. $4, when given, are xdotool commands run after that, before the picture (a
# click into the page). The stand-in server must be serving on the build's ports. ZQ_CLIENT names another
# program to run (an installed one), ZQ_CLIENT_USER a user to run it as, ZQ_SCREEN the screen's size
# (849x660 unless given).
zq_logged_in_screenshot() {
    local client_dir=$1 picture=$2 settle=${3:-6} actions=${4:-}
    local as_user=()
    [ -z "${ZQ_CLIENT_USER:-}" ] || as_user=(runuser -u "$ZQ_CLIENT_USER" --)
    (cd "$client_dir" && "${as_user[@]}" xvfb-run -a -s "-screen 0 ${ZQ_SCREEN:-849x660}x24" bash -c '
        "$1" & client=$!
        status=0
        window=$(timeout 30 xdotool search --sync --name "ZQ-Connect") || status=1
        if [ $status -eq 0 ]; then
            xdotool windowfocus --sync "$window" && sleep 1 && xdotool key Return
            sleep "$4"
            [ -z "$5" ] || { xdotool $5 && sleep 1; }
            "$2" "$3" 30 || status=$?
        fi
        kill "$client" 2>/dev/null
        wait "$client" 2>/dev/null || true
        exit $status
    ' _ "${ZQ_CLIENT:-$ZQ_BUILD/app/ZQConnect}" "$ZQ_BUILD/tools/screengrab" "$picture" "$settle" "$actions")
}

# zq_start_server DATA [OPTION...]: starts zqserver on the data folder in the background (its process id:
# ZQ_SERVER_PID) and waits until it serves (its ports: ZQ_SERVER_REST_PORT, ZQ_SERVER_DOWNLOAD_PORT); a
# build that reaches the download server over HTTPS (ZQ_DOWNLOAD_TLS) gets a download port over TLS.
zq_start_server() {
    local tls=()
    grep -q '^ZQ_DOWNLOAD_TLS:BOOL=ON$' "$ZQ_BUILD/CMakeCache.txt" && tls=(--download-tls)
    coproc ZQ_SERVER { exec "$ZQ_BUILD/standin/server/zqserver" --data "$@" "${tls[@]}"; }
    local line
    while IFS= read -r -t 60 line <&"${ZQ_SERVER[0]}"; do
        case $line in
        "rest-port "*) ZQ_SERVER_REST_PORT=${line#rest-port } ;;
        "download-port "*) ZQ_SERVER_DOWNLOAD_PORT=${line#download-port } ;;
        "zqserver ready") return 0 ;;
        esac
    done
    echo "zqserver did not start" >&2
    return 1
}
