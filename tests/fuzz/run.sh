#!/usr/bin/env bash
# Builds the fuzz targets in their own build folder and runs each named one
# (all of them unless given) for a while (60 s each unless given), starting
# from a few sound inputs. Exits non-zero when a fuzzer finds a crash; its
# input is kept in the work folder that the last line names.
#   tests/fuzz/run.sh [seconds] [target ...]
#   JOBS=N   targets fuzzed at once (default 1); each one's output goes to
#            <work>/<target>/fuzz.log and its final figures are printed
set -euo pipefail

seconds=${1:-60}
shift || true
fuzzers=("$@")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$source_dir/build-fuzz
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-fuzz.XXXXXX")

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_FUZZ=ON >/dev/null
((${#fuzzers[@]})) || mapfile -t fuzzers < "$build_dir/tests/fuzz/targets.txt"
cmake --build "$build_dir" --target "${fuzzers[@]}" -j3

# New inputs go to the work folder; the kept corpus only seeds the run. An
# input worth keeping (a crash, once mended) is copied into the corpus by hand.
fuzz() {
  local fuzzer=$1
  mkdir -p "$work/$fuzzer/corpus"
  QM_FUZZ_SEEDS=$work/$fuzzer/corpus "$build_dir/tests/fuzz/$fuzzer" -runs=0 "$work/$fuzzer/corpus" >/dev/null 2>&1
  local result=0
  (cd "$work/$fuzzer" && "$build_dir/tests/fuzz/$fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 corpus "$source_dir/tests/fuzz/corpus/$fuzzer") \
    > "$work/$fuzzer/fuzz.log" 2>&1 || result=$?
  echo "$result" > "$work/$fuzzer/exit"
  echo "$fuzzer: exit $result, $(grep -E '^stat::(number_of_executed_units|new_units_added)|cov: ' \
    "$work/$fuzzer/fuzz.log" | tail -3 | tr '\n' ' ')"
}

for fuzzer in "${fuzzers[@]}"; do
  while (($(jobs -rp | wc -l) >= ${JOBS:-1})); do
    wait -n || true
  done
  fuzz "$fuzzer" &
done
wait
status=0
for fuzzer in "${fuzzers[@]}"; do
  ((status)) || status=$(cat "$work/$fuzzer/exit")
done
echo "fuzz: work folder $work (exit $status)"
exit $status
