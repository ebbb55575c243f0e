#!/usr/bin/env bash
# Document numbering under contention on a throw-away PostgreSQL server on loopback:
#   numbering.sh [WORKERS] [COUNT] [ROUNDS]
# WORKERS processes (default 16) each take COUNT numbers (default 2000) from one counter through the
# library's next_slip_no; then pgbench runs the very statement the library sends (the same update of
# the same row, prepared): WORKERS pgbench processes of one client and COUNT transactions each, as
# every PC is its own process. The two sides take turns ROUNDS times (default 3) from the same counter
# state; the medians are compared. Every number the library handed out must be distinct, and the
# throughput must reach 80 % of pgbench's.
# pgbench's own threaded run (one process, WORKERS clients) is printed beside it: on a small virtual
# machine switching between processes costs far more than between threads, which is the whole gap
# between the two pgbench figures, and a PC never pays it (it has its own processor).
# The workers are the child processes of the concurrency test (tests/library).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/../.." && pwd)"
. "$src/bench/common/verdict.sh"
build="${RAVO_BUILD_DIR:-$src/build}"
workers="${1:-16}"
count="${2:-2000}"
rounds="${3:-3}"
port="${RAVO_BENCH_PG_PORT:-55441}"
worker="$build/tests/library/tst_numbering_concurrency"
[ -x "$worker" ] || { echo "build first: $worker is missing" >&2; exit 1; }

pgdir="$(mktemp -d /tmp/ravo-bench-num.XXXXXX)"
work="$(mktemp -d /tmp/ravo-bench-num-out.XXXXXX)"
cleanup() { "$src/scripts/pg-test-server.sh" stop "$pgdir"; rm -rf "$pgdir" "$work"; }
trap cleanup EXIT
"$src/scripts/pg-test-server.sh" start "$pgdir" "$port"
psql=(psql -X -h 127.0.0.1 -p "$port" -U postgres -q -v ON_ERROR_STOP=1)
"${psql[@]}" -c "create database numbering"
url="postgresql://postgres@127.0.0.1:$port/numbering"
"$worker" --worker setup "$url"
# The counter row exists before either side starts, and both sides see it analysed.
"${psql[@]}" -d numbering -c "insert into sactrl (ctrl_code, lead_code, ctrl_name, curr_no) values ('9', '100001', '銷貨單', 0)" -c "analyze"

# The statement the library sends for ctrl_code 9 / lead_code 100001, with its values as literals.
cat >"$work/next.sql" <<'SQL'
update sactrl set curr_no = curr_no + 1, ctrl_name = '銷貨單' where ctrl_code = '9' and lead_code = '100001' and curr_no < 999900 returning curr_no;
SQL

total=$((workers * count))
reset_counter() { "${psql[@]}" -d numbering -c "update sactrl set curr_no = 0 where ctrl_code = '9'" -c "vacuum sactrl"; }

# The library's side: starts the workers, releases them together, prints numbers per second.
run_library() {
    local go="$work/go-$1" pids=() i
    for i in $(seq 1 "$workers"); do
        "$worker" --worker slip "$url" "$count" "$go" >"$work/slip-$1-$i.out" 2>"$work/slip-$1-$i.err" &
        pids+=($!)
    done
    sleep 1
    local start end
    start=$(date +%s%3N)
    touch "$go"
    for p in "${pids[@]}"; do wait "$p"; done
    # From the start signal to the last worker's last number (each worker notes when it was done).
    end=$(sed -n 's/^done at //p' "$work"/slip-"$1"-*.err | sort -n | tail -1)
    local distinct
    distinct=$(cat "$work"/slip-"$1"-*.out | sort -u | wc -l)
    if [ "$distinct" != "$total" ]; then
        echo "FAIL: $total numbers handed out, only $distinct distinct" >&2
        exit 1
    fi
    echo "scale=0; $total * 1000 / ($end - $start)" | bc
}

# One pgbench process per worker. Each reports its rate without its connection time; the run's
# throughput is all numbers over the slowest process's time, so a process that started late and ran
# with less contention cannot make pgbench look slower.
run_pgbench() {
    local pids=() i
    for i in $(seq 1 "$workers"); do
        pgbench -n -M prepared -h 127.0.0.1 -p "$port" -U postgres -c 1 -j 1 -t "$count" \
            -f "$work/next.sql" numbering >"$work/pgbench-$i.out" 2>&1 &
        pids+=($!)
    done
    for i in "${pids[@]}"; do wait "$i"; done
    sed -n 's/^tps = \([0-9.]*\) .*without initial connection time.*/\1/p' "$work"/pgbench-*.out |
        awk -v count="$count" -v total="$total" -v n="$workers" '
            { t = count / $1; if (t > slowest) slowest = t; seen++ }
            END { if (seen != n || slowest <= 0) exit 1; printf "%d\n", total / slowest }'
}

run_pgbench_threads() {
    pgbench -n -M prepared -h 127.0.0.1 -p "$port" -U postgres -c "$workers" -j "$workers" -t "$count" \
        -f "$work/next.sql" numbering 2>/dev/null |
        sed -n 's/^tps = \([0-9.]*\) .*without initial connection time.*/\1/p' | cut -d. -f1
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

: >"$work/lib" ; : >"$work/pgb" ; : >"$work/pgbt"
for r in $(seq 1 "$rounds"); do
    reset_counter
    lib=$(run_library "$r"); echo "$lib" >>"$work/lib"
    reset_counter
    pgb=$(run_pgbench) || { echo "FAIL: a pgbench process did not finish its run" >&2; exit 1; }
    echo "$pgb" >>"$work/pgb"
    reset_counter
    pgbt=$(run_pgbench_threads); echo "$pgbt" >>"$work/pgbt"
    echo "round $r: next_slip_no $lib numbers/s, pgbench $pgb numbers/s ($pgbt in threads of one process)"
done
lib=$(median <"$work/lib"); pgb=$(median <"$work/pgb"); pgbt=$(median <"$work/pgbt")
ratio=$(echo "scale=2; $lib / $pgb" | bc)
echo "next_slip_no: $workers processes x $count numbers, all distinct; median $lib numbers/s against pgbench's $pgb in as many processes"
echo "pgbench in $workers threads of one process: $pgbt numbers/s (next_slip_no reaches $(echo "scale=2; $lib / $pgbt" | bc) of it)"
verdict "numbering vs pgbench" "$ratio" ">=" 0.80 "($lib / $pgb numbers/s)"
