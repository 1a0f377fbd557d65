#!/usr/bin/env bash
# Builds the fuzz targets in their own build folder and runs one for a while
# (60 s unless given): the ".DS_Store" reader's unless another is named,
# starting from a few sound files where it writes them. Exits non-zero when
# the fuzzer finds a crash; its input is kept in the work folder that the
# last line names.
#   tests/fuzz/run.sh [seconds] [dsstore-fuzzer | log-redaction-fuzzer]
set -euo pipefail

seconds=${1:-60}
target=${2:-dsstore-fuzzer}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$source_dir/build-fuzz
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-fuzz.XXXXXX")

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_FUZZ=ON >/dev/null
cmake --build "$build_dir" --target "$target" -j3

mkdir -p "$work/corpus"
QM_FUZZ_SEEDS=$work/corpus "$build_dir/tests/fuzz/$target" -runs=0 "$work/corpus" >/dev/null 2>&1
cd "$work"
status=0
"$build_dir/tests/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=1024 -print_final_stats=1 corpus || status=$?
echo "fuzz: work folder $work (exit $status)"
exit $status
