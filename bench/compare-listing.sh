#!/usr/bin/env bash
# Times a drained LocalProvider::ls (quillmast-list-folder) against
#   find DIR -maxdepth 1 -printf '%s %T@ %m %U\n'
# over the same folder of 100,000 small files, both as whole runs taken in
# turn, warm cache, and prints one line: "listing_ratio R", the median ls time
# over the median find time. Builds nothing: expects the target
# quillmast-list-folder in $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N          runs of each side (default 5)
#   QM_BENCH_DIR    the folder (default /tmp/qm-bench-listing-100k)
#   QM_BENCH_FILES  how many files it holds when this script makes it (default 100000)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
print_machine
folder="${QM_BENCH_DIR:-/tmp/qm-bench-listing-100k}"
tool="$(bench_tool quillmast-list-folder)"
"$tool" --create "$folder"

list_side=("$tool" "$folder")
find_side=(find "$folder" -maxdepth 1 -printf '%s %T@ %m %U\n')

# Warm the cache for both before timing.
"${list_side[@]}" > /dev/null
"${find_side[@]}" > /dev/null

list_times=()
find_times=()
for ((i = 0; i < runs; i++)); do
  list_times+=("$(elapsed "${list_side[@]}")")
  find_times+=("$(elapsed "${find_side[@]}")")
done

awk -v list="$(median "${list_times[@]}")" -v find="$(median "${find_times[@]}")" \
  'BEGIN { printf "listing_ratio %.2f\n", list / find }'
