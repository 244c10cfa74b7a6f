#!/usr/bin/env bash
# What `cmake --install` puts in a prefix, checked as a user meets it: each program runs from
# there with its private library (and qzreport with its module), its manual page renders
# without a warning and describes every option its --help lists, and its bash completion is
# in the completion folder under its name.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
temp=$(mktemp -d)
trap 'rm -rf "$temp"' EXIT
prefix=$temp/usr
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null

# The option names of a --help text, one a line: "--lines" for "  -n, --lines=N  ...".
optionsOf() { sed -nE 's/^ +(-[[:alnum:]], )?--([[:alnum:]][[:alnum:]-]*).*/\2/p'; }

for program in qzreport vek-log vek-query; do
  page=$prefix/share/man/man1/$program.1.gz
  if [[ ! -f $page ]]; then
    fail "$program: no manual page at $page"
    continue
  fi
  if ! gzip -t "$page"; then fail "$program: the page is not gzip data"; fi

  zcat "$page" | groff -ww -z -man 2>"$temp/groff" || fail "$program: groff failed"
  [[ -s $temp/groff ]] && fail "$program: groff warns: $(cat "$temp/groff")"

  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$page" >/dev/null 2>"$temp/man" || fail "$program: man -l failed"
  [[ -s $temp/man ]] && fail "$program: man warns: $(cat "$temp/man")"

  shown=$(MANWIDTH=80 man -M "$prefix/share/man" "$program" 2>&1) || fail "$program: man failed: $shown"
  grep -q "^NAME" <<<"$shown" || fail "$program: man shows no NAME section"
  grep -qE "^ +$program - " <<<"$shown" || fail "$program: man shows no one-line description"

  help=$("$prefix/bin/$program" --help) || fail "$program --help failed from the install"
  source=$(zcat "$page")
  while IFS= read -r option; do
    grep -qF -- "\\-\\-${option//-/\\-}" <<<"$source" || fail "$program: the page lacks --$option"
  done < <(optionsOf <<<"$help")

  version=$("$prefix/bin/$program" --version) || fail "$program --version failed from the install"
  [[ $version == "$program (qzlogs) "* ]] || fail "$program: version line '$version'"

  completion=$prefix/share/bash-completion/completions/$program
  if [[ -f $completion ]]; then
    registered=$(bash -c 'source "$1" && complete -p "$2"' _ "$completion" "$program") ||
      fail "$program: the completion does not load"
    [[ $registered == *"-F _qzlogs_complete"* ]] || fail "$program: completion '$registered'"
  else
    fail "$program: no completion at $completion"
  fi
done

# The installed qzreport finds its module in its install location.
if "$prefix/bin/qzreport" --format json >"$temp/report.json" 2>"$temp/report.err"; then
  grep -q '"_items"' "$temp/report.json" || fail "the installed qzreport wrote no report"
else
  fail "the installed qzreport failed: $(cat "$temp/report.err")"
fi

if ((failures)); then exit 1; fi
echo "the install holds every page, completion and program, and they work"
