#!/bin/bash
# Whole qzreport runs on a journal of 1 million entries with a mix of priorities, narrowed and
# not: the unnarrowed report, a one-hour --since window at the journal's newest end, and
# --priority err. Beside each, journalctl reads the same files for both store items (all
# messages, and the kernel's: _TRANSPORT=kernel) the same way, newest first, as many entries
# as each item keeps (-r -n N, with --since ... or -p err), two runs whose sum is the journal
# reader's own cost of the narrowing. Prints the median wall time of N runs of each, taken in
# turns so that the machine's load falls on all alike, and each narrowing's cost against the
# unnarrowed one, for qzreport and for journalctl.
#
#   bench/narrowing_report.sh [BUILD_DIR]
#
# The journal (ten files of 100 thousand entries, 50 a second, 2% err, 0.2% crit, 5% warning,
# 1% from the kernel) is built once with systemd-journal-remote and kept in
# QZ_NARROWING_BENCH_DIR (default /var/tmp/qz-narrowing-bench). QZ_BENCH_RUNS sets N
# (default 21). qzreport reads it through the test module that takes its store from
# QZTEST_JOURNAL, over an empty file tree, so the store items are what differs.
set -euo pipefail

build=$(realpath "${1:-build}")
runs=${QZ_BENCH_RUNS:-21}
dir=${QZ_NARROWING_BENCH_DIR:-/var/tmp/qz-narrowing-bench}
remote=$(ls /usr/lib/systemd/systemd-journal-remote /lib/systemd/systemd-journal-remote 2>/dev/null | head -1)
[ -n "$remote" ] || { echo "needs systemd-journal-remote" >&2; exit 1; }

if [ ! -e "$dir/complete" ]; then
  rm -rf "$dir"
  mkdir -p "$dir"
  python3 - "$dir" "$remote" <<'PY'
import os, subprocess, sys
out, remote = sys.argv[1], sys.argv[2]
start = 1797954397 * 1000000          # 2026-12-22 15:46:37 UTC
boot = "0f6e1f2a3b4c5d6e7f8091a2b3c4d5e6"
per_file, files = 100000, 10
for f in range(files):
    path = os.path.join(out, f"part{f:02d}.export")
    with open(path, "w") as export:
        for i in range(f * per_file, (f + 1) * per_file):
            t = start + i * 20000                  # 50 a second
            r = i % 1000
            level = 3 if r < 20 else 2 if r < 22 else 4 if r < 72 else 6 if r < 500 else 5
            kernel = i % 100 == 0
            export.write(f"__REALTIME_TIMESTAMP={t}\n__MONOTONIC_TIMESTAMP={t - start + 1}\n"
                         f"_BOOT_ID={boot}\n_HOSTNAME=bench-host\nPRIORITY={level}\n")
            if kernel:
                export.write("_TRANSPORT=kernel\nSYSLOG_IDENTIFIER=kernel\n"
                             f"MESSAGE=eth0: link state changed, event {i}\n\n")
            else:
                export.write(f"_TRANSPORT=syslog\nSYSLOG_IDENTIFIER=app{i % 7}\n_PID={100 + i % 50}\n"
                             f"MESSAGE=request {i} handled at level {level} in {i % 97} ms\n\n")
    subprocess.run([remote, f"--output={os.path.join(out, f'part{f:02d}.journal')}", path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.unlink(path)
open(os.path.join(out, "complete"), "w").close()
PY
fi

python3 - "$dir" "$runs" "$build" <<'PY'
import os, statistics, subprocess, sys, tempfile, time
journal, runs, build = sys.argv[1], int(sys.argv[2]), sys.argv[3]
qzreport = os.path.join(build, "bin", "qzreport")
module = os.path.join(build, "bin", "qztest_fixture_root_module.so")
root = tempfile.mkdtemp()
env = dict(os.environ, QZTEST_ROOT=root, QZTEST_JOURNAL=journal, TZ="UTC")

newest = subprocess.run(["journalctl", f"--directory={journal}", "-r", "-n", "1", "-o",
                         "short-unix", "--no-pager"], capture_output=True, text=True).stdout
newest = int(float(newest.split()[0]))
since = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(newest - 3600))

# The messages each store item keeps (one line each in this journal): its coverage line.
def kept_by_items(arguments):
    out = subprocess.run([qzreport, "--plugin", module, "--coverage",
                          "--only", "vek_messages_description,kernel_log_description"]
                         + arguments, env=env, capture_output=True, text=True, check=True).stdout
    counts = {}
    for line in out.splitlines():
        for title, key in (("System Log: ", "all"), ("Kernel Log: ", "kernel")):
            if line.strip().startswith(title):
                counts[key] = int(line.strip()[len(title):].split()[0].replace(",", ""))
    return counts

cases = {
    "unnarrowed": ([], []),
    "--since (1 h)": (["--since", since, "--utc"], ["--since", since]),
    "--priority err": (["--priority", "err"], ["-p", "err"]),
}
commands = {}
for name, (ours, theirs) in cases.items():
    kept = kept_by_items(ours)
    commands[("qzreport", name)] = [[qzreport, "--plugin", module] + ours]
    reader = ["journalctl", f"--directory={journal}", "-r", "--no-pager"] + theirs
    commands[("journalctl", name)] = [reader + ["-n", str(kept["all"])],
                                      reader + ["_TRANSPORT=kernel", "-n", str(kept["kernel"])]]
    print(f"{name}: the items keep {kept['all']} and {kept['kernel']} messages")

times = {key: [] for key in commands}
for _ in range(runs):
    for key, runs_of_key in commands.items():
        start = time.perf_counter()
        for command in runs_of_key:
            subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           check=True)
        times[key].append(time.perf_counter() - start)
print(f"journal: 1,000,000 entries in 10 files; newest {time.strftime('%H:%M:%S', time.gmtime(newest))} UTC; "
      f"median of {runs}")
for program in ("qzreport", "journalctl"):
    base = statistics.median(times[(program, "unnarrowed")])
    for name in cases:
        median = statistics.median(times[(program, name)])
        label = f"{program} {name}" + (" (both items' reads)" if program == "journalctl" else "")
        print(f"{label:48s} {median * 1e3:8.1f} ms  {median / base:5.2f} x unnarrowed")
PY
