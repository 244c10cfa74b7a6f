#!/usr/bin/env bash
# Builds the programs alone (no tests, benchmarks or fuzz targets) in build-release/ and
# prints this machine's logs report. Extra arguments go to qzreport (for instance:
# --format json, --format html --output report.html).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --programs build-release -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCHMARKS=OFF \
  -DQZ_BUILD_FUZZERS=OFF >&2
exec build-release/bin/qzreport "$@"
