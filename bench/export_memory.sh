#!/usr/bin/env bash
# Peak memory of the whole-stock export with ForceWrite (the file written as it
# grows) on a small and a large generated installation, pictures included.
# Goal: the large export's peak at most 1.2 x the small one's.
#   bench/export_memory.sh [small] [large]      default 100000 1000000
# Generating the large installation takes some minutes the first time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
small=${1:-100000}
large=${2:-1000000}
bench_build=${PORTELO_BENCH_BUILD:-$root/build-bench}
section=${PORTELO_BENCH_SECTION:-Motoso}

cmake -S "$root" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORTELO_BUILD_BENCH=ON -DPORTELO_BUILD_TESTS=OFF >/dev/null
cmake --build "$bench_build" --target portelo-export portelo-make-fixture portelo_data >/dev/null

peak() { # parts -> "seconds peak_kb pictures"
    local parts=$1 dir=/tmp/portelo-bench-export-$1
    PORTELO_BUILD_DIR=$bench_build PORTELO_DEMO_DIR=$dir PORTELO_DEMO_PARTS=$parts PORTELO_DEMO_SETUP_ONLY=1 \
        PORTELO_DEMO_NO_ZIP=1 "$root/scripts/demo" >/dev/null
    # A copy of the program folder whose settings have ForceWrite on.
    local program log
    program=$(mktemp -d)
    cp -r "$dir/Portelo/." "$program/"
    rm -rf "$program/Export"
    sed -i 's/^\[Settings\]/[Settings]\nForceWrite=1/' "$program/hvPTL.ini"
    log=$(mktemp)
    /usr/bin/time -f '%e %M' -o "$log" \
        "$program/portelo-export" --section "$section" --output "$program/out" >/dev/null 2>&1 </dev/null
    echo "$(cat "$log") $(find "$dir/db/Bilder" -maxdepth 1 -type f | wc -l)"
    rm -rf "$program" "$log"
}

read -r small_s small_kb small_pics < <(peak "$small")
read -r large_s large_kb large_pics < <(peak "$large")
printf '%-8s %8d parts %8d pictures  %7.2f s  peak %7d KB\n' "$section" "$small" "$small_pics" "$small_s" "$small_kb"
printf '%-8s %8d parts %8d pictures  %7.2f s  peak %7d KB\n' "$section" "$large" "$large_pics" "$large_s" "$large_kb"
printf 'peak memory ratio %.3f (goal <= 1.2)\n' "$(echo "$large_kb / $small_kb" | bc -l)"
