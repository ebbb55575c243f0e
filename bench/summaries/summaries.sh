#!/usr/bin/env bash
# The order summary report on a demo platform against psql running the same statements:
#   summaries.sh [SCALE] [PG-URL]
# Without a URL, loads `platformctl demo --scale SCALE` (default 100) into a throw-away PostgreSQL server
# on loopback first; with the URL of a loaded platform database, runs on it.
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
build="${RAVO_BUILD_DIR:-$src/build}"
scale="${1:-100}"
bench="$build/bench/summaries/bench_summaries"
[ -x "$bench" ] || { echo "build first: $bench is missing" >&2; exit 1; }
# Both sides drop work tables "if exists": their notices are not results.
export PGOPTIONS="-c client_min_messages=warning"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
if [ -n "${2:-}" ]; then
    exec "$bench" "$2"
fi
port="${RAVO_BENCH_PG_PORT:-55445}"
pgdir="$(mktemp -d /tmp/ravo-bench-summaries.XXXXXX)"
cleanup() { "$src/scripts/pg-test-server.sh" stop "$pgdir"; rm -rf "$pgdir"; }
trap cleanup EXIT
# Keeps the demo's portal address file away from the user's own root.
export RAVO_ROOT="$pgdir/root"
"$src/scripts/pg-test-server.sh" start "$pgdir" "$port"
psql=(psql -X -h 127.0.0.1 -p "$port" -U postgres -q -v ON_ERROR_STOP=1)
"${psql[@]}" -c "create database posdata" -c "create database dbsys"
base="postgresql://postgres@127.0.0.1:$port"
"$build/apps/platformctl" demo --central "$base/posdata" --credentials "$base/dbsys" --scale "$scale" --seed 1 >/dev/null
"$bench" "$base/posdata"
