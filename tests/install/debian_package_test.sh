#!/usr/bin/env bash
# The Debian package made from a build: cpack builds it, lintian finds no error or warning
# in it, its dependencies were computed from the binaries, and unpacked into a temporary
# root (as dpkg-deb -x does) it holds every part, and its qzreport runs with its own module
# and writes a report, as its store tools write and read a store.
# Usage: debian_package_test.sh BUILD_DIR
set -euo pipefail
build=$1
temp=$(mktemp -d)
trap 'rm -rf "$temp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$temp/out" >"$temp/cpack.log" 2>&1; then
  cat "$temp/cpack.log" >&2
  fail "cpack could not build the package"
  exit 1
fi
debs=("$temp"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { fail "no single .deb: ${debs[*]}"; exit 1; }
deb=${debs[0]}

# Computed from the binaries: the C library and ICU come from dpkg-shlibdeps with versions.
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *"libc6 (>= "* && $depends == *"libicu"* ]] || fail "dependencies '$depends'"
[[ $depends == *qzsupport* ]] && fail "depends on its own private library: '$depends'"

if ! lintian --fail-on error,warning "$deb" >"$temp/lintian" 2>&1; then
  fail "lintian: $(grep -E '^[EW]: ' "$temp/lintian" || cat "$temp/lintian")"
fi

root=$temp/root
dpkg-deb -x "$deb" "$root"
for part in usr/bin/qzreport usr/bin/vek-log usr/bin/vek-query \
  usr/share/man/man1/qzreport.1.gz usr/share/man/man1/vek-log.1.gz \
  usr/share/man/man1/vek-query.1.gz usr/share/bash-completion/completions/qzreport \
  usr/share/bash-completion/completions/vek-log usr/share/bash-completion/completions/vek-query \
  usr/share/doc/qzlogs/copyright usr/share/doc/qzlogs/changelog.gz; do
  [[ -f $root/$part ]] || fail "the package lacks /$part"
done
# The packaged page names the files where the package puts them.
files=$(zcat "$root/usr/share/man/man1/qzreport.1.gz" |
  awk '/^\.SH /{shown = $2 == "FILES"} shown')
[[ $files == *"/usr/local"* ]] && fail "the packaged manual page names /usr/local: $files"
[[ $files == *"/usr/lib/"*"qzreport/plugins/qzlogs\-reporter.so"* ]] ||
  fail "the packaged manual page does not name the module's place: $files"
module=$(find "$root/usr/lib" -path '*/qzreport/plugins/qzlogs-reporter.so')
library=$(find "$root/usr/lib" -path '*/qzreport/support/libqzsupport.so.0')
[[ -n $module ]] || fail "the package lacks the module"
[[ -n $library ]] || fail "the package lacks libqzsupport.so.0"

# The unpacked qzreport loads the unpacked module: its report has the items the built one's
# has on this machine, the two system log items always among them.
namesOf() { { grep -E '^ *"_name": ' "$1" || true; } | sort; }
if "$root/usr/bin/qzreport" --format json >"$temp/report.json" 2>"$temp/report.err"; then
  "$build/bin/qzreport" --format json >"$temp/built.json" 2>/dev/null || fail "the built qzreport failed"
  names=$(namesOf "$temp/report.json")
  [[ $names == "$(namesOf "$temp/built.json")" ]] || fail "items differ from the built report: $names"
  for name in vek_messages_description kernel_log_description; do
    grep -q "\"$name\"" <<<"$names" || fail "the report lacks $name"
  done
else
  fail "the unpacked qzreport failed: $(cat "$temp/report.err")"
fi
# ... and no other: without it, the program says it found none in the unpacked tree.
rm "$module"
if "$root/usr/bin/qzreport" >/dev/null 2>"$temp/missing.err"; then
  fail "qzreport ran without its module"
fi
grep -qF "'$root/usr/bin/../lib/" "$temp/missing.err" ||
  fail "looked elsewhere: $(cat "$temp/missing.err")"

mkdir "$temp/store"
"$root/usr/bin/vek-log" -d "$temp/store" -t pkgtest --id=7 unpacked and running ||
  fail "the unpacked vek-log failed"
line=$("$root/usr/bin/vek-query" -n5 --utc -d="$temp/store") || fail "the unpacked vek-query failed"
[[ $line == *" pkgtest[7]: unpacked and running" ]] || fail "vek-query printed '$line'"

if ((failures)); then exit 1; fi
echo "the package builds, passes lintian, and runs unpacked"
