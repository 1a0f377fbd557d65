#!/usr/bin/env bash
# Times Quick Open's folder-tree index of a tree of 50,000 non-hidden files
# and its answers to 100 substring queries (quillmast-quick-open, one whole
# run) against the plain tools' way in one shell run:
#   find DIR -type f > LIST; then grep -iF -- QUERY LIST for each query
# taken in turn, warm cache. Prints one line: "quickopen_ratio R", the median
# Quick Open time over the median find-and-grep time. Builds nothing: expects
# the target quillmast-quick-open in $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N           runs of each side (default 5)
#   QM_BENCH_DIR     the tree (default /tmp/qm-bench-quickopen-50k)
#   QM_BENCH_FILES   how many files it holds when this script makes it (default 50000)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
print_machine
tree="${QM_BENCH_DIR:-/tmp/qm-bench-quickopen-50k}"
tool="$(bench_tool quillmast-quick-open)"
work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
"$tool" --create "$tree" "${QM_BENCH_FILES:-50000}"
"$tool" --queries "$work/queries"

quickopen_side=("$tool" "$tree" "$work/queries")
# Queries come from the file as data, never as shell text.
plain_side=(bash -c 'find "$1" -type f > "$2/list"
while IFS= read -r query; do grep -iF -- "$query" "$2/list" || true; done < "$2/queries"' plain "$tree" "$work")

"${quickopen_side[@]}" > /dev/null
"${plain_side[@]}" > /dev/null

quickopen_times=()
plain_times=()
for ((i = 0; i < runs; i++)); do
  quickopen_times+=("$(elapsed "${quickopen_side[@]}")")
  plain_times+=("$(elapsed "${plain_side[@]}")")
done

awk -v quickopen="$(median "${quickopen_times[@]}")" -v plain="$(median "${plain_times[@]}")" \
  'BEGIN { printf "quickopen_ratio %.2f\n", quickopen / plain }'
