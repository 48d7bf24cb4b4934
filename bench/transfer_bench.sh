#!/usr/bin/env bash
# Transfer speed over loopback: installs the tree into a temporary folder,
# starts the service on a free port, makes a 1 GiB file, and times curl
# downloads (RETR) and uploads (STOR) of it, three runs each, against a plain
# `cat file > /dev/null` of the same file. Prints MB/s (10^6 bytes per second).
#
#   bench/transfer_bench.sh            # builds into build-bench/ first
#   BUILD=build-d bench/transfer_bench.sh
#   SIZE_MIB=256 RUNS=5 bench/transfer_bench.sh
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$REPO/build-bench}"
SIZE_MIB="${SIZE_MIB:-1024}"
RUNS="${RUNS:-3}"

cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTESSOR_WITH_GUI=OFF >/dev/null
cmake --build "$BUILD" -j2 --target TessorFTPService tessorftpctl >/dev/null

WORK="$(mktemp -d /tmp/tessor-bench-XXXXXX)"
SERVICE_PID=""
cleanup() {
    if [[ -n "$SERVICE_PID" ]]; then
        kill -TERM "$SERVICE_PID" 2>/dev/null || true
        wait "$SERVICE_PID" 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

cmake --install "$BUILD" --prefix "$WORK" >/dev/null
export TESSORFTP_SCM_DIR="$WORK/scm"
mkdir -p "$TESSORFTP_SCM_DIR" "$WORK/home/bench"
printf 'bench\n' | "$WORK/bin/tessorftpctl" user add bench --folder bench >/dev/null

PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
printf '[MAIN]\r\nport=%s\r\n' "$PORT" > "$WORK/etc/bounds.ini"

"$WORK/bin/TessorFTPService" > "$WORK/service.out" 2>&1 &
SERVICE_PID=$!
for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then break; fi
    sleep 0.1
done

FILE="$WORK/home/bench/big.bin"
echo "making a ${SIZE_MIB} MiB file of random bytes ..."
dd if=/dev/urandom of="$FILE" bs=1M count="$SIZE_MIB" status=none
BYTES=$(stat -c %s "$FILE")
URL="ftp://bench:bench@127.0.0.1:$PORT"

now() { date +%s.%N; }
mbps() { python3 -c "import sys; print('%.0f' % (float(sys.argv[1]) / 1e6))" "$1"; }
rate() { python3 -c "import sys; print('%.0f' % ($BYTES / (float(sys.argv[2]) - float(sys.argv[1])) / 1e6))" "$1" "$2"; }

declare -a CAT RETR STOR
for run in $(seq 1 "$RUNS"); do
    t0=$(now); cat "$FILE" > /dev/null; t1=$(now)
    CAT+=("$(rate "$t0" "$t1")")

    speed=$(curl -sS --max-time 600 -o /dev/null -w '%{speed_download}' "$URL/big.bin")
    RETR+=("$(mbps "$speed")")

    rm -f "$WORK/home/bench/up.bin"
    speed=$(curl -sS --max-time 600 -T "$FILE" -w '%{speed_upload}' "$URL/up.bin")
    STOR+=("$(mbps "$speed")")
    cmp -s "$FILE" "$WORK/home/bench/up.bin" || { echo "run $run: the uploaded file differs" >&2; exit 1; }
done

printf '\n%-28s' "MB/s, ${SIZE_MIB} MiB file"
for run in $(seq 1 "$RUNS"); do printf '%8s' "run $run"; done
printf '\n'
row() {
    local name=$1; shift
    printf '%-28s' "$name"
    for v in "$@"; do printf '%8s' "$v"; done
    printf '\n'
}
row "cat file > /dev/null" "${CAT[@]}"
row "RETR (curl, passive)" "${RETR[@]}"
row "STOR (curl, passive)" "${STOR[@]}"
