#!/usr/bin/env bash
# Times the diff of two generated 200,000-line files (about 8 MB each,
# differing in 1,000 changed, 500 inserted and 500 deleted lines at random
# places): DiffEngine::readFile of both files plus the diff, timed inside
# quillmast-diff-files, against GNU diff of the same files into /dev/null
# (its exit status 1, "files differ", is not a failure). Both read the files
# from the page cache after one untimed run. Prints one line: "diff_ratio R",
# the median engine time over the median diff time. Builds nothing: expects
# the target quillmast-diff-files in $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N          runs of each side (default 5)
#   QM_BENCH_DIR    where the files are written (default /tmp)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
print_machine
folder="${QM_BENCH_DIR:-/tmp}"
mkdir -p -- "$folder"
left="$folder/qm-bench-diff-left.txt"
right="$folder/qm-bench-diff-right.txt"
tool="$(bench_tool quillmast-diff-files)"
"$tool" --create "$left" "$right"

gnu_side=(bash -c 'diff -- "$1" "$2"; [[ $? -le 1 ]]' gnu "$left" "$right")
"$tool" "$left" "$right" > /dev/null
"${gnu_side[@]}" > /dev/null

engine_times=()
gnu_times=()
for ((i = 0; i < runs; i++)); do
  engine_times+=("$("$tool" "$left" "$right")")
  gnu_times+=("$(elapsed "${gnu_side[@]}")")
done

echo "engine_ms $(($(median "${engine_times[@]}") / 1000000))  gnu_diff_ms $(($(median "${gnu_times[@]}") / 1000000))"
awk -v engine="$(median "${engine_times[@]}")" -v gnu="$(median "${gnu_times[@]}")" \
  'BEGIN { printf "diff_ratio %.2f\n", engine / gnu }'
