#!/usr/bin/env bash
# Many supplier sessions on one PostgreSQL on loopback, with or without PgBouncer in front:
#   loadsim.sh [SESSIONS] [MINUTES]          (default 1000 sessions, 3 minutes a run)
# Environment:
#   LOADSIM_MODES    the runs, in turn, on one loaded platform (default "transaction"):
#                    direct       every session's connections straight to the server
#                    session      PgBouncer in session pooling (a server connection per client connection)
#                    transaction  PgBouncer in transaction pooling, the programs told so (database/transaction_pooler)
#   LOADSIM_SPEED    how much faster than the programs' own clock the sessions run (default 10)
#   LOADSIM_THREADS  simulator threads (default 16)
#   LOADSIM_SCALE    size of the demo platform loaded first (default 2)
#   LOADSIM_POOL_SIZE, LOADSIM_MAX_DB_CONNECTIONS, LOADSIM_SERVER_IDLE_TIMEOUT: PgBouncer's limits in
#                    transaction mode (default 1 server connection a user, no cap on the database, 60 s;
#                    docs/scaling.md says why)
#   RAVO_BENCH_PG_PORT  first of the ports used (default 55540; PgBouncer takes the next one)
# Each run ends with a PASS/FAIL line for p99 of every operation <= 50 ms and one for the checks (no
# error, no number handed out twice, no lock held twice, every session checked out).
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
build="${RAVO_BUILD_DIR:-$src/build}"
sessions="${1:-1000}"
minutes="${2:-3}"
modes="${LOADSIM_MODES:-transaction}"
speed="${LOADSIM_SPEED:-10}"
threads="${LOADSIM_THREADS:-16}"
scale="${LOADSIM_SCALE:-2}"
. "$src/bench/common/verdict.sh"
sim="$build/bench/loadsim/bench_loadsim"
[ -x "$sim" ] || { echo "build first: $sim is missing" >&2; exit 1; }
command -v pgbouncer >/dev/null || [ -x /usr/sbin/pgbouncer ] || { echo "pgbouncer is not installed" >&2; exit 1; }
pgbouncer_bin="$(command -v pgbouncer || echo /usr/sbin/pgbouncer)"

port="${RAVO_BENCH_PG_PORT:-55540}"
bport=$((port + 1))
dir="$(mktemp -d /tmp/ravo-bench-loadsim.XXXXXX)"
# PgBouncer refuses to run as root. setpriv, unlike runuser, keeps this shell's open-file limit, which
# PgBouncer needs raised: two sockets for every client connection it holds.
if [ "$(id -u)" = 0 ]; then as=(setpriv --reuid=postgres --regid=postgres --init-groups); else as=(); fi
files=$((4 * sessions + 1000))
ulimit -n "$files" 2>/dev/null || ulimit -n "$(ulimit -Hn)"
[ "$(ulimit -n)" -ge $((2 * sessions + 200)) ] || echo "warning: open-file limit $(ulimit -n) is too low for $sessions sessions" >&2
bouncer_pid=""
stop_bouncer() {
    if [ -n "$bouncer_pid" ]; then
        # PgBouncer itself, not the runuser in front of it (which would report being killed).
        kill "$(cat "$dir/pgbouncer.pid" 2>/dev/null)" 2>/dev/null || kill "$bouncer_pid" 2>/dev/null || true
        wait "$bouncer_pid" 2>/dev/null || true
        bouncer_pid=""
    fi
}
cleanup() { stop_bouncer; "$src/scripts/pg-test-server.sh" stop "$dir"; rm -rf "$dir"; }
trap cleanup EXIT
export RAVO_ROOT="$dir/root"

# Two connections a session and room for the owner's own: every mode gets the same server.
RAVO_PG_MAX_CONNECTIONS=$((2 * sessions + 50)) "$src/scripts/pg-test-server.sh" start "$dir" "$port"
psql=(psql -X -h 127.0.0.1 -p "$port" -U postgres -q -v ON_ERROR_STOP=1)
"${psql[@]}" -c "create database posdata" -c "create database dbsys"
base="postgresql://postgres@127.0.0.1:$port"
echo "loading the demo platform (scale $scale)"
"$build/apps/platformctl" demo --central "$base/posdata" --credentials "$base/dbsys" --scale "$scale" --seed 1 >/dev/null
# The row-level security policies make the planner's estimates of the polls high enough to start
# the JIT compiler on every statement (a quarter of a second of compiling for a 10-ms poll): the
# platform's short statements run without it, as docs/scaling.md explains.
"${psql[@]}" -c "alter database posdata set jit = off"
"${psql[@]}" -d posdata -c "vacuum analyze"

