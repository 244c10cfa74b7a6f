#!/usr/bin/env bash
# The bash completion of the three programs, run as bash runs it on a TAB in a directory
# holding one folder and one file: option names from each program's --help, an option's
# value by its kind, nothing after "--".
# Usage: completion_test.sh BIN_DIR COMPLETION_FILE
set -euo pipefail
PATH=$(realpath "$1"):$PATH
export PATH
# shellcheck source=/dev/null
source "$2"
temp=$(mktemp -d)
trap 'rm -rf "$temp"' EXIT
mkdir "$temp/store"
touch "$temp/report.json"
cd "$temp"
failures=0

# WORDS... EXPECTED: completes the last word of WORDS; EXPECTED is the sorted answers.
expect() {
  local expected=${*: -1}
  COMP_WORDS=("${@:1:$#-1}")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _qzlogs_complete "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' ')
  if [[ $got != "$expected" ]]; then
    echo "FAIL: [${COMP_WORDS[*]}]: expected '$expected', got '$got'" >&2
    failures=$((failures + 1))
  fi
}

expect qzreport --fo "--format"
expect qzreport --format "" "html json ndjson text"
expect qzreport --format j "json"
expect qzreport --format = "" "html json ndjson text"
expect qzreport --format = t "text"
expect qzreport --output "" "report.json store"
expect qzreport --plugin r "report.json"
expect qzreport --ver "--version"
# Each option once, though descriptions of others name it at the start of a line.
expect qzreport --redact "$(qzreport --help | grep -oE '^ {1,8}--redact[a-z-]*' | tr -d ' ' | sort | paste -sd' ')"
expect qzreport --redact-m "--redact-map"
expect vek-query -d "" "store"
expect vek-query --directory "" "store"
expect vek-query --journal-dir s "store"
expect vek-query --j "--journal --journal-dir"
expect vek-query -n "" ""
expect vek-query --utc "" ""
expect vek-query -- --u ""
# --boot's value may be left out: an option may follow it; a native store has no boots.
expect vek-query --boot --ut "--utc"
expect vek-query -d store -b "" ""
# A build without journal support lists no journal's boots, and says so.
journal_support=yes
listing=$(vek-query --journal-dir store --list-boots 2>&1 || true)
[[ $listing == *"no journal support"* ]] && journal_support=no
for remote in /usr/lib/systemd/systemd-journal-remote /lib/systemd/systemd-journal-remote; do
  [[ -x $remote && $journal_support == yes ]] || continue
  # A journal of two boots, one entry each: the boots' indices and IDs are offered.
  mkdir store/journal
  a=$(printf 'a%.0s' {1..32})
  b=$(printf 'b%.0s' {1..32})
  for entry in "1797954397 $a" "1797954398 $b"; do
    printf '__REALTIME_TIMESTAMP=%s000000\n__MONOTONIC_TIMESTAMP=1000000\n' "${entry% *}"
    printf '_BOOT_ID=%s\nMESSAGE=up\n\n' "${entry#* }"
  done >boots.export
  "$remote" --output=store/journal/system.journal boots.export 2>/dev/null
  expect vek-query --journal-dir store/journal --boot "" "$(printf '%s\n' -1 0 "$a" "$b" | sort | paste -sd' ')"
  expect vek-query --journal-dir = store/journal -b -1 "-1"
  expect vek-query --journal-dir store/journal --boot b "$b"
  break
done
expect vek-log --t "--tag"
expect vek-log -t "" ""
expect vek-log --s "--stdin"
expect vek-log -d s "store"

if ((failures)); then exit 1; fi
echo "every completion as expected"
