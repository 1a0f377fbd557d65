#!/usr/bin/env bash
# Sets Empty Trash's worker (quillmast-empty-trash, erasing each item of
# "files" with its record through the Trash) beside `rm -rf` of the same
# "files" and "info" contents, runs taken in turn on a fresh copy of one
# home Trash of 20,000 files (QM_BENCH_FILES) in folders of ten with their
# records, and prints:
#   trash_empty_ratio R
# the median time of ours over the median time of rm. Builds nothing:
# expects the target quillmast-empty-trash in $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N        runs of each side (default 5)
#   QM_BENCH_DIR    where the Trash is made (default /tmp/qm-bench-trash)
#   QM_BENCH_FILES  files in the Trash (default 20000)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
folder="${QM_BENCH_DIR:-/tmp/qm-bench-trash}"
tool="$(bench_tool quillmast-empty-trash)"
folders=$(((${QM_BENCH_FILES:-20000} + 9) / 10))
template="$folder/template"
trash="$folder/Trash"
if [[ ! -f "$template/.complete-$folders" ]]; then
  rm -rf "$template"
  mkdir -p "$template/files" "$template/info"
  (
    cd "$template/files"
    for ((d = 1; d <= folders; d++)); do
      mkdir "d$d"
      touch "d$d"/f{0..9}
    done
  )
  for ((d = 1; d <= folders; d++)); do
    printf '[Trash Info]\nPath=/home/bench/d%d\nDeletionDate=2026-01-01T00:00:00\n' "$d" > "$template/info/d$d.trashinfo"
  done
  touch "$template/.complete-$folders"
fi

fresh() {
  rm -rf "$trash"
  cp -a "$template" "$trash"
  rm -f "$trash"/.complete-*
  sync
}
theirs() { rm -rf "$trash"/files/* "$trash"/info/*; }

ours=() rm_runs=()
for ((i = 0; i < runs; i++)); do
  fresh; ours+=("$("$tool" "$trash")")
  fresh; rm_runs+=("$(elapsed theirs)")
done
rm -rf "$trash"
print_machine
awk -v ours="$(median "${ours[@]}")" -v theirs="$(median "${rm_runs[@]}")" \
  'BEGIN { printf "trash_empty_ratio %.2f\n", ours / theirs }'
