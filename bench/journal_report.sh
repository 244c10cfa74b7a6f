#!/bin/bash
# Whole qzreport runs on a journal of 1 million entries and on one of 10 million: the journal's
# files are bound over /var/log/journal/MACHINE-ID in a mount namespace of the run's own, so
# the machine's default-store rule finds them as the machine's journal. Prints, per journal
# and per qzreport, the median wall time and the median peak resident memory of N runs,
# taken in turns so that the machine's load falls on all alike. Needs root (unshare, mount).
#
#   bench/journal_report.sh [BUILD_DIR] [OTHER_QZREPORT]   (OTHER: another build's, to compare)
#
# The journals are built by the journal benchmark (minutes for 10 million entries) and kept
# in QZ_JOURNAL_BENCH_DIR (default /var/tmp/qz-journal-bench); QZ_JOURNAL_BENCH_SCALE=K
# divides both sizes by K. QZ_BENCH_RUNS sets N (default 41).
set -euo pipefail

build=$(realpath "${1:-build}")
other=${2:-}
runs=${QZ_BENCH_RUNS:-41}
export QZ_JOURNAL_BENCH_DIR=${QZ_JOURNAL_BENCH_DIR:-/var/tmp/qz-journal-bench}
scale=${QZ_JOURNAL_BENCH_SCALE:-1}
machine=$(cat /etc/machine-id)

# The journal benchmark's own runs of the items build the journals where they are missing.
"$build/bin/journal_bench" --benchmark_filter=ItemsProcess >/dev/null 2>&1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for entries in $((1000000 / scale)) $((10000000 / scale)); do
  mkdir -p "$work/$entries/$machine"
  ln "$QZ_JOURNAL_BENCH_DIR/entries-$entries"/*.journal "$work/$entries/$machine/"
done

python3 - "$work" "$machine" "$runs" "$scale" "$build/bin/qzreport" $other <<'PY'
import os, statistics, subprocess, sys, time
work, machine, runs, scale = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
programs = sys.argv[5:]

peak_file = os.path.join(work, "peak")

def run(program, journal):
    # One run in a mount namespace of its own, its peak resident memory as /usr/bin/time
    # reports it (a child of this script would count the script's own memory too).
    script = (f'mount --bind "{journal}" /var/log/journal && '
              f'exec /usr/bin/time -f %M -o "{peak_file}" "{program}" >/dev/null 2>&1')
    start = time.perf_counter()
    status = subprocess.call(["unshare", "-m", "--propagation", "private", "sh", "-c", script])
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{program} failed on {journal}")
    return seconds, int(open(peak_file).read().split()[-1])

figures = {}
journals = [(n, os.path.join(work, str(n))) for n in (1000000 // scale, 10000000 // scale)]
overhead = []
for _ in range(runs):
    overhead.append(run("/bin/true", journals[0][1])[0])
    for program in programs:
        for entries, journal in journals:
            figures.setdefault((program, entries), []).append(run(program, journal))
print(f"the namespace and the mount alone (/bin/true): {statistics.median(overhead) * 1e3:.1f} ms")
for program in programs:
    medians = {}
    for entries, _ in journals:
        seconds = statistics.median(s for s, _ in figures[(program, entries)])
        kib = statistics.median(k for _, k in figures[(program, entries)])
        medians[entries] = (seconds, kib)
        files = len(os.listdir(os.path.join(work, str(entries), machine)))
        print(f"{program}: {entries} entries ({files} files): {seconds * 1e3:.1f} ms, {kib:.0f} KiB")
    (small, large) = (medians[journals[0][0]], medians[journals[1][0]])
    print(f"{program}: 10 times the entries: {large[0] / small[0]:.2f} times the time, "
          f"{large[1] / small[1]:.2f} times the peak memory")
PY
