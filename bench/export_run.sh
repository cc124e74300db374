#!/usr/bin/env bash
# The whole-stock export through portelo-export for formats 2, 6, 7 and 8
# against the bare fetch of the same stock rows with our database layer, on a
# generated installation (ZIP off: this measures writing). Prints times,
# ratios and peak memory, each the best of PORTELO_BENCH_RUNS runs (default 3).
#   bench/export_run.sh [parts]        default 100000
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
parts=${1:-100000}
dir=${PORTELO_BENCH_DIR:-/tmp/portelo-bench-export-$parts}
bench_build=${PORTELO_BENCH_BUILD:-$root/build-bench}

cmake -S "$root" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORTELO_BUILD_BENCH=ON -DPORTELO_BUILD_TESTS=OFF >/dev/null
cmake --build "$bench_build" --target bench_stock_fetch portelo-export portelo-make-fixture portelo_data >/dev/null
PORTELO_BUILD_DIR=$bench_build PORTELO_DEMO_DIR=$dir PORTELO_DEMO_PARTS=$parts PORTELO_DEMO_SETUP_ONLY=1 \
    PORTELO_DEMO_NO_ZIP=1 "$root/scripts/demo" >/dev/null

runs=${PORTELO_BENCH_RUNS:-3}
best() { sort -g | head -1; }

bare=$(for ((i = 0; i < runs; i++)); do "$bench_build/bin/bench_stock_fetch" --bare "$dir/db"; done | best)
echo "bare fetch of the stock ($parts parts): ${bare} s (best of $runs)"
export PORTELO_COMMON_DATA=$dir/common
for section in Motoso Zedor AutoteilePlus Teilehaber; do
    log=$(mktemp)
    times=()
    peak=0
    for ((i = 0; i < runs; i++)); do
        sync
        start=$(date +%s.%N)
        /usr/bin/time -f '%M' -o "$log" "$dir/Portelo/portelo-export" --section "$section" >/dev/null 2>&1 </dev/null || true
        end=$(date +%s.%N)
        times+=("$(echo "$end - $start" | bc -l)")
        peak=$(( $(cat "$log") > peak ? $(cat "$log") : peak ))
    done
    secs=$(printf '%s\n' "${times[@]}" | best)
    printf '%-14s %7.3f s  ratio %.2f to the bare fetch   peak %6d KB   file %s bytes\n' "$section" "$secs" \
        "$(echo "$secs / $bare" | bc -l)" "$peak" \
        "$(stat -c %s "$dir/Portelo/Export/$section/"unbenannt.* 2>/dev/null | head -1)"
    rm -f "$log"
done
