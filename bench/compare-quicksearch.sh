#!/usr/bin/env bash
# Times one key in a Quick Search panel over 100,000 names, measured inside
# quillmast-quick-search (the filter and the repaint of the panel, the key
# being the last of the query), against grep -ciF -- QUERY LIST over the
# same names, process start included, for each of the five prefixes of
# f0999 side by side. Prints one line: "quicksearch_ratio R", the median
# panel time over the median grep time. Builds nothing: expects the target
# quillmast-quick-search in $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N           runs of each side for each prefix (default 5)
#   QM_BENCH_FILES   how many names the list holds (default 100000)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
print_machine
tool="$(bench_tool quillmast-quick-search)"
work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
list="$work/names"
"$tool" --create "$list" "${QM_BENCH_FILES:-100000}"
queries=(f f0 f09 f099 f0999)

"$tool" "$list" f0 > /dev/null
grep -ciF -- f0 "$list" > /dev/null || true

panel_times=()
plain_times=()
for ((i = 0; i < runs; i++)); do
  for query in "${queries[@]}"; do
    panel_times+=("$("$tool" "$list" "$query")")
    plain_times+=("$(elapsed bash -c 'grep -ciF -- "$1" "$2" || true' plain "$query" "$list")")
  done
done

awk -v panel="$(median "${panel_times[@]}")" -v plain="$(median "${plain_times[@]}")" \
  'BEGIN { printf "quicksearch_ratio %.2f\n", panel / plain }'
