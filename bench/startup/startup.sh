#!/usr/bin/env bash
# sordeskx's start until its menu window is up, against minimal_start (a bare Qt program that logs in
# to the same central database, reads the user's row and shows a window with a menu), on a virtual
# display against the embedded demo platform:
#   bash bench/startup/startup.sh [RUNS]
# The two take turns RUNS times (default 15); each start is timed by start_until_mapped from launch until
# its window is mapped (sordeskx maps its menu only after its start-up checks), the same way for both,
# and the medians are compared. Target: sordeskx <= 1.3x.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/../.." && pwd)"
. "$src/bench/common/verdict.sh"
build="${RAVO_BUILD_DIR:-$src/build}"
runs="${1:-15}"
minimal="$build/bench/startup/minimal_start"
timer="$build/bench/startup/start_until_mapped"
for tool in "$minimal" "$timer"; do
    [ -x "$tool" ] || { echo "build first: $tool is missing" >&2; exit 1; }
done

work="$(mktemp -d /tmp/ravo-startup-bench.XXXXXX)"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" ODBCINI="$work/odbc.ini"
export RAVO_ROOT="$work/root"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$RAVO_ROOT/db"
cd "$work"
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"; true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 80 89); do
        [ -e "/tmp/.X$n-lock" ] && continue
        # As on a desktop, the display does not reset whenever its last client leaves.
        Xvfb ":$n" -noreset -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        export DISPLAY=":$n"
        break
    done
fi
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "no display at $DISPLAY" >&2; exit 1; }
export QT_QPA_PLATFORM=xcb

ctl="$build/apps/platformctl"
central="sqlite:$RAVO_ROOT/db/posdata.db"
credentials="sqlite:$RAVO_ROOT/db/dbsys.db"
"$ctl" init --central "$central" --credentials "$credentials" >/dev/null
demo_out="$("$ctl" demo --central "$central" --credentials "$credentials" --scale 1 --seed 1)"
"$ctl" datasources --central "$central" --credentials "$credentials" >/dev/null
read -r user password account < <(awk '$4 == "supplier" { print $1, $2, $5; exit }' <<<"$demo_out")
portal_version="$(sqlite3 "$RAVO_ROOT/db/posdata.db" "select curr_ver from ssproj where proj_id = 'lobbyx'")"
# The floor's own login to the central database, hashed as the platform's logins are.
floor_password="$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')"
"$minimal" --add-login "$RAVO_ROOT/db/posdata.db" bench_floor "$floor_password" || {
    echo "cannot add the minimal program's login" >&2; exit 1; }

# start NAME COMMAND...: milliseconds from launch until a window of class NAME is mapped; the program
# is then ended. Prints nothing when no window was mapped within 30 s.
start() {
    local name="$1"
    shift
    "$timer" "$name" "$@" 2>"$work/$name.log"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
: >"$work/ours"; : >"$work/floor"
for i in $(seq "$runs"); do
    runs_before=$(sqlite3 "$RAVO_ROOT/db/posdata.db" "select count(*) from ssulog where prog_id = 'sordesk'")
    ours=$(start sordeskx "$build/apps/sordeskx" "$user" "$password" x T x "$portal_version") || {
        echo "sordeskx start $i: no menu window; log:"; cat "$work/sordeskx.log"; exit 1; }
    # A refusal's message box is a window of the program too: only a start that passed its checks
    # and wrote its session log row counts.
    runs_after=$(sqlite3 "$RAVO_ROOT/db/posdata.db" "select count(*) from ssulog where prog_id = 'sordesk'")
    [ "$runs_after" -eq $((runs_before + 1)) ] || {
        echo "sordeskx start $i: the start-up did not complete (no session log row); log:"
        cat "$work/sordeskx.log"; exit 1; }
    # A killed run stays in the session log; close it so the next start is not refused.
    sqlite3 "$RAVO_ROOT/db/posdata.db" "update ssulog set check_out = 'Y' where check_out is null or check_out <> 'Y'"
    floor=$(start minimal_start "$minimal" "$RAVO_ROOT/db/posdata.db" "$user" bench_floor "$floor_password") || {
        echo "minimal_start $i: no window; log:"; cat "$work/minimal_start.log"; exit 1; }
    echo "$ours" >>"$work/ours"; echo "$floor" >>"$work/floor"
    echo "run $i: sordeskx $ours ms, minimal Qt program $floor ms"
done
ours=$(median <"$work/ours"); floor=$(median <"$work/floor")
ratio=$(echo "scale=2; $ours / $floor" | bc)
verdict "sordeskx start" "$ratio" "<=" 1.30 "(medians $ours / $floor ms of $runs starts each)"
