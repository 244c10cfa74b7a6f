#!/bin/bash
# Whole qzreport runs on a journal of 1 million entries with a mix of priorities, narrowed and
# not: the unnarrowed report, a one-hour --since window at the journal's newest end, and
# --priority err, each beside journalctl reading the same files the same way
# (--since ... -r -n N, -p err -r -n N, N the lines the item keeps). Prints the median wall
# time of N runs of each, taken in turns so that the machine's load falls on all alike.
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

def report_lines(arguments):
    out = subprocess.run([qzreport, "--plugin", module, "--only", "vek_messages_description"]
                         + arguments, env=env, capture_output=True, text=True, check=True).stdout
    return out.split("=== System Log ===")[1].count("\n") - 6

cases = {
    "qzreport": [],
    "qzreport --since (1 h)": ["--since", since, "--utc"],
    "qzreport --priority err": ["--priority", "err"],
}
kept = {name: report_lines(arguments) for name, arguments in cases.items()}
commands = {name: [qzreport, "--plugin", module] + arguments for name, arguments in cases.items()}
commands[f"journalctl --since (1 h) -r -n {kept['qzreport --since (1 h)']}"] = [
    "journalctl", f"--directory={journal}", "--since", since, "-r", "-n",
    str(kept["qzreport --since (1 h)"]), "--no-pager"]
commands[f"journalctl -p err -r -n {kept['qzreport --priority err']}"] = [
    "journalctl", f"--directory={journal}", "-p", "err", "-r", "-n",
    str(kept["qzreport --priority err"]), "--no-pager"]

times = {name: [] for name in commands}
for _ in range(runs):
    for name, command in commands.items():
        start = time.perf_counter()
        subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        times[name].append(time.perf_counter() - start)
base = statistics.median(times["qzreport"])
print(f"journal: 1,000,000 entries in 10 files; newest {time.strftime('%H:%M:%S', time.gmtime(newest))} UTC; "
      f"median of {runs}")
for name, samples in times.items():
    median = statistics.median(samples)
    print(f"{name:40s} {median * 1e3:8.1f} ms  {median / base:5.2f} x the unnarrowed report")
print("lines kept by the system log item:", kept)
PY
