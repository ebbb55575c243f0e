#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite on SQLite and on a PostgreSQL
# server started on loopback for the run (stopped afterwards).
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
"$src/scripts/install-deps.sh"
"$src/scripts/build.sh"
build="${RAVO_BUILD_DIR:-$src/build}"

pgdir="$(mktemp -d /tmp/ravo-pg.XXXXXX)"
cupsdir="$(mktemp -d /tmp/ravo-cups.XXXXXX)"
port="${RAVO_TEST_PG_PORT:-55432}"
cleanup() {
    "$src/scripts/pg-test-server.sh" stop "$pgdir"; rm -rf "$pgdir"
    "$src/scripts/cups-test-server.sh" stop "$cupsdir"; rm -rf "$cupsdir"
}
trap cleanup EXIT
"$src/scripts/pg-test-server.sh" start "$pgdir" "$port"
export RAVO_TEST_PG_URL="postgresql://postgres@127.0.0.1:$port/postgres"
# A print scheduler of the run's own; only the print tests point the programs at it. Should it not
# start, those tests fail rather than skip.
"$src/scripts/cups-test-server.sh" start "$cupsdir" || echo "the CUPS test scheduler did not start" >&2
export RAVO_TEST_CUPS_SERVER="$cupsdir/cups.sock"
# Tests that look for secrets in what the server logged read it here.
export RAVO_TEST_PG_LOG="$pgdir/server.log"
# The CA file of the test server's self-signed certificate (issued to "localhost").
export RAVO_TEST_PG_CA="$pgdir/ca.crt"

# Tests never touch the real home directory's settings or data sources.
scratch="$(mktemp -d /tmp/ravo-test-home.XXXXXX)"
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_CONFIG_DIRS="$scratch/xdg" XDG_DATA_HOME="$scratch/data"
export ODBCINI="$scratch/odbc.ini" QT_QPA_PLATFORM=offscreen
# Every server and tool the tests use is there now: a test that misses one fails instead of skipping.
export RAVO_TEST_REQUIRE_ALL=1
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" "$@"
