#!/usr/bin/env bash
# The recovery copy of a long export list while prices are edited every 20 ms,
# against writing the list on the window's thread at the same moments.
#   bench/list_recovery.sh [rows] [seconds]     defaults 100000 and 20
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench_build=${PORTELO_BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORTELO_BUILD_BENCH=ON -DPORTELO_BUILD_TESTS=OFF >/dev/null
cmake --build "$bench_build" --target bench_list_recovery >/dev/null
"$bench_build/bin/bench_list_recovery" "${1:-100000}" "${2:-20}"
