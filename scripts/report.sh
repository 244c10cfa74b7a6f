#!/usr/bin/env bash
# Builds the project and prints this machine's logs report. Extra arguments go to qzreport
# (for instance: --format json, --output FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build >&2
exec build/bin/qzreport "$@"
