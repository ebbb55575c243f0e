#!/usr/bin/env bash
# start DIR PORT | stop DIR: a throw-away PostgreSQL cluster on loopback for the tests.
# restart DIR (fast, as for maintenance) | halt DIR | resume DIR: the server of that cluster goes away
# and comes back, for the tests of the programs' reconnection.
# RAVO_PG_MAX_CONNECTIONS raises the connection limit (200) for the load simulator.
set -euo pipefail
pgbin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)"
cmd="$1"; dir="$2"
if [ "$(id -u)" = 0 ]; then as=(runuser -u postgres --); else as=(); fi
serve() {
    local port
    port="$(cat "$dir/port")"
    "${as[@]}" "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir -c fsync=off -c max_connections=${RAVO_PG_MAX_CONNECTIONS:-200} -c ssl=on" \
        "$1" >/dev/null
}
case "$cmd" in
start)
    port="$3"
    mkdir -p "$dir"
    [ "$(id -u)" = 0 ] && chown postgres:postgres "$dir"
    "${as[@]}" "$pgbin/initdb" -D "$dir/data" -U postgres -E UTF8 --locale=C.UTF-8 --auth=trust >"$dir/initdb.log"
    # The superuser the tests connect as needs no password; every other role must give its own, as on a
    # real server, so that the login tests see wrong passwords refused.
    cat >"$dir/data/pg_hba.conf" <<'HBA'
local all all trust
host all postgres 127.0.0.1/32 trust
host all postgres ::1/128 trust
host all all 127.0.0.1/32 scram-sha-256
host all all ::1/128 scram-sha-256
HBA
    # TLS with a self-signed certificate for "localhost": the tests check that verify-full refuses a
    # server reached under another name.
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=localhost" \
        -addext "subjectAltName=DNS:localhost" -keyout "$dir/data/server.key" -out "$dir/data/server.crt" \
        >/dev/null 2>&1
    cp "$dir/data/server.crt" "$dir/ca.crt"
    chmod 600 "$dir/data/server.key"
    if [ "$(id -u)" = 0 ]; then chown postgres:postgres "$dir/data/server.key" "$dir/data/server.crt"; fi
    echo "$port" >"$dir/port"
    serve start
    ;;
restart)
    "${as[@]}" "$pgbin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    serve start
    ;;
halt)
    "${as[@]}" "$pgbin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
resume)
    serve start
    ;;
stop)
    if [ -d "$dir/data" ]; then
        "${as[@]}" "$pgbin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
    fi
    ;;
esac
