#!/usr/bin/env bash
# Builds the programs alone (as scripts/report.sh does, in build-release/) and their Debian
# package, and prints the package's path. Install it with: sudo apt install ./PATH
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --package build-release -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCHMARKS=OFF \
  -DQZ_BUILD_FUZZERS=OFF >&2
cpack --config build-release/CPackConfig.cmake -G DEB -B build-release >&2
ls build-release/qzlogs_*.deb
