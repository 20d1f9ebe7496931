#!/usr/bin/env bash
# zqtool download against curl, fetching the same large file from the stand-in's download server, taking
# turns ROUNDS times each (the start of each program included): the median times, curl's time against
# zqtool's (above 1, zqtool is faster), and each program's median and highest peak memory. Run after a
# build:
#   bench/zqtool_download.sh [ROUNDS] [MIB]
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
rounds=${1:-20}
mib=${2:-256}
work=$(mktemp -d)
trap 'kill "${ZQ_SERVER_PID:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
cache() { sed -n "s/^$1:STRING=//p" "$ZQ_BUILD/CMakeCache.txt"; }
scheme=http
grep -q '^ZQ_DOWNLOAD_TLS:BOOL=ON$' "$ZQ_BUILD/CMakeCache.txt" && scheme=https

"$ZQ_BUILD/standin/server/zqserver" --demo "$work/server" --large-file "$mib" >/dev/null
zq_start_server "$work/server" --rest-port 0 --download-port 0
# The credentials go to both programs in the address, as the download list gives them; nothing prints it.
url="$scheme://$(cache ZQ_DOWNLOAD_USER):$(cache ZQ_DOWNLOAD_PASSWORD)@127.0.0.1:$ZQ_SERVER_DOWNLOAD_PORT"
url+=/downloads/Bench/Large.bin
ca=()
[ "$scheme" = https ] && ca=(--cacert "$work/server/ca.pem") # written by the server at its start
mkdir "$work/zqtool" "$work/curl"

# Prints "seconds peak-KiB" of one run of a program.
timed() {
    python3 -c '
import resource, subprocess, sys, time
start = time.perf_counter()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, timeout=600)
print(time.perf_counter() - start, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}
for _ in $(seq "$rounds"); do
    rm -f "$work/zqtool/"* "$work/curl/"*
    timed "$ZQ_BUILD/app/zqtool" download --to "$work/zqtool" "$url" >>"$work/zqtool.times"
    timed curl -sSf "${ca[@]}" -o "$work/curl/Large.bin" "$url" >>"$work/curl.times"
done
[ "$(stat -c %s "$work/zqtool/Large.bin")" -eq $((mib * 1024 * 1024)) ] || {
    echo "zqtool did not fetch the whole file" >&2
    exit 1
}
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
highest() { sort -g | tail -1; }
zq=$(cut -d' ' -f1 "$work/zqtool.times" | median)
cu=$(cut -d' ' -f1 "$work/curl.times" | median)
printf 'median of %d runs each, %d MiB\n' "$rounds" "$mib"
awk -v zq="$zq" -v cu="$cu" 'BEGIN { printf "zqtool download %8.3f s   curl %8.3f s   speed ratio %5.2f\n", zq, cu, cu / zq }'
for program in zqtool curl; do
    peaks=$(cut -d' ' -f2 "$work/$program.times")
    awk -v name="$program" -v m="$(echo "$peaks" | median)" -v h="$(echo "$peaks" | highest)" \
        'BEGIN { printf "%-7s peak memory: median %6.1f MiB, highest %6.1f MiB\n", name, m / 1024, h / 1024 }'
done
