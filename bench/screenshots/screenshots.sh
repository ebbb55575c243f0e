#!/usr/bin/env bash
# Shoots the portal, sordeskx's menu, the order window with lines and the printing window on the
# embedded demo platform on a virtual 1280x800 display, into docs/screenshots/.
#   bash bench/screenshots/screenshots.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/../.." && pwd)"
build="${RAVO_BUILD_DIR:-$src/build}"
out="$src/docs/screenshots"
mkdir -p "$out"

work="$(mktemp -d /tmp/ravo-shots.XXXXXX)"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" ODBCINI="$work/odbc.ini"
export RAVO_ROOT="$work/root"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$RAVO_ROOT/db"
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
for n in $(seq 80 89); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    break
done
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
export QT_QPA_PLATFORM=xcb

ctl="$build/apps/platformctl"
central="sqlite:$RAVO_ROOT/db/posdata.db"
credentials="sqlite:$RAVO_ROOT/db/dbsys.db"
"$ctl" init --central "$central" --credentials "$credentials" >/dev/null
demo_out="$("$ctl" demo --central "$central" --credentials "$credentials" --scale 1 --seed 1)"
"$ctl" datasources --central "$central" --credentials "$credentials" >/dev/null
read -r user password account < <(awk '$4 == "supplier" { print $1, $2, $5; exit }' <<<"$demo_out")
portal_version="$(sqlite3 "$RAVO_ROOT/db/posdata.db" "select curr_ver from ssproj where proj_id = 'lobbyx'")"
"$build/bench/screenshots/shoot_windows" "$out" "$user" "$password" "$account" "$portal_version"

# The installed portal's first start on a PC that was never pointed at a platform.
fresh="$work/fresh"
mkdir -p "$fresh/home" "$fresh/config" "$fresh/data" "$fresh/root"
HOME="$fresh/home" XDG_CONFIG_HOME="$fresh/config" XDG_DATA_HOME="$fresh/data" ODBCINI="$fresh/odbc.ini" \
    RAVO_ROOT="$fresh/root" "$build/apps/lobbyx" >/dev/null 2>&1 &
portal=$!
sleep 4
import -window root -trim "$out/first-start.png"
kill "$portal" 2>/dev/null || true
