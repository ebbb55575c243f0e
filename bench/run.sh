#!/usr/bin/env bash
# Runs every benchmark after a build and ends with one line per benchmark: PASS or FAIL, with the
# ratio against its target where the benchmark measures one.
#   run.sh [SCALE]    (SCALE of the demo platform the database benchmarks load; default 100)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${RAVO_BUILD_DIR:-$here/../build}"
scale="${1:-100}"
bash "$here/../scripts/build.sh" || exit 1
export RAVO_BENCH_SUMMARY
RAVO_BENCH_SUMMARY="$(mktemp /tmp/ravo-bench-summary.XXXXXX)"
trap 'rm -f "$RAVO_BENCH_SUMMARY"' EXIT

# step NAME COMMAND...: runs one benchmark; one that wrote no line of its own to the summary gets
# one from its exit status.
step() {
    local name="$1" before after
    shift
    echo "== $name =="
    before=$(wc -l <"$RAVO_BENCH_SUMMARY")
    "$@"
    local status=$?
    after=$(wc -l <"$RAVO_BENCH_SUMMARY")
    if [ "$after" = "$before" ]; then
        local word=PASS
        [ "$status" = 0 ] || word=FAIL
        printf '%-28s %s  (exit status %s)\n' "$name" "$word" "$status" >>"$RAVO_BENCH_SUMMARY"
    fi
}

step "report engine" "$build/bench/report/bench_report" 1000
step "grid scrolling" "$build/bench/report/bench_grid"
step "demo load" bash "$here/demo-scale.sh" "$scale"
step "numbering" bash "$here/numbering/numbering.sh"
step "order window" bash "$here/orders/orders.sh" "$scale"
step "replenishment" bash "$here/replenishment/replenishment.sh"
step "sales reports" bash "$here/salesinfo/salesinfo.sh" "$scale"
step "summaries" bash "$here/summaries/summaries.sh" "$scale"
step "start-up" bash "$here/startup/startup.sh"
step "load simulator" bash "$here/loadsim/loadsim.sh"

echo
echo "== summary =="
cat "$RAVO_BENCH_SUMMARY"
! grep -q ' FAIL ' "$RAVO_BENCH_SUMMARY"
