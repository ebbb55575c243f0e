#!/usr/bin/env bash
# start DIR PORT | stop DIR: a throw-away PostgreSQL cluster on loopback for the tests.
set -euo pipefail
pgbin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)"
cmd="$1"; dir="$2"
case "$cmd" in
start)
    port="$3"
    mkdir -p "$dir"
    if [ "$(id -u)" = 0 ]; then
        chown postgres:postgres "$dir"
        as=(runuser -u postgres --)
    else
        as=()
    fi
    "${as[@]}" "$pgbin/initdb" -D "$dir/data" -U postgres -E UTF8 --locale=C.UTF-8 --auth=trust >"$dir/initdb.log"
    "${as[@]}" "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir -c fsync=off -c max_connections=200" \
        start >/dev/null
    ;;
stop)
    if [ -d "$dir/data" ]; then
        if [ "$(id -u)" = 0 ]; then as=(runuser -u postgres --); else as=(); fi
        "${as[@]}" "$pgbin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
    fi
    ;;
esac
