#!/usr/bin/env bash
# Times a 10,000-row list scrolled one row per frame for 600 repainted frames
# under Xvfb with the CRT overlay's four effects on, over the same scroll of
# the bare list, side by side in one run (no plain tool draws a CRT screen,
# so the bare list is the base). Prints "crt_scroll_ratio R", the median
# overlay time over the median bare time. Builds nothing: expects the
# target quillmast-crt-scroll in $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N                 runs of each side (default 5)
#   QM_BENCH_CRT_ROWS      rows of the list (default 10000)
#   QM_BENCH_CRT_FRAMES    frames scrolled (default 600)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
print_machine
tool="$(bench_tool quillmast-crt-scroll)"
rows="${QM_BENCH_CRT_ROWS:-10000}"
frames="${QM_BENCH_CRT_FRAMES:-600}"

# A display of its own: Xvfb picks a free number and writes it to the pipe.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2> /dev/null || true' EXIT
read -r -t 30 -u "$display_fd" number
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb

"$tool" --overlay "$rows" 20 > /dev/null
"$tool" --bare "$rows" 20 > /dev/null
overlay_times=()
bare_times=()
for ((i = 0; i < runs; i++)); do
  overlay_times+=("$("$tool" --overlay "$rows" "$frames")")
  bare_times+=("$("$tool" --bare "$rows" "$frames")")
done

awk -v overlay="$(median "${overlay_times[@]}")" -v bare="$(median "${bare_times[@]}")" \
  'BEGIN { printf "crt_scroll_ratio %.2f\n", overlay / bare }'
