#!/usr/bin/env bash
# Runs every benchmark after a build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bash "$here/../scripts/build.sh"
"${RAVO_BUILD_DIR:-$here/../build}/bench/report/bench_report" 1000 || echo "bench_report: target missed" >&2
"${RAVO_BUILD_DIR:-$here/../build}/bench/report/bench_grid" || echo "bench_grid: target missed" >&2
bash "$here/demo-scale.sh" "${1:-100}"
bash "$here/numbering/numbering.sh"
bash "$here/orders/orders.sh" "${1:-100}" || echo "bench_orders: target missed" >&2
bash "$here/replenishment/replenishment.sh" || echo "bench_replenishment: target missed" >&2
bash "$here/salesinfo/salesinfo.sh" "${1:-100}" || echo "bench_salesinfo: target missed" >&2
bash "$here/summaries/summaries.sh" "${1:-100}" || echo "bench_summaries: target missed" >&2
