#!/usr/bin/env bash
# Builds the fuzz targets in their own build folder and runs each named one
# (all of them unless given) for a while (60 s each unless given), starting
# from a few sound inputs. Exits non-zero when a fuzzer finds a crash; its
# input is kept in the work folder that the last line names.
#   tests/fuzz/run.sh [seconds] [target ...]
set -euo pipefail

seconds=${1:-60}
shift || true
fuzzers=("$@")
((${#fuzzers[@]})) || fuzzers=(dsstore-fuzzer find-records-fuzzer sftp-packet-fuzzer sftp-refused-folder-fuzzer
  remote-edit-record-fuzzer http-date-fuzzer log-redaction-fuzzer
  zipinfo-listing-fuzzer)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$source_dir/build-fuzz
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-fuzz.XXXXXX")

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_FUZZ=ON >/dev/null
cmake --build "$build_dir" --target "${fuzzers[@]}" -j3

status=0
for fuzzer in "${fuzzers[@]}"; do
  mkdir -p "$work/$fuzzer/corpus"
  QM_FUZZ_SEEDS=$work/$fuzzer/corpus "$build_dir/tests/fuzz/$fuzzer" -runs=0 "$work/$fuzzer/corpus" >/dev/null 2>&1
  (cd "$work/$fuzzer" && "$build_dir/tests/fuzz/$fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=1024 -print_final_stats=1 corpus) || status=$?
done
echo "fuzz: work folder $work (exit $status)"
exit $status
