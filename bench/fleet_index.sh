#!/bin/bash
# The fleet index over many machines' reports: time and peak resident memory of
# `qzreport --index` over N generated JSON reports (default 1,000 of about 272 KiB each, a few
# damaged or foreign), beside reading the same bytes (cat, the floor), the rows alone
# (fleet_rows_only: the streaming pass without pages) and the page of one report made alone
# (qzreport --from-json of node-0003: what the index holds at once while it makes that page).
# Then the same with node-0003 grown to 64 MiB, which the rows' streaming pass must not hold.
# Each figure is /usr/bin/time -v's "Maximum resident set size" and wall clock.
#
#   bench/fleet_index.sh [BUILD_DIR]      (QZ_BENCH_REPORTS=N for another count)
set -euo pipefail

build=$(realpath "${1:-build}")
qzreport=$build/bin/qzreport
count=${QZ_BENCH_REPORTS:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/fleet" "$count" <<'PY'
import json, os, random, sys
folder, count = sys.argv[1], int(sys.argv[2])
random.seed(27)
line = "kernel: worker %d stalled in queue flush; state=0x2f \"retry\" \\ backoff\n"
severities = ["critical", "error", "warning", "notice"]
for n in range(count):
    host = "node-%04d" % n
    os.makedirs(os.path.join(folder, host))
    items = []
    for i in range(20):
        text = "".join(line % (i * 1000 + k) for k in range(180))
        items.append({"_name": "vek_messages_description", "source": "/var/log/vek",
                      "path": "/var/log/vek", "size": "12.8 KB", "byteSize": len(text),
                      "contents": ("...\n" if i % 7 == 0 else "") + text})
    report = {"reportHeader": {"program": "qzreport", "version": "0.1", "hostName": host,
                               "kernelRelease": "6.1.0-27-amd64",
                               "reportTime": "2026-12-22T15:46:37Z",
                               "systemLogStore": "journal", "catalogue": "linux"},
              "findings": [{"rule": "r%d" % f, "title": "rule %d" % f,
                            "severity": random.choice(severities), "count": 1 + f,
                            "first": {"item": 1, "itemTitle": "System Log", "line": 1},
                            "last": {"item": 1, "itemTitle": "System Log", "line": 2},
                            "details": [], "hint": ""} for f in range(random.randrange(4))],
              "_items": items, "_splitPercentage": 0.2}
    text = json.dumps(report, indent=2)
    if n % 100 == 1:
        text = text[: len(text) // 2]  # damaged: cut short
    with open(os.path.join(folder, host, "report.json"), "w") as out:
        out.write(text + ("\n" if n % 100 != 1 else ""))
    if n % 250 == 2:
        with open(os.path.join(folder, host, "notes.json"), "w") as out:
            out.write('{"note": "not a report"}\n')
PY

measure() {  # "KIB SECONDS" of a command, its output discarded
  /usr/bin/time -v "$@" 2>"$work/time" >/dev/null || { cat "$work/time" >&2; exit 1; }
  awk -F': ' '/Maximum resident set size/ { kib = $2 } /Elapsed \(wall clock\)/ { t = $2 }
              END { print kib, t }' "$work/time"
}

run_all() {
  local bytes
  bytes=$(du -sb "$work/fleet" | cut -f1)
  echo "$1: $(find "$work/fleet" -name '*.json' | wc -l) files, $((bytes / 1048576)) MiB"
  sync
  read -r kib t < <(measure sh -c "cat $work/fleet/*/*.json")
  echo "  cat of the files (floor):          ${kib} KiB, $t"
  read -r kib t < <(measure "$build/bin/fleet_rows_only" "$work/fleet")
  echo "  rows alone (streaming, no pages):  ${kib} KiB, $t"
  read -r kib t < <(measure "$qzreport" --from-json "$work/fleet/node-0003/report.json" --format html)
  echo "  one report's page (--from-json):   ${kib} KiB, $t"
  read -r kib t < <(measure "$qzreport" --index "$work/fleet")
  echo "  qzreport --index (rows and pages): ${kib} KiB, $t"
  rm -f "$work"/fleet/*/report.html "$work"/fleet/index.*
}

run_all "$count reports"

# One machine's report grown to 64 MiB of contents: the rows' pass reads it in chunks.
python3 - "$work/fleet/node-0003/report.json" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
report["_items"][0]["contents"] = "x" * (64 << 20)
json.dump(report, open(sys.argv[1], "w"))
PY
run_all "$count reports, one of 64 MiB"
