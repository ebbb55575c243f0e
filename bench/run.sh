#!/usr/bin/env bash
# Runs every benchmark after a build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bash "$here/../scripts/build.sh"
bash "$here/demo-scale.sh" "${1:-100}"
