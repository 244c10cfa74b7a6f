#!/usr/bin/env bash
# Builds the project and runs every test: once as released, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, where any report fails the test that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/setup.sh build
ctest --test-dir build --output-on-failure -j"$jobs"

scripts/setup.sh build-sanitize -DQZ_SANITIZE=ON -DQZ_BUILD_BENCHMARKS=OFF
ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# Each fuzz target for a few seconds, after the inputs of earlier finds are replayed.
scripts/fuzz.sh --smoke
