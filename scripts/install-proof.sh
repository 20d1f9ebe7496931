#!/usr/bin/env bash
# Proof by installing: builds the Debian package, has lintian check it, installs it as a user would
# (apt-get install ./zqconnect_….deb), checks the installed files, runs the installed zqconnect --version,
# starts the installed program headless as an unprivileged user against the stand-in, logs in and saves a
# screenshot (build/install-proof.png), then purges the package and checks that nothing of it is left.
# Needs root (it installs a package) and the build of ./test; .ci/run runs it.
set -euo pipefail
source "$(dirname "$0")/common.sh"
[ "$(id -u)" -eq 0 ] || { echo "install-proof: run it as root (it installs a package)" >&2; exit 1; }

cmake --build "$ZQ_BUILD" --target package >/dev/null
deb=$(ls "$ZQ_BUILD"/zqconnect_*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
lintian --fail-on error,warning "$deb"

export DEBIAN_FRONTEND=noninteractive
apt-get purge -y -q zqconnect >/dev/null 2>&1 || true
apt-get install -y -q "$deb" >/dev/null
installed=$(dpkg-query -L zqconnect)
echo "installed: $(dpkg-query -W -f='${Installed-Size}' zqconnect) KiB"

app_id=de.zqsoftware.ZQConnect
desktop-file-validate "/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "/usr/share/metainfo/$app_id.metainfo.xml" >/dev/null
test -f "/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
test -f "/usr/share/icons/hicolor/48x48/apps/$app_id.png"
man -w zqconnect >/dev/null
man -w zqtool >/dev/null
zqconnect --version | grep -q '^ZQConnect [0-9.]*$'
zqtool --help | grep -q '^usage: zqtool'

# The installed program, started as a user who cannot write where it is installed.
user=zqproof
id "$user" >/dev/null 2>&1 || useradd --create-home --shell /usr/sbin/nologin "$user"
work=$(mktemp -d /tmp/zq-install-proof.XXXXXX)
trap 'kill "${ZQ_SERVER_PID:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
"$ZQ_BUILD/standin/server/zqserver" --demo "$work/server" >/dev/null
zq_start_server "$work/server"
mkdir -p "$work/client" "$work/runtime"
chown "$user" "$work/client" "$work/runtime"
chmod 700 "$work/runtime"
chmod 755 "$work"
runuser -u "$user" -- zqtool config write "$work/client/PLXConfig.conf" \
    --username admin@ps-nord.de --password zqdemo --save-login true --last-tab 0
XDG_RUNTIME_DIR="$work/runtime" ZQ_CLIENT=/usr/bin/zqconnect ZQ_CLIENT_USER=$user \
    zq_logged_in_screenshot "$work/client" "$work/client/shot.png" 8
cp "$work/client/shot.png" "$ZQ_BUILD/install-proof.png"
echo "screenshot of the installed program: $ZQ_BUILD/install-proof.png"

apt-get purge -y -q zqconnect >/dev/null
if dpkg-query -W zqconnect >/dev/null 2>&1; then
    echo "install-proof: zqconnect is still known to dpkg after the purge" >&2
    exit 1
fi
left=0
while IFS= read -r path; do
    # Folders that other packages share (/usr/share/icons/…) stay; every file and folder of its own goes.
    if [ -e "$path" ] && { [ ! -d "$path" ] || [[ "$path" == */zqconnect* ]]; }; then
        echo "install-proof: left after the purge: $path" >&2
        left=1
    fi
done <<<"$installed"
[ "$left" -eq 0 ]
echo "install-proof: installed, ran and purged cleanly"
