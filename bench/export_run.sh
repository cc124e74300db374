#!/usr/bin/env bash
# The whole-stock export through portelo-export for formats 2, 6, 7 and 8
# against the bare fetch of the same stock rows with our database layer, on a
# generated installation (ZIP off: this measures writing). Prints times,
# ratios and peak memory over PORTELO_BENCH_RUNS rounds (default 5).
# Both sides are timed the same way, as whole processes: start, connecting,
# the work, exit. The bare fetch's own loop time (without start and connect)
# is shown beside it, with the ratios to it.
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

runs=${PORTELO_BENCH_RUNS:-5}
sections=(Motoso Zedor AutoteilePlus Teilehaber)
export PORTELO_COMMON_DATA=$dir/common

# The machine's speed drifts (shared cores), so every round measures the bare
# fetch and then each format, and each format's ratio is taken within its
# round; the figures shown are the medians over the rounds.
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
declare -A ratios loopRatios times peaks
bares=()
loops=()
log=$(mktemp)
for ((round = 0; round < runs; round++)); do
    start=$(date +%s.%N)
    loop=$("$bench_build/bin/bench_stock_fetch" --bare "$dir/db")
    end=$(date +%s.%N)
    bare=$(echo "$end - $start" | bc -l)
    bares+=("$bare")
    loops+=("$loop")
    for section in "${sections[@]}"; do
        sync
        start=$(date +%s.%N)
        /usr/bin/time -f '%M' -o "$log" "$dir/Portelo/portelo-export" --section "$section" >/dev/null 2>&1 </dev/null || true
        end=$(date +%s.%N)
        secs=$(echo "$end - $start" | bc -l)
        times[$section]+="$secs "
        ratios[$section]+="$(echo "$secs / $bare" | bc -l) "
        loopRatios[$section]+="$(echo "$secs / $loop" | bc -l) "
        peaks[$section]=$(( $(cat "$log") > ${peaks[$section]:-0} ? $(cat "$log") : ${peaks[$section]:-0} ))
    done
done
rm -f "$log"

printf 'bare fetch of the stock (%s parts): %.3f s as a process, its loop alone %.3f s (medians of %s rounds)\n' "$parts" \
    "$(printf '%s\n' "${bares[@]}" | median)" "$(printf '%s\n' "${loops[@]}" | median)" "$runs"
for section in "${sections[@]}"; do
    printf '%-14s %7.3f s  ratio %.2f to the bare fetch (%.2f to its loop alone)   peak %6d KB   file %s bytes\n' "$section" \
        "$(tr ' ' '\n' <<<"${times[$section]}" | grep . | median)" \
        "$(tr ' ' '\n' <<<"${ratios[$section]}" | grep . | median)" \
        "$(tr ' ' '\n' <<<"${loopRatios[$section]}" | grep . | median)" "${peaks[$section]}" \
        "$(stat -c %s "$dir/Portelo/Export/$section/"unbenannt.* 2>/dev/null | head -1)"
done
