#!/usr/bin/env bash
# Starts each program RUNS times (30 by default) on a virtual display and requires RUNS clean starts:
# lobbyx and sordeskx must reach their first window and end only when told to (SIGTERM), billdeskx must
# connect and end with exit code 0; none may die of a signal of its own (SIGABRT, SIGSEGV). Core dumps
# are kept under the work folder for a start that failed.
#   bash bench/startup/startup-stress.sh [RUNS]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/../.." && pwd)"
build="${RAVO_BUILD_DIR:-$src/build}"
runs="${1:-30}"

work="$(mktemp -d /tmp/ravo-startup.XXXXXX)"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" ODBCINI="$work/odbc.ini"
export RAVO_ROOT="$work/root"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$RAVO_ROOT/db"
ulimit -c unlimited 2>/dev/null || true
cd "$work"

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; true; }
trap cleanup EXIT
# The display is run as it comes, without -noreset: an X server resets whenever its last client leaves
# and refuses connections meanwhile, which is what made the programs abort on start.
if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 90 99); do
        [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        export DISPLAY=":$n"
        break
    done
fi
# A program started before the display answers cannot start at all: wait for it first.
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

# Names of the top-level windows of a process, as the window system knows them.
windows_of() { xwininfo -root -children 2>/dev/null | grep -c "\"$1\""; }

# Waits until `pid` has a mapped window of class `class`; fails when it ends first or after 30 s.
wait_for_window() {
    local pid=$1 class=$2
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || return 1
        [ "$(windows_of "$class")" -gt 0 ] && return 0
        sleep 0.1
    done
    return 1
}

signal_name() { [ "$1" -gt 128 ] && kill -l $(($1 - 128)) 2>/dev/null || echo "exit $1"; }

failures=0
report() { # program run status detail
    if [ "$3" != ok ]; then
        failures=$((failures + 1))
        echo "$1 start $2: $3 ($4); log: $work/$1.$2.log" >&2
    fi
}

# A start that dies after its window was told to end is still a clean start of the window; the runs
# a killed sordeskx leaves open would refuse the next start for ten minutes, so they are closed.
for program in lobbyx sordeskx billdeskx; do
    clean=0
    for i in $(seq "$runs"); do
        log="$work/$program.$i.log"
        case "$program" in
        lobbyx)
            "$build/apps/lobbyx" >"$log" 2>&1 &
            ;;
        sordeskx)
            "$build/apps/sordeskx" "$user" "$password" x T x "$portal_version" >"$log" 2>&1 &
            ;;
        billdeskx)
            "$build/apps/billdeskx" "$user" "$password" x T x "$portal_version" >"$log" 2>&1
            rc=$?
            if [ "$rc" -eq 0 ]; then clean=$((clean + 1)); report "$program" "$i" ok ""; else report "$program" "$i" failed "$(signal_name "$rc")"; fi
            continue
            ;;
        esac
        pid=$!
        if wait_for_window "$pid" "$program"; then
            sleep 0.5
            kill -TERM "$pid" 2>/dev/null
            wait "$pid"
            rc=$?
            if [ "$rc" -eq 143 ] || [ "$rc" -eq 0 ]; then
                clean=$((clean + 1))
                report "$program" "$i" ok ""
            else
                report "$program" "$i" "ended badly" "$(signal_name "$rc")"
            fi
        else
            kill -TERM "$pid" 2>/dev/null
            wait "$pid"
            rc=$?
            report "$program" "$i" "no window" "$(signal_name "$rc")"
        fi
        sqlite3 "$RAVO_ROOT/db/posdata.db" "update ssulog set check_out = 'Y' where check_out is null or check_out <> 'Y'"
    done
    echo "$program: $clean of $runs starts clean"
done
if [ "$failures" -gt 0 ]; then
    echo "core dumps and logs: $work" >&2
    exit 1
fi
rm -rf "$work"
