#!/usr/bin/env bash
# Times the preview panel on a local folder of 100,000 entries already in the
# cache: its own time, measured inside quillmast-preview-folder after a small
# folder was shown first, from the dispatch to the folder's rows shown;
# against ls -f of the same folder piped into wc -l, process starts included.
# Both list the names once and stat no entry. Prints one line:
# "preview_folder_ratio R", the median preview time over the median ls time.
# Builds nothing: expects the target quillmast-preview-folder in
# $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N          runs of each side (default 5)
#   QM_BENCH_DIR    the folder (default /tmp/qm-bench-preview-100k)
#   QM_BENCH_FILES  its entries (default 100000)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
print_machine
folder="${QM_BENCH_DIR:-/tmp/qm-bench-preview-100k}"
tool="$(bench_tool quillmast-preview-folder)"
"$tool" --create "$folder" "${QM_BENCH_FILES:-100000}"
ls -f -- "$folder" > /dev/null

plain_side=(bash -c 'ls -f -- "$1" | wc -l' plain "$folder")
"$tool" "$folder" > /dev/null
"${plain_side[@]}" > /dev/null

preview_times=()
plain_times=()
for ((i = 0; i < runs; i++)); do
  preview_times+=("$("$tool" "$folder")")
  plain_times+=("$(elapsed "${plain_side[@]}")")
done

awk -v preview="$(median "${preview_times[@]}")" -v plain="$(median "${plain_times[@]}")" \
  'BEGIN { printf "preview_folder_ratio %.2f\n", preview / plain }'
