#!/bin/bash
# The whole qzreport on the journal of 1 million entries beside one journalctl reading the
# newest 1000 entries of the same files (`journalctl -r -n 1000 -o short`), both run as
# processes of their own in one mount namespace, where the journal's files are bound over
# /var/log/journal/MACHINE-ID so that the default-store rule finds them as the machine's
# journal. Runs are taken in turns; prints the median of N of each and the ratio to
# journalctl, then how often one qzreport run opens each journal file (strace). Needs root.
#
#   bench/startup_report.sh [BUILD_DIR] [OTHER_QZREPORT...]   (OTHER: another build's, to compare;
#                                                           a program with its options in one word)
#
# The journal is built by the journal benchmark and kept in QZ_JOURNAL_BENCH_DIR (default
# /var/tmp/qz-journal-bench). QZ_BENCH_RUNS sets N (default 41); QZ_BENCH_ENTRIES picks
# another of the kept journals (default 1000000).
set -euo pipefail

build=$(realpath "${1:-build}")
runs=${QZ_BENCH_RUNS:-41}
entries=${QZ_BENCH_ENTRIES:-1000000}
export QZ_JOURNAL_BENCH_DIR=${QZ_JOURNAL_BENCH_DIR:-/var/tmp/qz-journal-bench}
machine=$(cat /etc/machine-id)
journal=$QZ_JOURNAL_BENCH_DIR/entries-$entries
[[ -d $journal ]] || "$build/bin/journal_bench" --benchmark_filter=ItemsProcessSmall >/dev/null 2>&1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/journal/$machine"
ln "$journal"/*.journal "$work/journal/$machine/"

unshare -m --propagation private sh -c 'mount --bind "$0" /var/log/journal && exec "$@"' \
  "$work/journal" python3 - "$runs" "$work" "$build/bin/qzreport" "$build/bin/qzreport --no-findings" \
  "${@:2}" <<'PY'
import os, re, statistics, subprocess, sys, time
runs, work, programs = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
commands = [["/usr/bin/journalctl", "-r", "-n", "1000", "-o", "short"]] + [p.split() for p in programs]
null = open(os.devnull, "w")
times = {i: [] for i in range(len(commands))}
for _ in range(runs):
    for i, command in enumerate(commands):
        start = time.perf_counter()
        if subprocess.call(command, stdout=null, stderr=null) != 0:
            sys.exit(f"{command[0]} failed")
        times[i].append(time.perf_counter() - start)
base = statistics.median(times[0])
for i, command in enumerate(commands):
    median = statistics.median(times[i])
    print(f"{' '.join(command)}: {median * 1e3:.2f} ms, {median / base:.2f} x journalctl")
files = len(os.listdir(f"/var/log/journal/{open('/etc/machine-id').read().strip()}"))
for program in programs:
    trace = os.path.join(work, "trace")
    subprocess.call(["strace", "-f", "-e", "trace=open,openat", "-o", trace] + program.split(),
                    stdout=null, stderr=null)
    opens = sum(1 for line in open(trace) if re.search(r'\.journal"', line) and "= -1" not in line)
    print(f"{program}: {opens} opens of the {files} journal files ({opens / files:.2f} each)")
PY
