#!/bin/bash
# Time of writing a large report, beside the update alone and beside a plain read of the
# same files: 1,000 panic reports of 64 KiB of ASCII log lines (a fixture tree read through
# the tests' fixture module, as bench/report_output.sh makes it). Whole processes, taken in
# turns; medians of N runs. "Writing" is a format's run less the update-only run
# (bench/report_update_only.cpp: the same module and update, no rendering); the findings are
# left out (--no-findings) so that the figure is the writing alone, and the default run
# (with them) is given beside.
#
#   bench/render_report.sh [BUILD_DIR] [OTHER_BUILD_DIR]   (OTHER: another build, to compare)
#
# QZ_BENCH_REPORTS sets the number of reports (default 1000), QZ_BENCH_RUNS N (default 11).
set -euo pipefail
source "$(dirname "$0")/support/report_trees.sh"

builds=("$(realpath "${1:-build}")")
[[ -n ${2:-} ]] && builds+=("$(realpath "$2")")
count=${QZ_BENCH_REPORTS:-1000}
runs=${QZ_BENCH_RUNS:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_panic_reports "$work" "$count"
reports=$work/root/Library/Logs/DiagnosticReports
export QZTEST_ROOT=$work/root

python3 - "$runs" "$reports" "${builds[@]}" <<'PY'
import glob, os, statistics, subprocess, sys, time
runs, reports, builds = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
null = open(os.devnull, "w")
files = sorted(glob.glob(os.path.join(reports, "*")))
commands = {"cat": ["cat"] + files}
for build in builds:
    bin_ = os.path.join(build, "bin")
    module = os.path.join(bin_, "qztest_fixture_root_module.so")
    commands[(build, "update")] = [os.path.join(bin_, "report_update_only"), module]
    qzreport = os.path.join(bin_, "qzreport")
    # A build from before the findings has no option to leave them out.
    helps = subprocess.run([qzreport, "--help"], capture_output=True, text=True).stdout
    quiet = ["--no-findings"] if "--no-findings" in helps else []
    for form in ("text", "json", "html"):
        commands[(build, form)] = [qzreport, "--plugin", module, "--format", form] + quiet
    commands[(build, "text, with findings")] = [os.path.join(bin_, "qzreport"), "--plugin",
                                                 module, "--format", "text"]
times = {key: [] for key in commands}
for _ in range(runs):
    for key, command in commands.items():
        start = time.perf_counter()
        status = subprocess.call(command, stdout=null, stderr=null)
        times[key].append(time.perf_counter() - start)
        if status != 0:
            times[key][-1] = float("nan")
median = {key: statistics.median(values) for key, values in times.items()}
cat = median["cat"]
print(f"cat of the {len(files)} files: {cat * 1e3:.1f} ms")
for build in builds:
    update = median[(build, "update")]
    print(f"{build}: update only {update * 1e3:.1f} ms ({update / cat:.2f} x cat)")
    for form in ("text", "json", "html", "text, with findings"):
        whole = median[(build, form)]
        print(f"{build}: {form}: {whole * 1e3:.1f} ms, writing {(whole - update) * 1e3:.1f} ms "
              f"= {(whole - update) / update:.2f} x the update; whole run {whole / cat:.2f} x cat")
PY
