#!/usr/bin/env bash
# The upload benchmark (bench_ftp_upload.cpp) against the test servers, which
# this script starts and stops:
#   bench/ftp_upload.sh [--link RATE] [plain] [tls] [sftp]
# --link puts a token-bucket rate limit (tc tbf, e.g. 100mbit) on loopback for
# the run, so both clients upload as over a line of that speed; it needs root
# and is taken off again however the run ends. Without kinds all three run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench_build=${PORTELO_BENCH_BUILD:-$root/build-bench}
link=
if [[ ${1:-} == --link ]]; then
    link=${2:?"--link needs a rate, e.g. 100mbit"}
    shift 2
fi

cmake -S "$root" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORTELO_BUILD_BENCH=ON -DPORTELO_BUILD_TESTS=OFF >/dev/null
cmake --build "$bench_build" --target bench_ftp_upload portelo_data >/dev/null

ftp_state=$(mktemp -d)
ssh_state=$(mktemp -d)
cleanup() {
    local rc=$?
    trap - EXIT INT TERM
    if [[ -n $link ]]; then
        tc qdisc del dev lo root 2>/dev/null || true
    fi
    PORTELO_FTP_STATE=$ftp_state "$root/scripts/ftp-server" stop >/dev/null || true
    PORTELO_SSH_STATE=$ssh_state "$root/scripts/ssh-server" stop >/dev/null || true
    rm -rf "$ftp_state" "$ssh_state"
    exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
PORTELO_FTP_STATE=$ftp_state "$root/scripts/ftp-server" start >/dev/null
PORTELO_SSH_STATE=$ssh_state "$root/scripts/ssh-server" start >/dev/null
set -a
. "$ftp_state/ftp-server.env"
. "$ssh_state/ssh-server.env"
set +a
if [[ -n $link ]]; then
    if [[ $(id -u) != 0 ]] || ! command -v tc >/dev/null; then
        echo "ftp_upload.sh: --link needs root and tc" >&2
        exit 2
    fi
    # A burst of a few loopback packets (64 KiB each); the queue holds 50 ms.
    tc qdisc add dev lo root tbf rate "$link" burst 256kb latency 50ms
    export PORTELO_BENCH_LINK=$link
fi
"$bench_build/bin/bench_ftp_upload" "$@"
