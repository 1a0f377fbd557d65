#!/usr/bin/env bash
# Times a drained LocalProvider::ls (quillmast-list-folder) against
#   find DIR -maxdepth 1 -printf '%s %T@ %m %U\n'
# over the same folder of 100,000 small files, both as whole runs taken in
# turn, warm cache, and prints one line: "listing_ratio R", the median ls time
# over the median find time. Builds nothing: expects the target
# quillmast-list-folder in $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N          runs of each side (default 5)
#   QM_BENCH_DIR    the folder (default /tmp/qm-bench-listing-100k)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
runs="${RUNS:-5}"
folder="${QM_BENCH_DIR:-/tmp/qm-bench-listing-100k}"
tool="$build/bin/quillmast-list-folder"

if [[ ! -x "$tool" ]]; then
  echo "compare-listing: $tool is missing; build the target quillmast-list-folder" >&2
  exit 1
fi
"$tool" --create "$folder"

# Nanoseconds one whole run of the command takes, its output discarded.
elapsed() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null
  end=$(date +%s%N)
  echo $((end - start))
}

median() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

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
