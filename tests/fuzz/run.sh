#!/usr/bin/env bash
# Builds the fuzz targets in their own build folder and runs each for a while
# (60 s unless given; all targets unless one is named), starting from a few
# sound inputs. Exits non-zero when a fuzzer finds a crash; its input is kept
# in the work folder that the last line names.
#   tests/fuzz/run.sh [seconds] [target]
set -euo pipefail

seconds=${1:-60}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$source_dir/build-fuzz
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-fuzz.XXXXXX")

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_FUZZ=ON >/dev/null
targets=(${2:-dsstore-fuzzer http-date-fuzzer})
cmake --build "$build_dir" --target "${targets[@]}" -j3

status=0
for target in "${targets[@]}"; do
  mkdir -p "$work/$target/corpus"
  QM_FUZZ_SEEDS=$work/$target/corpus "$build_dir/tests/fuzz/$target" -runs=0 "$work/$target/corpus" >/dev/null 2>&1
  (cd "$work/$target" && "$build_dir/tests/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=1024 -print_final_stats=1 corpus) || status=$?
done
echo "fuzz: work folder $work (exit $status)"
exit $status
