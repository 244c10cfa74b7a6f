#!/usr/bin/env bash
# Installs what is missing on Debian 12 for one purpose, then configures and builds.
# Usage: scripts/setup.sh [--programs | --package] [BUILD_DIR [CMAKE_ARGUMENTS...]]
#   (default: everything the tests need, in build/)
#   --programs  only what building and running the programs needs
#   --package   that, and what building their Debian package needs
set -euo pipefail
cd "$(dirname "$0")/.."

# Building and running the programs: the compiler and build tools, and the libraries they
# link (the -dev packages bring the run-time libraries); Hyperscan and RE2 match the
# findings rules.
programs=(cmake g++ make pkg-config libicu-dev libsystemd-dev libssl-dev libtomlplusplus-dev
  libhyperscan-dev libre2-dev)
# Building the Debian package: dpkg-shlibdeps computes its dependencies; CPack finds the
# binaries with file.
package=(dpkg-dev file)
# The tests, benchmarks and fuzz targets, and what the tests run: journal files written by
# systemd-journal-remote, the git description, the manual pages rendered, the package
# checked by lintian, the HTML page opened in the system's headless browser by Python, and
# the fleet's Ansible role run by ansible-playbook against local hosts; clang-format checks
# the C++ files against the style file.
tests=(libgtest-dev libgmock-dev libbenchmark-dev systemd-journal-remote clang clang-format
  libclang-rt-14-dev git groff man-db lintian python3 chromium ansible-core)

case ${1:-} in
  --programs) shift; packages=("${programs[@]}") ;;
  --package) shift; packages=("${programs[@]}" "${package[@]}") ;;
  *) packages=("${programs[@]}" "${package[@]}" "${tests[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  echo "installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

build=${1:-build}
shift || true
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
# JOBS: how many compile jobs at once (default: one per processor).
cmake --build "$build" -j"${JOBS:-$(nproc)}"
