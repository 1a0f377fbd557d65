#!/usr/bin/env bash
# Times a pane model's navigation to a folder of 100,000 small files, from
# the start of the navigation to its final sorted rows (quillmast-list-pane
# measures that inside its process), against a whole run of
#   find DIR -maxdepth 1 -printf '%s %T@ %m %U\n'
# over the same folder, taken in turn, warm cache. Then lists a folder of
# 1,000,000 files through the pane once and measures the resident memory it
# keeps per entry. Last, a pane goes to the 100,000-file folder and back to
# a small one ten times, navigating as the application does. Then, under a
# private Xvfb (tests/peers/xvfb.sh), a window showing a pane's list goes to
# the 100,000-file folder (quillmast-window-first-rows times it inside its
# process, up to the first frame on screen that shows the rows the complete
# listing shows), against a whole run of
#   ls -l DIR | head -n ROWS
# with ROWS the rows the window shows: the same screen. Prints:
#   pane_listing_ratio R       the median pane time over the median find time
#   pane_bytes_per_entry B     resident bytes held per listed entry
#   pane_revisit_growth G      resident memory after the tenth return over
#                              that after the first
#   window_first_rows_ratio W  the median window time over the median ls time
# Builds nothing: expects the targets quillmast-list-pane and
# quillmast-window-first-rows in $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N             runs of each side (default 5)
#   QM_BENCH_DIR       the 100,000-file folder (default /tmp/qm-bench-listing-100k)
#   QM_BENCH_DIR_1M    the 1,000,000-file folder (default /tmp/qm-bench-listing-1m)
#   QM_BENCH_DIR_SMALL the small folder (default /tmp/qm-bench-listing-22)
#   QM_BENCH_FILES, QM_BENCH_FILES_1M
#                      how many files the script puts into the two large
#                      folders when it makes them (default 100000 and 1000000)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
print_machine
folder="${QM_BENCH_DIR:-/tmp/qm-bench-listing-100k}"
million="${QM_BENCH_DIR_1M:-/tmp/qm-bench-listing-1m}"
small="${QM_BENCH_DIR_SMALL:-/tmp/qm-bench-listing-22}"
tool="$(bench_tool quillmast-list-pane)"
window_tool="$(bench_tool quillmast-window-first-rows)"
"$tool" --create "$folder" "${QM_BENCH_FILES:-100000}"
"$tool" --create "$million" "${QM_BENCH_FILES_1M:-1000000}"
"$tool" --create "$small" 22

# Nanoseconds from navigation to final rows, as the tool reports them.
pane_time() {
  "$tool" "$folder" | awk '{ printf "%d\n", $1 * 1000000 }'
}

find_side=(find "$folder" -maxdepth 1 -printf '%s %T@ %m %U\n')

# Warm the cache for both before timing.
"$tool" "$folder" > /dev/null
"${find_side[@]}" > /dev/null

pane_times=()
find_times=()
for ((i = 0; i < runs; i++)); do
  pane_times+=("$(pane_time)")
  find_times+=("$(elapsed "${find_side[@]}")")
done

awk -v pane="$(median "${pane_times[@]}")" -v find="$(median "${find_times[@]}")" \
  'BEGIN { printf "pane_listing_ratio %.2f\n", pane / find }'

find "$million" -maxdepth 1 > /dev/null
"$tool" --memory "$million" | awk '{ printf "pane_bytes_per_entry %.0f\n", $1 }'

"$tool" --revisit "$folder" "$small" | awk '{ printf "pane_revisit_growth %.2f\n", $1 }'

# A display of its own, with its window manager, for the window's runs.
xvfb_dir="$(mktemp -d)"
bash "$repo/tests/peers/xvfb.sh" start "$xvfb_dir" > /dev/null
trap 'bash "$repo/tests/peers/xvfb.sh" stop "$xvfb_dir"; rm -rf -- "$xvfb_dir"' EXIT
display="$(sed -n 's/^DISPLAY=//p' "$xvfb_dir/peer.env")"
window_run() {
  DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$xvfb_dir/run" "$window_tool" "$folder"
}

# The warm-up run also tells how many rows the window shows.
rows="$(window_run | awk '{ print $2 }')"
ls_side=(bash -c 'ls -l -- "$1" | head -n "$2"' ls-head "$folder" "$rows")
# Fair: ls shows as many lines as the window shows rows.
lines="$("${ls_side[@]}" | wc -l)"
if ((lines != rows)); then
  echo "compare-pane-listing.sh: ls -l showed $lines lines, the window $rows rows" >&2
  exit 1
fi

window_times=()
ls_times=()
for ((i = 0; i < runs; i++)); do
  window_times+=("$(window_run | awk '{ printf "%d\n", $1 * 1000000 }')")
  ls_times+=("$(elapsed "${ls_side[@]}")")
done

awk -v window="$(median "${window_times[@]}")" -v ls="$(median "${ls_times[@]}")" \
  'BEGIN { printf "window_first_rows_ratio %.2f\n", window / ls }'
