#!/usr/bin/env bash
# The git description the build puts into --version, found by cmake/build_version.cmake in
# real trees: a checkout with and without a tag, with changes, a tarball on its own and
# unpacked inside another checkout, and a tag that is no plain name.
# Usage: build_version_test.sh SCRIPT
set -euo pipefail
script=$1
git=$(command -v git)
temp=$(mktemp -d)
trap 'rm -rf "$temp"' EXIT
failures=0

describe() {  # SOURCE_DIR -> the description written to the header
  cmake -DSOURCE_DIR="$1" -DOUTPUT="$temp/out.h" -DGIT="$git" -P "$script"
  sed -n 's/^#define QZ_GIT_DESCRIPTION "\(.*\)"$/\1/p' "$temp/out.h"
}

expect() {  # WHAT EXPECTED ACTUAL
  if [[ "$2" != "$3" ]]; then
    echo "FAIL: $1: expected '$2', got '$3'" >&2
    failures=$((failures + 1))
  fi
}

g() { "$git" -C "$temp/repo" -c user.name=test -c user.email=test@example.invalid "$@"; }

mkdir "$temp/tarball"
expect "a tarball" "" "$(describe "$temp/tarball")"

mkdir "$temp/repo"
g init -q
echo one >"$temp/repo/file"
g add file
g commit -q -m one
expect "a commit without a tag" "$(g rev-parse --short HEAD)" "$(describe "$temp/repo")"

g tag v1.2
expect "a tagged commit" "v1.2" "$(describe "$temp/repo")"

echo two >"$temp/repo/file"
expect "changes not committed" "v1.2-dirty" "$(describe "$temp/repo")"
g commit -q -am two
expect "a commit after the tag" "v1.2-1-g$(g rev-parse --short HEAD)" "$(describe "$temp/repo")"

mkdir "$temp/repo/unpacked"
expect "a tarball inside a checkout" "" "$(describe "$temp/repo/unpacked")"

# Unchanged, the header is left alone, so nothing that includes it is rebuilt.
describe "$temp/repo" >/dev/null
touch -d '2000-01-01' "$temp/out.h"
describe "$temp/repo" >/dev/null
expect "an unchanged header kept" "2000" "$(date -r "$temp/out.h" +%Y)"

g tag -a -m x 'v2"x' 2>/dev/null
expect "a tag that is no plain name" "" "$(describe "$temp/repo")"

if ((failures)); then exit 1; fi
echo "all descriptions as expected"
