# The machines the whole-process benchmarks run qzreport on, sourced by them (bash):
#   make_panic_reports DIR COUNT   COUNT copies of one 64 KiB panic report of log lines,
#                                  hard-linked (each is read as its own file), under DIR/root
#                                  as the tests' fixture module reads it (in
#                                  DIR/root/Library/Logs/DiagnosticReports).
#   on_large_machine BUILD COMMAND...
#                                  runs COMMAND with QZTEST_ROOT set to the whole-report
#                                  benchmark's large machine (bench/support/report_fixture.h),
#                                  made by BUILD's report_fixture_tree and removed after.

make_panic_reports() {
  local reports=$1/root/Library/Logs/DiagnosticReports count=$2 i
  mkdir -p "$reports"
  python3 - "$reports/panic-00000.panic" <<'PY'
import sys
line = "kernel: worker 7 stalled in queue flush; state=0x2f \"retry\" \\ backoff\n"
data = (line * (65536 // len(line) + 1))[:65536]
open(sys.argv[1], "w").write(data)
PY
  for ((i = 1; i < count; i++)); do
    ln "$reports/panic-00000.panic" "$(printf '%s/panic-%05d.panic' "$reports" "$i")"
  done
}

on_large_machine() {
  local build=$1 root
  shift
  # The builder keeps the machine while it reads its standard input; closed, it removes it.
  coproc FIXTURE { "$build/bin/report_fixture_tree"; }
  read -r root <&"${FIXTURE[0]}"
  QZTEST_ROOT=$root "$@"
  eval "exec ${FIXTURE[1]}>&-"
  wait "$FIXTURE_PID"
}
