#!/usr/bin/env bash
# Installs what is needed, builds, creates the embedded demo platform (SQLite) and starts the portal.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
if [ "$(id -u)" = 0 ]; then "$src/scripts/install-deps.sh"; fi
"$src/scripts/build.sh"
build="${RAVO_BUILD_DIR:-$src/build}"

demo_out="$(RAVO_PLATFORMCTL="$build/apps/platformctl" "$src/scripts/ravo-demo")"
printf '%s\n' "$demo_out"
# The portal starts sordeskx and billdeskx from the folder it was started from, here the build's.
read -r user password account < <(awk '$4 == "supplier" { print $1, $2, $5; exit }' <<<"$demo_out")
echo "portal login of the first demo supplier: user $user, password $password, account $account"

if [ -z "${DISPLAY:-}" ]; then
    export DISPLAY=:99
    if ! xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
        Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
        for _ in $(seq 50); do xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break; sleep 0.1; done
        echo "no display was set: the portal runs on the virtual display $DISPLAY"
    fi
fi
exec "$build/apps/lobbyx"
