#!/usr/bin/env bash
# Times the file viewer on a 1 GiB log already in the page cache: its own
# time, measured inside quillmast-view-open after a small file was opened
# first, from openFile to the first screen painted plus from Ctrl+End to the
# last screen painted; against head -n N and tail -n N of the same file, N
# the rows of one viewer screen, process starts included. Both read only the
# rows they show. Prints one line: "viewer_open_ratio R", the median viewer
# time over the median head-and-tail time. Builds nothing: expects the target
# quillmast-view-open in $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N          runs of each side (default 5)
#   QM_BENCH_FILE   the log (default /tmp/qm-bench-viewer-1g.log)
#   QM_BENCH_VIEWER_BYTES  its size (default 1 GiB)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
print_machine
log="${QM_BENCH_FILE:-/tmp/qm-bench-viewer-1g.log}"
tool="$(bench_tool quillmast-view-open)"
"$tool" --create "$log" "${QM_BENCH_VIEWER_BYTES:-$((1024 * 1024 * 1024))}"
cat -- "$log" > /dev/null
rows="$("$tool" --rows)"

plain_side=(bash -c 'head -n "$1" -- "$2"; tail -n "$1" -- "$2"' plain "$rows" "$log")
"$tool" "$log" > /dev/null
"${plain_side[@]}" > /dev/null

viewer_times=()
plain_times=()
for ((i = 0; i < runs; i++)); do
  viewer_times+=("$("$tool" "$log")")
  plain_times+=("$(elapsed "${plain_side[@]}")")
done

awk -v viewer="$(median "${viewer_times[@]}")" -v plain="$(median "${plain_times[@]}")" \
  'BEGIN { printf "viewer_open_ratio %.2f\n", viewer / plain }'
