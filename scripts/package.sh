#!/usr/bin/env bash
# Builds everything and makes the Debian package of it: build/package/ravo_VERSION_ARCH.deb.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="${RAVO_BUILD_DIR:-$src/build}"
"$src/scripts/build.sh"
cd "$build"
cpack -G DEB -B "$build/package" --config "$build/CPackConfig.cmake" >/dev/null
ls "$build"/package/*.deb
