#!/bin/bash
# Whole qzreport runs with findings (the default) against the same runs with --no-findings,
# on two machines. First the whole-report benchmark's large machine (bench/support/
# report_fixture.h: every log file of the catalogue at 1 GiB, a store of a million messages,
# the commands), whose report is bounded by the catalogue's limits. Then a very large report:
# 1,000 panic reports of 64 KiB of log lines, one line in 50 a known failure (a fixture tree
# read through the tests' fixture module, as bench/report_output.sh does). Each figure is the
# median wall time of 9 runs, the two kinds run by turns, output discarded; the ratio is
# with / without.
#
#   bench/findings_report.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/support/report_trees.sh"

build=$(realpath "${1:-build}")
qzreport=$build/bin/qzreport
module=$build/bin/qztest_fixture_root_module.so
count=${QZ_BENCH_REPORTS:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/site"

reports=$work/root/Library/Logs/DiagnosticReports
mkdir -p "$reports"
python3 - "$reports" "$count" <<'PY'
import sys
folder, count = sys.argv[1], int(sys.argv[2])
ordinary = [
    "Dec 23 08:01:12 kestrel sshd[{p}]: Accepted publickey for mhoffmann from 10.20.{a}.{b} port 40022 ssh2\n",
    "Dec 23 08:04:00 kestrel postfix/smtp[{p}]: to=<j.doe@mail.example.com>, relay=mx.lab.example.net[192.168.7.{a}]:25, status=sent\n",
    "172.20.{a}.{b} - - [23/Dec/2026:08:05:11 +0000] \"GET /static/app.js HTTP/1.1\" 200 51234 \"-\" \"curl/7.88.1\"\n",
    "Dec 23 08:06:30 kestrel kernel: [{p}.000001] e1000e 0000:00:1f.6 eth0: NIC Link is Up 1000 Mbps Full Duplex\n",
    "Dec 23 08:10:00 kestrel systemd[1]: Started session-{a}.scope - Session {a} of User root.\n",
]
failures = [
    "Dec 23 08:11:00 kestrel kernel: Out of memory: Killed process {p} (postgres) total-vm:812344kB\n",
    "Dec 23 08:11:01 kestrel kernel: I/O error, dev sdb, sector {p} op 0x0:(READ) flags 0x0 phys_seg 1 prio class 2\n",
    "Dec 23 08:11:02 kestrel sshd[{p}]: Failed password for invalid user admin from 10.200.0.{a} port 4242 ssh2\n",
    "Dec 23 08:11:03 kestrel systemd[1]: nginx.service: Failed with result 'exit-code'.\n",
]
for r in range(count):
    text, n, size = [], r * 1000, 0
    while size < 65536:
        table, pick = (failures, n // 50) if n % 50 == 49 else (ordinary, n)
        line = table[pick % len(table)].format(p=1000 + n % 30000, a=n % 31, b=(n // 7) % 37)
        text.append(line); size += len(line); n += 1
    open(f"{folder}/panic-{r:05d}.panic", "w").write("".join(text)[:65536])
PY
# The median wall times in ms of 9 runs each of two commands, run by turns so that both see
# the same load: "WITHOUT WITH". The commands are given as two arguments each, split at "--".
paired_ms() {
  python3 - "$@" <<'PY'
import subprocess, sys, time
split = sys.argv.index("--")
commands = [sys.argv[1:split], sys.argv[split + 1:]]
times = [[], []]
for _ in range(9):
    for which, command in enumerate(commands):
        start = time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        times[which].append((time.perf_counter() - start) * 1000)
print(" ".join(f"{sorted(t)[4]:.0f}" for t in times))
PY
}

compare() {  # compare NAME: each format, without and with findings, on $QZTEST_ROOT
  local size without with ratio found
  size=$("$qzreport" --plugin "$module" --format json --no-findings 2>/dev/null | wc -c)
  found=$("$qzreport" --plugin "$module" --findings-dir "$work/site" 2>/dev/null |
    sed -n 's/^Findings: //p')
  echo "$1: $size bytes as JSON, ${found:-0} findings; load $(cut -d' ' -f1 /proc/loadavg)"
  for format in text json html; do
    read -r without with < <(paired_ms "$qzreport" --plugin "$module" --format "$format" \
      --no-findings -- "$qzreport" --plugin "$module" --format "$format" \
      --findings-dir "$work/site")
    ratio=$(awk -v a="$with" -v b="$without" 'BEGIN { printf "%.2f", a / b }')
    echo "  $format: --no-findings ${without} ms, findings ${with} ms, ${ratio} x"
  done
}

on_large_machine "$build" compare "large machine"

QZTEST_ROOT=$work/root compare "$count panic reports of 64 KiB"
