#!/usr/bin/env bash
# Sets the folder comparison of Folder Sync (quillmast-file-tools compare)
# beside `rsync -n -a --delete` of the same two trees, runs taken in turn
# with a warm cache, and prints:
#   sync_compare_ratio R  two trees of 50,000 files, 1 % differing
# the median time of ours over the median time of rsync. Builds nothing:
# expects the target quillmast-file-tools in $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N              runs of each side (default 5)
#   QM_BENCH_DIR        where the trees go (default /tmp/qm-bench-sync)
#   QM_BENCH_FILES      files in each tree (default 50000)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
folder="${QM_BENCH_DIR:-/tmp/qm-bench-sync}"
tool="$(bench_tool quillmast-file-tools)"
if [[ ! -d "$folder/left" ]]; then
  mkdir -p "$folder"
  "$tool" --create-trees "$folder/left" "$folder/right" "${QM_BENCH_FILES:-50000}" 1
fi
"$tool" compare "$folder/left" "$folder/right" > /dev/null 2>&1
ours=() theirs=()
for ((i = 0; i < runs; i++)); do
  ours+=("$("$tool" compare "$folder/left" "$folder/right" 2> /dev/null)")
  theirs+=("$(elapsed rsync -n -a --delete "$folder/left/" "$folder/right/")")
done
awk -v ours="$(median "${ours[@]}")" -v theirs="$(median "${theirs[@]}")" \
  'BEGIN { printf "sync_compare_ratio %.2f\n", ours / theirs }'
