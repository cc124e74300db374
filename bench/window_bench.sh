#!/usr/bin/env bash
# A window benchmark run beside the program in a demo installation set up for
# this run (offscreen), so it finds the installation as the program does:
#   bench/window_bench.sh setup_dlg [rounds]          the settings dialog against
#                                                     reading its settings without a window
#   bench/window_bench.sh part_ref_edit_dlg [rounds]  the category mapping editor on
#                                                     10,000 part codes against its files
#                                                     and the parts query alone
# Rounds default to the benchmark's own default.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:?"which benchmark: setup_dlg or part_ref_edit_dlg"}
shift
bench=bench_$name
dir=${PORTELO_BENCH_DIR:-/tmp/portelo-bench-$name}
bench_build=${PORTELO_BENCH_BUILD:-$root/build-bench}

cmake -S "$root" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORTELO_BUILD_BENCH=ON -DPORTELO_BUILD_TESTS=OFF >/dev/null
cmake --build "$bench_build" --target "$bench" portelo-export portelo-make-fixture portelo_data >/dev/null
PORTELO_BUILD_DIR=$bench_build PORTELO_DEMO_DIR=$dir PORTELO_DEMO_SETUP_ONLY=1 "$root/scripts/demo" >/dev/null
cp -f "$bench_build/bin/$bench" "$dir/Portelo/"
PORTELO_COMMON_DATA=$dir/common QT_QPA_PLATFORM=offscreen "$dir/Portelo/$bench" "$@"
