#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer in build-fuzz and runs them all at once,
# each on a working copy of its seed corpus, so that the committed seeds stay as they are.
# Fails when any target finds a crash, a hang or a broken invariant, and says where the
# input that did it was saved. The inputs of earlier finds, under fuzz/regressions/, are
# replayed first.
#
# Usage: scripts/fuzz.sh [--smoke] [--workers N] [--keep] [SECONDS]
#   SECONDS      how long each target runs (default 60)
#   --smoke      a short run of each target (5 seconds), as the tests do
#   --workers N  fuzzing processes per target (libFuzzer's -fork; default 1)
#   --keep       keep the work folder after a clean run too (its grown corpora)
# Work files (corpora, saved inputs, logs) go to a new folder under $TMPDIR, or under
# /dev/shm when TMPDIR is not set, where the store targets run faster; it is removed after
# a clean run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
workers=1
keep=0
while (($#)); do
  case $1 in
    --smoke) seconds=5 ;;
    --workers)
      workers=${2:-}
      (($# > 1)) && shift
      ;;
    --keep) keep=1 ;;
    -h | --help) sed -n '2,16p' "$0"; exit 0 ;;
    *[!0-9]* | '') echo "fuzz.sh: unknown argument: $1" >&2; exit 2 ;;
    *) seconds=$1 ;;
  esac
  shift
done
if [[ ! $workers =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz.sh: --workers needs a number of processes" >&2
  exit 2
fi

targets=(tail_text_fuzz store_reader_fuzz diagnostic_render_fuzz json_writer_fuzz text_renderer_fuzz
  redactor_fuzz html_renderer_fuzz findings_engine_fuzz json_reader_fuzz)

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is missing (Debian packages: clang libclang-rt-14-dev)" >&2
  exit 1
fi
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQZ_BUILD_FUZZERS=ON -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz --target fuzzers -j"${JOBS:-$(nproc)}"
bin=$PWD/build-fuzz/bin

base=${TMPDIR:-}
if [[ -z $base ]]; then
  base=/tmp
  [[ -d /dev/shm && -w /dev/shm ]] && base=/dev/shm
fi
work=$(mktemp -d "$base/qzfuzz.XXXXXX")

# run TARGET: replays the inputs of earlier finds (fuzz/regressions/<target>/), then fuzzes,
# in its own folder of $work; the exit status of libFuzzer.
run() {
  local target=$1 dir=$work/$1
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  cp fuzz/corpus/"${target%_fuzz}"/* "$dir/corpus/"
  local regressions=("$PWD/fuzz/regressions/${target%_fuzz}"/*)
  if [[ -e ${regressions[0]} ]]; then
    (cd "$dir" && TMPDIR=$dir/tmp "$bin/$target" -artifact_prefix="$dir/artifacts/" \
      "${regressions[@]}" >"$dir/log" 2>&1) || return
  fi
  local mode=()
  ((workers > 1)) && mode=(-fork="$workers")
  (cd "$dir" && TMPDIR=$dir/tmp "$bin/$target" "${mode[@]}" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
    corpus >>"$dir/log" 2>&1)
}

# A single process states its count at the end; with workers, the last status line has it.
executions() {
  awk '/^stat::number_of_executed_units:/ {n = $2}
       /^#[0-9]+:/ {sub(/^#/, "", $1); sub(/:$/, "", $1); n = $1}
       END {print n + 0}' "$1"
}

echo "fuzzing ${targets[*]} for ${seconds} s each (work folder $work)"
declare -A pids
for target in "${targets[@]}"; do
  run "$target" &
  pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
  if wait "${pids[$target]}"; then
    runs=$(executions "$work/$target/log")
    echo "$target: ok, $runs executions"
  else
    failed=1
    echo "$target: FAILED; log $work/$target/log" >&2
    grep -E 'invariant broken|runtime error|ERROR: |SUMMARY: |Running: |Test unit written' \
      "$work/$target/log" | head -20 >&2 || true
    for artifact in "$work/$target/artifacts"/*; do
      [[ -e $artifact ]] && echo "  input saved: $artifact (replay: $bin/$target $artifact)" >&2
    done
  fi
done

if ((failed)); then
  echo "fuzz.sh: a target failed; work folder kept: $work" >&2
  exit 1
fi
if ((keep)); then
  echo "work folder kept: $work"
else
  rm -rf "$work"
fi