# The users are made on the first run; PgBouncer learns their SCRAM secrets from the server, so that
# it checks each user's password itself and logs in to the server as that user.
userlist() {
    "${psql[@]}" -At -d posdata \
        -c "select '\"' || rolname || '\" \"' || rolpassword || '\"' from pg_authid where rolpassword is not null" \
        >"$dir/userlist.txt"
    [ "$(id -u)" = 0 ] && chown postgres "$dir/userlist.txt"
    return 0
}

start_bouncer() {
    local mode="$1"
    userlist
    cat >"$dir/pgbouncer.ini" <<INI
[databases]
posdata = host=127.0.0.1 port=$port dbname=posdata

[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $bport
unix_socket_dir =
auth_type = scram-sha-256
auth_file = $dir/userlist.txt
pool_mode = $mode
max_client_conn = $((2 * sessions + 100))
; psqlODBC sends it at connect (the programs' ODBC data sources); harmless for the simulator.
ignore_startup_parameters = extra_float_digits
; Every supplier logs in as a role of its own: a pool per user. In session mode a session's two
; connections (DBS0 and DBS) need two server connections; in transaction mode they take turns on one.
; A cap on the database would make a user whose pool is empty wait until another pool's idle
; connection times out, so there is none by default.
default_pool_size = $([ "$mode" = transaction ] && echo "${LOADSIM_POOL_SIZE:-1}" || echo 2)
max_db_connections = $([ "$mode" = transaction ] && echo "${LOADSIM_MAX_DB_CONNECTIONS:-0}" || echo 0)
server_idle_timeout = $([ "$mode" = transaction ] && echo "${LOADSIM_SERVER_IDLE_TIMEOUT:-60}" || echo 600)
server_login_retry = 1
logfile = $dir/pgbouncer.log
pidfile = $dir/pgbouncer.pid
INI
    [ "$(id -u)" = 0 ] && chown postgres "$dir/pgbouncer.ini"
    "${as[@]}" "$pgbouncer_bin" -q "$dir/pgbouncer.ini" &
    bouncer_pid=$!
    for _ in $(seq 50); do
        (exec 3<>"/dev/tcp/127.0.0.1/$bport") 2>/dev/null && return 0
        sleep 0.1
    done
    echo "pgbouncer did not start:" >&2
    cat "$dir/pgbouncer.log" >&2 || true
    return 1
}

status=0
for mode in $modes; do
    echo
    echo "== $mode: $sessions sessions, $minutes min =="
    at="127.0.0.1:$port"
    settings=()
    case "$mode" in
    direct) ;;
    session | transaction)
        # The users must exist before PgBouncer reads their secrets.
        "$sim" --central "$base/posdata" --credentials "$base/dbsys" --sessions-at "127.0.0.1:$port" \
            --sessions "$sessions" --setup-only
        start_bouncer "$mode"
        at="127.0.0.1:$bport"
        if [ "$mode" = transaction ]; then
            printf '[database]\ntransaction_pooler=true\n' >"$dir/ravo.ini"
            settings=(env RAVO_SETTINGS="$dir/ravo.ini")
        fi
        ;;
    *)
        echo "unknown mode $mode" >&2
        exit 2
        ;;
    esac
    echo "load before: $(uptime)"
    "${settings[@]}" "$sim" --central "$base/posdata" --credentials "$base/dbsys" --sessions-at "$at" \
        --sessions "$sessions" --minutes "$minutes" --speed "$speed" --threads "$threads" --label "$mode" \
        | tee "$dir/run.log"
    echo "load after: $(uptime)"
    stop_bouncer
    result="$(grep '^RESULT ' "$dir/run.log" || true)"
    if [ -z "$result" ]; then
        echo "the simulator gave no result" >&2
        status=1
        continue
    fi
    value() {
        local v
        v="$(sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$result")"
        echo "${v:-0}"
    }
    p99="$(value worst_p99_ms)"
    # Operations the simulator could not start before their session ended mean the load was not
    # delivered: the run proves nothing then.
    faults=$(($(value errors) + $(value duplicates) + $(value double_locks) + $(value open_sessions) + $(value left_locks) + $(value skipped)))
    verdict "load sim $mode p99 ms" "$p99" "<=" 50 \
        "$sessions sessions, worst $(value worst_op), $(value ops_per_s) ops/s, server held $(value peak_server_connections) connections" ||
        status=1
    # Printed beside the target, not instead of it: the operations of PCs already logged in.
    verdict "load sim $mode p99 ms without login" "$(value worst_running_p99_ms)" "<=" 50 \
        "worst $(value worst_running_op); a login's two connections take about 50 ms on their own" || true
    clean=0
    [ "$faults" = 0 ] && clean=1
    verdict "load sim $mode checks" "$clean" ">=" 1 \
        "errors $(value errors), duplicates $(value duplicates), double locks $(value double_locks), open sessions $(value open_sessions), locks left $(value left_locks), not run in time $(value skipped)" ||
        status=1
done
exit $status
