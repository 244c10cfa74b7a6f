#!/usr/bin/env bash
# One whole qzreport run of a build on a fixture tree that gives every kind of item: file
# tails (one not valid UTF-8, so the code page is used), panic reports, the three commands,
# the two system log items (from the native store, then again from journal files when the
# build reads the journal) and the diagnostic item. Each run must end with status 0, give
# every item and write nothing on standard error but the platform's own log lines; under a
# sanitizer build, any report of the sanitizers fails it.
#
#   scripts/whole_run.sh BUILD_DIR
set -euo pipefail

build=$(realpath "${1:?usage: scripts/whole_run.sh BUILD_DIR}")
qzreport=$build/bin/qzreport
module=$build/bin/qztest_fixture_root_module.so
vek_log=$build/bin/vek-log
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root

# Files: a tail with colour sequences and bytes UTF-8 cannot decode, one in UTF-8.
mkdir -p "$root/var/log/cups" "$root/Library/Logs/DiagnosticReports" "$root/usr/sbin" "$root/usr/bin"
printf 'postfix/smtpd[812]: connect from relay.example\n\033[31mred\033[0m \xe9t\xe9\r\n' >"$root/var/log/mail.log"
printf 'cups: job 7 queued \xe2\x9c\x93\n' >"$root/var/log/cups/error_log"
printf 'panic: kernel stack overflow in worker 3\n' >"$root/Library/Logs/DiagnosticReports/first.panic"
printf 'panic: watchdog timeout\n' >"$root/Library/Logs/DiagnosticReports/second.panic"

# The commands, as small scripts under the root.
for command in usr/sbin/nvram usr/sbin/ioreg usr/bin/pmset; do
  printf '#!/bin/sh\necho "%s: $*"\n' "${command##*/}" >"$root/$command"
  chmod 755 "$root/$command"
done

# The native store and the diagnostic store, written with the build's own vek-log.
mkdir -p "$root/var/log/vek" "$root/var/log/DiagnosticMessages"
"$vek_log" -d "$root/var/log/vek" -t kernel -- 'eth0: link up'
"$vek_log" -d "$root/var/log/vek" -t cron -- 'job started'
"$vek_log" -d "$root/var/log/DiagnosticMessages" --fields Message='disk check done' \
  Sender=fsckd Time=1797954397 PID=77

titles=("Mail Log" "Printing Error Log" "Panic Report" "Firmware Variables" "Device Registry"
  "Power Management Log" "System Log" "Kernel Log" "Diagnostic Messages")

# Runs qzreport in every format with the environment given; fails on anything amiss.
check_run() {
  local label=$1
  shift
  for format in text json html; do
    local status=0
    env QZTEST_ROOT="$root" "$@" "$qzreport" --plugin "$module" --format "$format" \
      >"$work/out" 2>"$work/err" || status=$?
    grep -v -x 'vek_open_path(NULL, 0) failed' "$work/err" >"$work/unexpected" || true
    if [[ $status -ne 0 || -s $work/unexpected ]]; then
      echo "whole run ($label, $format): status $status" >&2
      cat "$work/err" >&2
      return 1
    fi
  done
  # The text of the last run (json) names its items by key; the text run's titles are checked.
  env QZTEST_ROOT="$root" "$@" "$qzreport" --plugin "$module" >"$work/out" 2>/dev/null
  for title in "${titles[@]}"; do
    if ! grep -q -F -x "=== $title ===" "$work/out"; then
      echo "whole run ($label): no \"$title\" item" >&2
      return 1
    fi
  done
  echo "whole run ($label): every kind of item, clean"
}

check_run "native store"

# The same from journal files, when the converter and the journal support are there.
remote=$(command -v systemd-journal-remote || true)
[[ -z $remote && -x /lib/systemd/systemd-journal-remote ]] && remote=/lib/systemd/systemd-journal-remote
# A build with journal support links the journal library into the module.
if [[ -n $remote ]] && ldd "$module" | grep -q 'libsystemd'; then
  mkdir -p "$work/journal"
  now=$(($(date +%s) * 1000000))
  {
    printf '__REALTIME_TIMESTAMP=%s\n__MONOTONIC_TIMESTAMP=1000\n_BOOT_ID=0f6e1f2a3b4c5d6e7f8091a2b3c4d5e6\n' "$now"
    printf '_TRANSPORT=kernel\nSYSLOG_IDENTIFIER=kernel\nMESSAGE=eth0: link up\n\n'
    printf '__REALTIME_TIMESTAMP=%s\n__MONOTONIC_TIMESTAMP=2000\n_BOOT_ID=0f6e1f2a3b4c5d6e7f8091a2b3c4d5e6\n' "$((now + 1000))"
    printf '_TRANSPORT=syslog\nSYSLOG_IDENTIFIER=cron\nMESSAGE=job started\n\n'
  } >"$work/journal.export"
  "$remote" --output="$work/journal/system.journal" "$work/journal.export" 2>"$work/remote.err" ||
    { cat "$work/remote.err" >&2; exit 1; }
  check_run "journal" QZTEST_JOURNAL="$work/journal"
else
  echo "whole run (journal): skipped, no systemd-journal-remote or no journal support in $build"
fi
