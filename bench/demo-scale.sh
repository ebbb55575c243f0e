#!/usr/bin/env bash
# Times `platformctl demo --scale N` (default 100) on a throw-away PostgreSQL server on loopback.
# Target: scale 100 (about one million slip headers, ten million lines) in under 10 minutes.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="${RAVO_BUILD_DIR:-$src/build}"
scale="${1:-100}"
port="${RAVO_BENCH_PG_PORT:-55439}"
pgdir="$(mktemp -d /tmp/ravo-bench-pg.XXXXXX)"
cleanup() { "$src/scripts/pg-test-server.sh" stop "$pgdir"; rm -rf "$pgdir"; }
trap cleanup EXIT
# The demo writes the portal's address file under the root; a throw-away server must not become the
# address the user's own portal starts from.
export RAVO_ROOT="$pgdir/root"
"$src/scripts/pg-test-server.sh" start "$pgdir" "$port"
psql=(psql -h 127.0.0.1 -p "$port" -U postgres -q -v ON_ERROR_STOP=1)
"${psql[@]}" -c "create database posdata" -c "create database dbsys"
base="postgresql://postgres@127.0.0.1:$port"
start=$(date +%s.%N)
"$build/apps/platformctl" demo --central "$base/posdata" --credentials "$base/dbsys" --scale "$scale" --seed 1 >/dev/null
end=$(date +%s.%N)
secs=$(echo "$end - $start" | bc)
heads=$("${psql[@]}" -d posdata -At -c "select count(*) from epuslpm")
lines=$("${psql[@]}" -d posdata -At -c "select count(*) from epuslip")
echo "demo --scale $scale: $heads slip headers, $lines lines in ${secs}s (target: 600s at scale 100)"
# The plans of the order window's queries at this scale.
"${psql[@]}" -d posdata -c "analyze" -c "explain select a.* from epuslpm a where a.slip_code = 'P'
  and exists (select 1 from fctycomp lnk where lnk.bran_comp = a.bran_comp and lnk.fcty_no = a.fcty_no
  and lnk.comp_no = (select min(comp_no) from fctycomp)) and (a.get_date = '' or a.get_date is null)"
