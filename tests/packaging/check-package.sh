#!/usr/bin/env bash
# Builds the .deb of this build tree, unpacks it into a throw-away root and checks its metadata, its
# files, its menu entry and metadata files, and that the unpacked programs run from there.
set -euo pipefail
build="$1"
cpack="$2"

tools=(dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli)
for tool in "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null; then
        if [ "${RAVO_TEST_REQUIRE_ALL:-0}" = 1 ]; then
            echo "FAIL: $tool is missing (scripts/packages.txt installs it)"
            exit 1
        fi
        echo "RAVO-SKIPPED: $tool is missing"
        exit 0
    fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
check() { # check DESCRIPTION COMMAND...
    local what="$1"
    shift
    if "$@" >"$work/out" 2>&1; then
        echo "ok: $what"
    else
        echo "FAIL: $what"
        sed 's/^/    /' "$work/out"
        failures=$((failures + 1))
    fi
}

(cd "$build" && "$cpack" -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake") >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    echo "FAIL: cpack could not build the package"
    exit 1
}
deb="$(ls "$work"/pkg/*.deb)"
echo "package: $(basename "$deb")"

info="$(dpkg-deb -I "$deb")"
contents="$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')"
field() { awk -v f="$1:" '$1 == f { sub(/^ *[^:]*: */, ""); print }' <<<"$info"; }

check "package name ravo" test "$(field Package)" = ravo
check "architecture of this machine" test "$(field Architecture)" = "$(dpkg --print-architecture)"
depends="$(field Depends)"
# What the programs link (found by dpkg-shlibdeps) and what they load at run time (named by hand).
for dep in libqt6widgets6 libqt6sql6 libqt6printsupport6 libpq5 libcups2 libcurl4 libodbcinst2 \
    libqt6sql6-sqlite libqt6sql6-psql fonts-wqy-zenhei qt6-translations-l10n; do
    check "depends on $dep" grep -q "$dep" <<<"$depends"
done
for file in /usr/bin/lobbyx /usr/bin/sordeskx /usr/bin/billdeskx /usr/bin/platformctl /usr/bin/ravo-demo \
    /etc/xdg/ravo/ravo.ini /usr/share/applications/org.ravo.lobbyx.desktop \
    /usr/share/icons/hicolor/scalable/apps/org.ravo.lobbyx.svg /usr/share/metainfo/org.ravo.lobbyx.metainfo.xml \
    /usr/share/man/man1/platformctl.1.gz; do
    check "contains $file" grep -qx "$file" <<<"$contents"
done
check "the settings file is a conffile" sh -c "dpkg-deb -e '$deb' '$work/control' && grep -qx /etc/xdg/ravo/ravo.ini '$work/control/conffiles'"

root="$work/root"
dpkg -x "$deb" "$root"
check "the menu entry is valid" desktop-file-validate "$root/usr/share/applications/org.ravo.lobbyx.desktop"
check "the menu entry starts lobbyx" grep -qx "Exec=lobbyx" "$root/usr/share/applications/org.ravo.lobbyx.desktop"
check "the AppStream metadata is valid" appstreamcli validate --no-net --pedantic --explain \
    "$root/usr/share/metainfo/org.ravo.lobbyx.metainfo.xml"
check "the settings file is the documented default" cmp "$root/etc/xdg/ravo/ravo.ini" "$(dirname "$0")/../../config/ravo.ini"
for command in init demo store-sim add-user reset-password datasources logins; do
    check "the manual page describes $command" sh -c "zcat '$root/usr/share/man/man1/platformctl.1.gz' | grep -qx '.SS $command'"
done
for program in lobbyx sordeskx billdeskx platformctl; do
    check "$program is stripped and executable" sh -c "test -x '$root/usr/bin/$program' && ! file '$root/usr/bin/$program' | grep -q 'not stripped'"
done

# The unpacked operator tool runs from there: its help and an embedded demo platform.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
export XDG_CONFIG_DIRS="$root/etc/xdg" ODBCINI="$work/home/odbc.ini" RAVO_ROOT="$work/home/data/ravo"
unset RAVO_SETTINGS
mkdir -p "$HOME"
check "platformctl --help lists the commands" sh -c "'$root/usr/bin/platformctl' --help | grep -q 'reset-password'"
check "platformctl demo --help lists its options" sh -c "'$root/usr/bin/platformctl' demo --help | grep -q -- '--scale N'"
check "ravo-demo creates the embedded demo platform" sh -c \
    "RAVO_PLATFORMCTL='$root/usr/bin/platformctl' '$root/usr/bin/ravo-demo' | grep -q supplier"
check "the demo wrote the portal's address file" test -s "$RAVO_ROOT/ravo/pub/proj/dbsys_ip.ctl"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all package checks passed"
