#!/usr/bin/env python3
"""Cost of idle sessions: opens N logged-in control connections to the
installed service and reports the resident memory they add per session and
the CPU time the service spends while they sit idle.

    cmake --install build --prefix build/stage
    TESSOR_STAGE=build/stage bench/idle_sessions_bench.py [N]
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "integration"))
import harness  # noqa: E402


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks   # utime + stime


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 500
    tree = harness.ServiceTree()
    tree.start_or_cleanup()
    sessions = []
    try:
        pid = tree.proc.pid
        warm = tree.raw()          # first session: thread machinery and allocator warm-up
        warm.cmd("USER demo")
        warm.cmd("PASS demo")
        time.sleep(0.5)
        before = rss_kib(pid)
        for _ in range(count):
            c = tree.raw()
            c.cmd("USER demo")
            c.cmd("PASS demo")
            sessions.append(c)
        time.sleep(1.0)
        after = rss_kib(pid)
        cpu0 = cpu_seconds(pid)
        time.sleep(5.0)
        cpu1 = cpu_seconds(pid)
        t0 = time.time()
        tree.stop()
        stop_ms = (time.time() - t0) * 1000
        print(f"idle sessions          {count}")
        print(f"resident memory added  {after - before} KiB ({(after - before) / count:.1f} KiB per session)")
        print(f"CPU while idle for 5 s {cpu1 - cpu0:.3f} s")
        print(f"stop with all open     {stop_ms:.0f} ms")
    finally:
        for c in sessions:
            c.close()
        tree.cleanup()


if __name__ == "__main__":
    main()
