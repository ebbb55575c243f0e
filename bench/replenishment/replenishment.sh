#!/usr/bin/env bash
# The replenishment table's generation for one store with 20,000 items against psql and against the
# item-by-item method:
#   replenishment.sh [ITEMS] [PG-URL]
# Without a URL, a throw-away PostgreSQL server on loopback holds the data the benchmark makes; with the
# URL of a scratch database, the benchmark empties and fills its replenishment tables there.
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
build="${RAVO_BUILD_DIR:-$src/build}"
items="${1:-20000}"
bench="$build/bench/replenishment/bench_replenishment"
[ -x "$bench" ] || { echo "build first: $bench is missing" >&2; exit 1; }
if [ -n "${2:-}" ]; then
    exec "$bench" "$2" "$items"
fi
port="${RAVO_BENCH_PG_PORT:-55444}"
pgdir="$(mktemp -d /tmp/ravo-bench-replenishment.XXXXXX)"
cleanup() { "$src/scripts/pg-test-server.sh" stop "$pgdir"; rm -rf "$pgdir"; }
trap cleanup EXIT
"$src/scripts/pg-test-server.sh" start "$pgdir" "$port"
psql -X -h 127.0.0.1 -p "$port" -U postgres -q -v ON_ERROR_STOP=1 -c "create database replenishment"
"$bench" "postgresql://postgres@127.0.0.1:$port/replenishment" "$items"
