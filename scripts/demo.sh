#!/usr/bin/env bash
# Installs what is needed, builds, creates the embedded demo platform (SQLite) and starts the portal.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
if [ "$(id -u)" = 0 ]; then "$src/scripts/install-deps.sh"; fi
"$src/scripts/build.sh"
build="${RAVO_BUILD_DIR:-$src/build}"

data="${XDG_DATA_HOME:-$HOME/.local/share}/ravo"
mkdir -p "$data/db"
central="sqlite:$data/db/posdata.db"
credentials="sqlite:$data/db/dbsys.db"
ctl="$build/apps/platformctl"

"$ctl" init --central "$central" --credentials "$credentials"
# The demo users and their passwords go to the terminal only: no file keeps them.
demo_out="$("$ctl" demo --central "$central" --credentials "$credentials" --scale 1 --seed 1)"
printf '%s\n' "$demo_out"
rm -f "$data/demo-users.txt"
# The portal starts the platform's programs from its program folder under the root the Windows paths
# map onto (the portal finds the servers itself through the address file the demo wrote there).
root="${RAVO_ROOT:-$data}"
mkdir -p "$root/ravo/pub/proj"
for program in sordeskx billdeskx; do
    ln -sf "$build/apps/$program" "$root/ravo/pub/proj/$program"
done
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
