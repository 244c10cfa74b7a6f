#!/bin/bash
# Whole qzreport runs with --redact against the same runs without, on two machines. First the
# whole-report benchmark's large machine (bench/support/report_fixture.h: every log file of
# the catalogue at 1 GiB, a store of a million messages, the commands), whose report is
# bounded by the catalogue's limits. Then a very large report: 1,600
# panic reports of 64 KiB (100 MiB) of varied log lines with addresses, names, mail addresses
# and secrets in them (about two thousand distinct addresses, some hundreds of distinct
# tokens, user agents, sudo commands, tokens in free text; a fixture tree read through the
# tests' fixture module, as bench/report_output.sh does), in the text and the JSON format.
# Each figure is the median wall time of 5 runs and the largest peak resident memory of
# them, output discarded; the ratios are redacted / plain.
#
#   bench/redaction_report.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/support/report_trees.sh"

build=$(realpath "${1:-build}")
qzreport=$build/bin/qzreport
module=$build/bin/qztest_fixture_root_module.so
count=${QZ_BENCH_REPORTS:-1600}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

reports=$work/root/Library/Logs/DiagnosticReports
mkdir -p "$reports"
python3 - "$reports" "$count" <<'PY'
import sys
folder, count = sys.argv[1], int(sys.argv[2])
def line(n):
    a, b, pid = n % 31, (n // 7) % 37, 1000 + n % 30000
    return [
        f"Dec 23 08:01:12 kestrel sshd[{pid}]: Accepted publickey for mhoffmann from 10.20.{a}.{b} port {40000 + n % 20000} ssh2\n",
        f"Dec 23 08:02:40 kestrel sshd[{pid}]: Failed password for invalid user admin from fd12:3456:c17:{a:x}::5 port 40022 ssh2\n",
        f"Dec 23 08:04:00 kestrel postfix/smtp[{pid}]: to=<j.doe@mail.example.com>, relay=mx.lab.example.net[192.168.7.{a}]:25, status=sent\n",
        f"172.20.{a}.{b} - - [23/Dec/2026:08:05:11 +0000] \"GET /static/app.{n % 97}.js HTTP/1.1\" 200 51234 \"-\" \"Mozilla/5.0 (X11; Linux x86_64)\"\n",
        f"Dec 23 08:06:30 kestrel kernel: [{n % 90000}.{n % 999999:06d}] e1000e 0000:00:1f.6 eth0: NIC Link is Up 1000 Mbps Full Duplex\n",
        f"Dec 23 08:07:00 kestrel dhcpd[700]: DHCPACK on 192.168.7.{a} to 3c:22:fb:01:02:{b % 256:02x} (printer3) via eth0\n",
        f"Dec 23 08:10:00 kestrel systemd[1]: Started session-{n % 500}.scope - Session {n % 500} of User root.\n",
        f"Dec 23 08:08:00 kestrel app[4410]: connecting to postgres://billing:S3cretPassw0rd@nas01.lab.example.net:5432/billing token=ab{n % 500:05d}\n",
        f"Dec 23 08:09:{n % 60:02d} kestrel sudo: jdoe : TTY=pts/{n % 9} ; PWD=/home/jdoe ; USER=root ; COMMAND=/usr/bin/mysql -u root -pBench{n % 300} shop\n",
        f"10.20.{a}.{b} - - [23/Dec/2026:08:05:11 +0000] \"GET /cb?code=c{n % 700:07d}&state=s HTTP/1.1\" 200 12 \"-\" \"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36\"\n",
        f"Dec 23 08:10:00 kestrel systemd[1]: Starting logrotate.service - Rotate log files... vm.swappiness=10 firmware version 1.2.3.{n % 9}\n",
        f"Dec 23 08:11:00 kestrel ci[77]: pushing with ghp_{n % 400:08d}BenchTokenBenchTokenBench0 to git@github.com:org/repo.git\n",
        f"Dec 23 08:12:00 kestrel sshd[{pid}]: pam_unix(sshd:session): session opened for user u{n % 40}(uid={2000 + n % 40}) by (uid=0)\n",
        f"Dec 23 08:13:00 kestrel NetworkManager[600]: <info>  [{n}.5] device (enx5254003a7b{n % 256:02x}): state change: activated\n",
        f"Dec 23 08:14:00 kestrel kernel: [{n % 90000}.{n % 999999:06d}] EXT4-fs (nvme0n1p2): re-mounted. Quota mode: none.\n",
        f"Dec 23 08:15:00 kestrel winbindd[901]: user LAB\\jdoe{n % 7} authenticated; header Authorization: Bearer tok{n % 600:06d}\n",
    ][n % 16]
for r in range(count):
    text, n = [], r * 1000
    size = 0
    while size < 65536:
        l = line(n); text.append(l); size += len(l); n += 1
    open(f"{folder}/panic-{r:05d}.panic", "w").write("".join(text)[:65536])
PY
measure() {  # "MS MB": median wall time in ms of 5 runs, and their largest peak RSS in MB
  python3 - "$@" <<'PY'
import resource, subprocess, sys, time
times = []
for _ in range(5):
    start = time.perf_counter()
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    times.append((time.perf_counter() - start) * 1000)
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
print(f"{sorted(times)[2]:.0f} {peak:.0f}")
PY
}

compare() {  # compare NAME: both formats, plain and redacted, on $QZTEST_ROOT
  local size plain redacted
  size=$("$qzreport" --plugin "$module" --format json 2>/dev/null | wc -c)
  echo "$1: $size bytes as JSON; load $(cut -d' ' -f1 /proc/loadavg)"
  for format in text json; do
    read -r plain plainMb < <(measure "$qzreport" --plugin "$module" --format "$format")
    read -r redacted redactedMb < <(measure "$qzreport" --plugin "$module" --format "$format" --redact)
    awk -v a="$redacted" -v b="$plain" -v am="$redactedMb" -v bm="$plainMb" -v f="$format" \
      'BEGIN { printf "  %s: plain %d ms %d MB, --redact %d ms %d MB: %.2f x time, %.2f x memory\n", f, b, bm, a, am, a / b, am / bm }'
  done
}

on_large_machine "$build" compare "large machine"

QZTEST_ROOT=$work/root compare "$count panic reports of 64 KiB"
