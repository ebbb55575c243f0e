#!/usr/bin/env bash
# Document numbering under contention on a throw-away PostgreSQL server on loopback: WORKERS
# processes (default 16) each take COUNT numbers (default 2000) from one counter through the
# library's next_slip_no, then the same through a bare UPDATE ... RETURNING loop. Checks that every
# number was handed out once and reports both throughputs.
# The workers are the child processes of the concurrency test (tests/library).
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
build="${RAVO_BUILD_DIR:-$src/build}"
workers="${1:-16}"
count="${2:-2000}"
port="${RAVO_BENCH_PG_PORT:-55441}"
worker="$build/tests/library/tst_numbering_concurrency"
[ -x "$worker" ] || { echo "build first: $worker is missing" >&2; exit 1; }

pgdir="$(mktemp -d /tmp/ravo-bench-num.XXXXXX)"
work="$(mktemp -d /tmp/ravo-bench-num-out.XXXXXX)"
cleanup() { "$src/scripts/pg-test-server.sh" stop "$pgdir"; rm -rf "$pgdir" "$work"; }
trap cleanup EXIT
"$src/scripts/pg-test-server.sh" start "$pgdir" "$port"
psql=(psql -h 127.0.0.1 -p "$port" -U postgres -q -v ON_ERROR_STOP=1)
"${psql[@]}" -c "create database numbering"
url="postgresql://postgres@127.0.0.1:$port/numbering"
"$worker" --worker setup "$url"

# run MODE: starts the workers, releases them together, prints the elapsed seconds.
run() {
    local mode="$1" go="$work/go-$1"
    local pids=()
    for i in $(seq 1 "$workers"); do
        "$worker" --worker "$mode" "$url" "$count" "$go" >"$work/$mode-$i.out" &
        pids+=($!)
    done
    sleep 1
    local start end
    start=$(date +%s.%N)
    touch "$go"
    for p in "${pids[@]}"; do wait "$p"; done
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

total=$((workers * count))
lib_secs=$(run slip)
distinct=$(cat "$work"/slip-*.out | sort -u | wc -l)
last=$(cat "$work"/slip-*.out | sort | tail -1)
if [ "$distinct" != "$total" ]; then
    echo "FAIL: $total numbers handed out, only $distinct distinct" >&2
    exit 1
fi
echo "next_slip_no: $total distinct numbers (last $last) in ${lib_secs}s: $(echo "$total / $lib_secs" | bc) numbers/s"

"${psql[@]}" -d numbering -c "update sactrl set curr_no = 0"
bare_secs=$(run bare)
bare_distinct=$(cat "$work"/bare-*.out | sort -u | wc -l)
echo "bare UPDATE ... RETURNING: $bare_distinct distinct numbers in ${bare_secs}s: $(echo "$total / $bare_secs" | bc) numbers/s"
echo "library / bare time: $(echo "scale=2; $lib_secs / $bare_secs" | bc)"
