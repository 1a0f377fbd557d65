#!/usr/bin/env bash
# Sets the local copy with a progress callback (quillmast-copy-item) beside
# cp, runs taken in turn with a warm cache, and prints the machine line and:
#   copy_ratio R       one 1 GiB file, against `cp`
#   tree_copy_ratio R  20,000 files of 4 KiB in 200 folders, against
#                      `cp -r --preserve=mode,timestamps,xattr`
# each the median time of ours over the median time of cp. The tree copy
# keeps each item's mode, times and extended attributes, so its cp keeps
# them too. Both sides count
# the copy alone: the tool times its own copy call (in the application the
# library is loaded already), and cp's time is its whole run less the
# median run of the same cp over an empty item (its process start-up, which
# on a busy machine can be a tenth of the 1 GiB copy). Builds nothing:
# expects the target quillmast-copy-item in $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N          runs of each side (default 5)
#   QM_BENCH_DIR    where the data and the copies go (default /tmp/qm-bench-copy)
#   QM_BENCH_FILE_BYTES       size of the one file (default 1 GiB)
#   QM_BENCH_TREE_FOLDERS     folders of the tree (default 200)
#   QM_BENCH_TREE_FILES       files in each (default 100)
#   QM_BENCH_TREE_FILE_BYTES  size of each (default 4096)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
print_machine
folder="${QM_BENCH_DIR:-/tmp/qm-bench-copy}"
tool="$(bench_tool quillmast-copy-item)"
mkdir -p "$folder/empty-folder"
: > "$folder/empty-file"
"$tool" --create-file "$folder/big.dat" "${QM_BENCH_FILE_BYTES:-$((1024 * 1024 * 1024))}"
"$tool" --create-tree "$folder/tree" "${QM_BENCH_TREE_FOLDERS:-200}" "${QM_BENCH_TREE_FILES:-100}" \
  "${QM_BENCH_TREE_FILE_BYTES:-4096}"

# Removes the previous copy and lets its write-back finish, so no run pays
# for the one before it.
fresh() {
  rm -rf -- "$1"
  sync
}

# Prints "<name> R" for one source, ours against the given cp command, whose
# start-up is measured on the empty item.
compare() {
  local name=$1 source=$2 empty=$3 copy="$folder/copy"
  shift 3
  local ours=() theirs=() startup=()
  fresh "$copy"; "$tool" "$source" "$copy" > /dev/null
  fresh "$copy"; "$@" "$source" "$copy"
  for ((i = 0; i < runs; i++)); do
    fresh "$copy"; ours+=("$("$tool" "$source" "$copy")")
    fresh "$copy"; theirs+=("$(elapsed "$@" "$source" "$copy")")
    fresh "$copy"; startup+=("$(elapsed "$@" "$empty" "$copy")")
  done
  fresh "$copy"
  awk -v name="$name" -v ours="$(median "${ours[@]}")" -v theirs="$(median "${theirs[@]}")" \
    -v startup="$(median "${startup[@]}")" 'BEGIN { printf "%s %.2f\n", name, ours / (theirs - startup) }'
}

compare copy_ratio "$folder/big.dat" "$folder/empty-file" cp --
compare tree_copy_ratio "$folder/tree" "$folder/empty-folder" cp -r --preserve=mode,timestamps,xattr --
