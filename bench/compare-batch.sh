#!/usr/bin/env bash
# Sets an F5 batch between two pane models (quillmast-copy-batch: the
# confirmation answered by script, the size measured, progress taken, the
# target pane relisted) beside cp of the same tree, runs taken in turn with
# a warm cache, and prints the machine line and:
#   batch_copy_ratio R  20,000 files of 4 KiB in 200 folders, against
#                       `cp -r --preserve=mode,timestamps,xattr`
# the median time of ours over the median time of cp. cp keeps what the
# batch keeps (each item's mode, times and extended attributes), so both
# sides do the same work. The tool times its own
# batch (in the application the libraries are loaded already), and cp's time
# is its whole run less the median run of the same cp over an empty folder
# (its process start-up). Builds nothing: expects quillmast-copy-batch and
# quillmast-copy-item (which makes the tree) in $BUILD_DIR/bin.
#   RUNS=N          runs of each side (default 5)
#   QM_BENCH_DIR    where the data and the copies go (default /tmp/qm-bench-batch)
#   QM_BENCH_TREE_FOLDERS     folders of the tree (default 200)
#   QM_BENCH_TREE_FILES       files in each (default 100)
#   QM_BENCH_TREE_FILE_BYTES  size of each (default 4096)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
print_machine
folder="${QM_BENCH_DIR:-/tmp/qm-bench-batch}"
batch="$(bench_tool quillmast-copy-batch)"
maker="$(bench_tool quillmast-copy-item)"
mkdir -p "$folder/empty-folder" "$folder/target"
"$maker" --create-tree "$folder/tree" "${QM_BENCH_TREE_FOLDERS:-200}" "${QM_BENCH_TREE_FILES:-100}" \
  "${QM_BENCH_TREE_FILE_BYTES:-4096}"

# Empties the target and lets the write-back of the last copy finish, so no
# run pays for the one before it.
fresh() {
  rm -rf -- "$folder/target"
  mkdir -p "$folder/target"
  sync
}

copy=(cp -r --preserve=mode,timestamps,xattr --)
ours=() theirs=() startup=()
fresh; "$batch" "$folder/tree" "$folder/target" > /dev/null
fresh; "${copy[@]}" "$folder/tree" "$folder/target/tree"
for ((i = 0; i < runs; i++)); do
  fresh; ours+=("$("$batch" "$folder/tree" "$folder/target")")
  fresh; theirs+=("$(elapsed "${copy[@]}" "$folder/tree" "$folder/target/tree")")
  fresh; startup+=("$(elapsed "${copy[@]}" "$folder/empty-folder" "$folder/target/tree")")
done
fresh
awk -v ours="$(median "${ours[@]}")" -v theirs="$(median "${theirs[@]}")" \
  -v startup="$(median "${startup[@]}")" 'BEGIN { printf "batch_copy_ratio %.2f\n", ours / (theirs - startup) }'
