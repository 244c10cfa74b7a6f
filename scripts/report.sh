#!/usr/bin/env bash
# Builds the programs alone (no tests, benchmarks or fuzz targets) in build-release/ and
# prints this machine's logs report. Extra arguments go to qzreport (for instance:
# --format json, --format html --output report.html); a relative --output path is taken
# from the directory the script was started in.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
(
  cd "$root"
  scripts/setup.sh --programs build-release -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCHMARKS=OFF \
    -DQZ_BUILD_FUZZERS=OFF
) >&2
exec "$root/build-release/bin/qzreport" "$@"
