#!/usr/bin/env bash
# Listing speed over loopback: installs the tree, starts the service on a free
# port with one account whose folders hold 1,000, 20,000 and 100,000 files,
# and times LIST and MLSD of each folder (the command sent until the final
# reply, every byte of the listing read), three runs each. Prints the median,
# the listing's size, and how the time grows from one folder size to the next.
#
#   bench/listing_bench.sh                 # builds into build-bench/ first
#   BUILD=build-e bench/listing_bench.sh
#   COUNTS="1000 20000 100000" RUNS=5 bench/listing_bench.sh
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$REPO/build-bench}"
COUNTS="${COUNTS:-1000 20000 100000}"
RUNS="${RUNS:-3}"

cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTESSOR_WITH_GUI=OFF >/dev/null
cmake --build "$BUILD" -j2 --target TessorFTPService tessorftpctl >/dev/null

STAGE="$(mktemp -d /tmp/tessor-listing-stage-XXXXXX)"
trap 'rm -rf "$STAGE"' EXIT
cmake --install "$BUILD" --prefix "$STAGE" >/dev/null

TESSOR_STAGE="$STAGE" COUNTS="$COUNTS" RUNS="$RUNS" \
PYTHONPATH="$REPO/tests/integration" PYTHONDONTWRITEBYTECODE=1 python3 - <<'PY'
import os
import statistics
import time

import harness

counts = [int(c) for c in os.environ["COUNTS"].split()]
runs = int(os.environ["RUNS"])

tree = harness.ServiceTree(accounts=(("bench", "bench", "bench"),))
try:
    for n in counts:
        folder = tree.home_path("bench", "f%d" % n)
        os.makedirs(folder)
        for i in range(n):
            # Names of mixed length and case so that sorting has work to do.
            name = os.path.join(folder, "%s_%07d.dat" % ("File" if i % 3 else "data", (i * 7919) % n))
            os.close(os.open(name, os.O_CREAT | os.O_WRONLY, 0o644))
    tree.start()

    def timed(f, command):
        start = time.perf_counter()
        with f.transfercmd(command) as conn:
            size = 0
            while True:
                chunk = conn.recv(1 << 20)
                if not chunk:
                    break
                size += len(chunk)
        f.voidresp()
        return time.perf_counter() - start, size

    results = {}
    f = tree.ftp(user="bench", password="bench", timeout=300)
    for n in counts:
        for command in ("LIST", "MLSD"):
            times, size = [], 0
            for _ in range(runs):
                t, size = timed(f, "%s f%d" % (command, n))
                times.append(t)
            results[(command, n)] = (statistics.median(times), size)
    f.quit()

    print("%-6s %9s %12s %12s %10s" % ("cmd", "entries", "median ms", "bytes", "growth"))
    for command in ("LIST", "MLSD"):
        previous = None
        for n in counts:
            t, size = results[(command, n)]
            growth = ""
            if previous:
                pn, pt = previous
                growth = "x%.1f for x%.0f" % (t / pt, n / pn)
            print("%-6s %9d %12.1f %12d %10s" % (command, n, t * 1000, size, growth))
            previous = (n, t)
finally:
    tree.cleanup()
PY
