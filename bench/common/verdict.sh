# Sourced by the benchmark scripts. verdict NAME RATIO OP TARGET [DETAIL]: prints the benchmark's
# one-line result, "PASS" when RATIO OP TARGET holds (OP is <= or >=), and adds the line to the
# summary file bench/run.sh collects (RAVO_BENCH_SUMMARY). Returns 1 on FAIL.
verdict() {
    local name="$1" ratio="$2" op="$3" target="$4" detail="${5:-}" ok
    if [ "$op" = "<=" ]; then
        ok=$(echo "$ratio > 0 && $ratio <= $target" | bc -l)
    else
        ok=$(echo "$ratio >= $target" | bc -l)
    fi
    local word=FAIL
    [ "$ok" = 1 ] && word=PASS
    local line
    line=$(printf '%-28s %s  ratio %s (target %s %s)%s' "$name" "$word" "$ratio" "$op" "$target" "${detail:+  $detail}")
    echo "$line"
    [ -n "${RAVO_BENCH_SUMMARY:-}" ] && echo "$line" >>"$RAVO_BENCH_SUMMARY"
    [ "$word" = PASS ]
}
