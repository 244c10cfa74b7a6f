#!/bin/bash
# Peak resident memory of whole qzreport runs that write a large report: 10,000 panic
# reports of 64 KiB each (a fixture tree read through the tests' fixture module), in the text,
# JSON and HTML formats, to standard output and through --output. The reference is the same
# update with no rendering at all (bench/report_update_only.cpp): the report's own size in
# memory plus the process. Each figure is /usr/bin/time -v's "Maximum resident set size".
#
#   bench/report_output.sh [BUILD_DIR] [QZREPORT]   (QZREPORT: another build's, to compare)
set -euo pipefail
source "$(dirname "$0")/support/report_trees.sh"

build=$(realpath "${1:-build}")
qzreport=${2:-$build/bin/qzreport}
module=$build/bin/qztest_fixture_root_module.so
count=${QZ_BENCH_REPORTS:-10000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One 64 KiB report of log lines, hard-linked under 10,000 names: each is read as its own file.
make_panic_reports "$work" "$count"
export QZTEST_ROOT=$work/root

peak() {  # peak resident KiB of a command, its output discarded
  /usr/bin/time -v "$@" 2>"$work/time" >/dev/null || { cat "$work/time" >&2; exit 1; }
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time"
}
seconds() { awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$work/time"; }

reference=$(peak "$build/bin/report_update_only" "$module")
echo "reference (update only): ${reference} KiB, $(seconds)"
for format in text json html; do
  for target in stdout file; do
    if [[ $target == stdout ]]; then
      kib=$(peak "$qzreport" --plugin "$module" --format "$format")
    else
      kib=$(peak "$qzreport" --plugin "$module" --format "$format" --output "$work/report.$format")
      size=$(stat -c %s "$work/report.$format")
      rm -f "$work/report.$format"
    fi
    ratio=$(awk -v a="$kib" -v b="$reference" 'BEGIN { printf "%.3f", a / b }')
    echo "$format to $target: ${kib} KiB, $(seconds), ${ratio} x reference${size:+, $size bytes}"
    size=
  done
done
