#!/usr/bin/env bash
# Opening the settings dialog on the demo installation (offscreen) against
# reading the same settings without a window: bench_setup_dlg, run beside the
# program in a fresh demo installation set up for this run.
#   bench/setup_dlg.sh [rounds]     default 15
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-15}
dir=${PORTELO_BENCH_DIR:-/tmp/portelo-bench-setup}
bench_build=${PORTELO_BENCH_BUILD:-$root/build-bench}

cmake -S "$root" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORTELO_BUILD_BENCH=ON -DPORTELO_BUILD_TESTS=OFF >/dev/null
cmake --build "$bench_build" --target bench_setup_dlg portelo-export portelo-make-fixture portelo_data >/dev/null
PORTELO_BUILD_DIR=$bench_build PORTELO_DEMO_DIR=$dir PORTELO_DEMO_SETUP_ONLY=1 "$root/scripts/demo" >/dev/null
# Beside the program, so it finds the installation as the program does.
cp -f "$bench_build/bin/bench_setup_dlg" "$dir/Portelo/"
PORTELO_COMMON_DATA=$dir/common QT_QPA_PLATFORM=offscreen "$dir/Portelo/bench_setup_dlg" "$rounds"
