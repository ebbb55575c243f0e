#!/usr/bin/env bash
# start DIR | stop DIR: a throw-away CUPS scheduler on a socket in DIR for the tests, with one queue
# "ravo-pdf" printing through cups-pdf. Clients reach it through CUPS_SERVER=DIR/cups.sock.
set -euo pipefail
cmd="$1"; dir="$2"
case "$cmd" in
start)
    mkdir -p "$dir"/{spool/tmp,cache,state,log,conf/ppd}
    # The scheduler's helpers run as lp: they must reach the spool.
    chmod 755 "$dir"
    chown -R lp:lp "$dir/spool" "$dir/cache" 2>/dev/null || true
    cat >"$dir/conf/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
WebInterface No
Browsing No
MaxJobs 0
PreserveJobHistory Yes
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
    cat >"$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
CONF
    setsid /usr/sbin/cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" \
        >"$dir/log/cupsd.out" 2>&1 </dev/null &
    echo $! >"$dir/cupsd.pid"
    for _ in $(seq 1 50); do
        [ -S "$dir/cups.sock" ] && break
        sleep 0.1
    done
    [ -S "$dir/cups.sock" ] || { echo "cupsd did not start: $(cat "$dir/log/cupsd.out")" >&2; exit 1; }
    export CUPS_SERVER="$dir/cups.sock"
    lpadmin -p ravo-pdf -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null
    lpadmin -d ravo-pdf
    ;;
stop)
    if [ -f "$dir/cupsd.pid" ]; then
        pid="$(cat "$dir/cupsd.pid")"
        kill "$pid" 2>/dev/null || true
        # The scheduler writes its state as it goes: wait, so that its folder can be removed after.
        for _ in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        rm -f "$dir/cupsd.pid"
    fi
    ;;
esac
