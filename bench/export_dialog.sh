#!/usr/bin/env bash
# The whole-stock export through the desktop program's export dialog
# (offscreen) against portelo-export for the same format, on a generated
# installation with ZIP off (this measures writing): both timed as whole
# processes, alternately, PORTELO_BENCH_RUNS rounds (default 3), medians.
# Then the longest gaps between two turns of the event loop: while the dialog
# writes (from the rounds above), while it packs the pictures (one run with
# ZIP on), and while its upload panel sends 200 MB to a local FTP server
# (scripts/ftp-server, needs root; left out without it).
#   bench/export_dialog.sh [parts] [section]     defaults 100000 and Motoso
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
parts=${1:-100000}
section=${2:-Motoso}
dir=${PORTELO_BENCH_DIR:-/tmp/portelo-bench-export-$parts}
bench_build=${PORTELO_BENCH_BUILD:-$root/build-bench}

cmake -S "$root" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORTELO_BUILD_BENCH=ON -DPORTELO_BUILD_TESTS=OFF >/dev/null
cmake --build "$bench_build" --target bench_export_dialog portelo-export portelo-make-fixture portelo_data >/dev/null
PORTELO_BUILD_DIR=$bench_build PORTELO_DEMO_DIR=$dir PORTELO_DEMO_PARTS=$parts PORTELO_DEMO_SETUP_ONLY=1 \
    PORTELO_DEMO_NO_ZIP=1 "$root/scripts/demo" >/dev/null
# Beside the program, so it finds the installation as the program does.
cp -f "$bench_build/bin/bench_export_dialog" "$dir/Portelo/"
export PORTELO_COMMON_DATA=$dir/common QT_QPA_PLATFORM=offscreen

runs=${PORTELO_BENCH_RUNS:-3}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
value() { awk -v k="$1" '$1 == k {print $2}'; }
exporter=() dialog=() ratios=() gaps=()
for ((round = 0; round < runs; round++)); do
    sync
    start=$(date +%s.%N)
    "$dir/Portelo/portelo-export" --section "$section" --output "$out/exporter.xml" >/dev/null 2>&1 </dev/null
    end=$(date +%s.%N)
    e=$(echo "$end - $start" | bc -l)
    sync
    start=$(date +%s.%N)
    report=$("$dir/Portelo/bench_export_dialog" --export "$section" "$out/dialog.xml" 2>/dev/null)
    end=$(date +%s.%N)
    d=$(echo "$end - $start" | bc -l)
    cmp -s "$out/exporter.xml" "$out/dialog.xml" || echo "WARNUNG: die Dateien unterscheiden sich" >&2
    exporter+=("$e") dialog+=("$d") ratios+=("$(echo "$d / $e" | bc -l)")
    gaps+=("$(value gap_write_ms <<<"$report")")
done
printf 'whole stock, %s parts, format %s, ZIP off (medians of %s rounds):\n' "$parts" "$section" "$runs"
printf '  portelo-export        %7.3f s\n' "$(printf '%s\n' "${exporter[@]}" | median)"
printf '  export dialog         %7.3f s   ratio %.2f (dialog / portelo-export, within each round)\n' \
    "$(printf '%s\n' "${dialog[@]}" | median)" "$(printf '%s\n' "${ratios[@]}" | median)"
printf '  longest event-loop gap while writing: %s ms (worst round)\n' "$(printf '%s\n' "${gaps[@]}" | sort -g | tail -1)"

report=$("$dir/Portelo/bench_export_dialog" --export "$section" "$out/zip.xml" --zip 2>/dev/null)
printf '  with ZIP on: longest gap while writing %s ms, while packing %s ms (archive %s bytes)\n' \
    "$(value gap_write_ms <<<"$report")" "$(value gap_pack_ms <<<"$report")" "$(stat -c %s "$out/zip.ZIP" 2>/dev/null || echo ?)"

ftp_state=$(mktemp -d /tmp/portelo-bench-ftp.XXXXXX)
trap 'PORTELO_FTP_STATE=$ftp_state "$root/scripts/ftp-server" stop >/dev/null 2>&1 || true; rm -rf "$ftp_state" "$out"' EXIT
if PORTELO_FTP_STATE=$ftp_state "$root/scripts/ftp-server" start >/dev/null 2>&1; then
    while IFS='=' read -r key value; do
        [[ $key == PORTELO_FTP_* ]] && export "$key=$value"
    done <"$ftp_state/ftp-server.env"
    head -c $((200 * 1024 * 1024)) /dev/urandom >"$out/upload.zip"
    report=$("$dir/Portelo/bench_export_dialog" --upload "$out/upload.zip" 2>&1)
    printf '  upload of 200 MB: %s s, longest event-loop gap %s ms\n' \
        "$(value upload_seconds <<<"$report")" "$(value gap_upload_ms <<<"$report")"
else
    echo "  (no FTP server could be started: upload left out)"
fi
