#!/usr/bin/env bash
# Builds the project and runs every test: once as released, the format of the C++ files, once
# under AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails the test that
# caused it, then each fuzz target for a few seconds; both builds treat warnings as errors.
# Each run goes ahead whatever the ones before it gave; the last line sums them all
# ("tests: N passed, M failed"), and the status is 1 when anything failed.
# JOBS: how many builds and tests at once (default: one per processor).
set -uo pipefail
cd "$(dirname "$0")/.."
export JOBS=${JOBS:-$(nproc)}
passed=0
failed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# A build, which is no test: it counts as one failure when it fails.
build() {
  if scripts/setup.sh "$@"; then return 0; fi
  echo "test.sh: the build in $1 failed" >&2
  failed=$((failed + 1))
  return 1
}

# tests NAME DIR: runs the tests of DIR and adds their counts. A test that did not run
# (skipped) counts neither way; a ctest that gives no count at all is one failure.
tests() {
  ctest --test-dir "$2" --output-on-failure -j"$JOBS" 2>&1 | tee "$log"
  local summary skipped
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+$' "$log" | tail -1)
  if [[ $summary =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    skipped=$(sed -n '/^The following tests did not run:/,/^$/p' "$log" | grep -c '(Skipped)')
    local bad=${BASH_REMATCH[1]} all=${BASH_REMATCH[2]}
    passed=$((passed + all - bad - skipped))
    failed=$((failed + bad))
    echo "== $1: $((all - bad - skipped)) tests passed, $bad failed, $skipped skipped"
  else
    echo "test.sh: the $1 tests gave no count" >&2
    failed=$((failed + 1))
  fi
}

# The sanitizer build's qzreport once on a fixture with every kind of item: one run, clean
# or failed.
whole_run() {
  if ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 scripts/whole_run.sh build-sanitize; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
}

# The format of every C++ file of the tree against the committed style (.clang-format), as
# one test: it passes when clang-format would change nothing.
format_check() {
  local files
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
  else
    mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) \
      -type f -print)
  fi
  if clang-format --dry-run --Werror "${files[@]}"; then
    passed=$((passed + 1))
    echo "== format: ${#files[@]} files as the style file has them"
  else
    failed=$((failed + 1))
    echo "== format: the files above differ from the style file (clang-format -i fixes them)"
  fi
}

# Each fuzz target is one run: it passes when it found nothing.
fuzz() {
  scripts/fuzz.sh --smoke 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]} ok bad
  ok=$(grep -cE '^[a-z_]+_fuzz: ok, ' "$log")
  bad=$(grep -cE '^[a-z_]+_fuzz: FAILED' "$log")
  ((status != 0 && ok + bad == 0)) && bad=1  # it failed before any target ran
  passed=$((passed + ok))
  failed=$((failed + bad))
  echo "== fuzz targets: $ok ran clean, $bad failed"
}

# Warnings are errors here: a new warning fails the build that gives it.
build build -DQZ_WERROR=ON && tests release build
format_check

if build build-sanitize -DQZ_SANITIZE=ON -DQZ_BUILD_BENCHMARKS=OFF -DQZ_WERROR=ON; then
  ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    tests sanitizer build-sanitize
  whole_run
fi

# Each fuzz target for a few seconds, after the inputs of earlier finds are replayed.
fuzz

echo "tests: $passed passed, $failed failed"
((failed == 0))
