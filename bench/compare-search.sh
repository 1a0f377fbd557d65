#!/usr/bin/env bash
# Sets two content searches of ours (quillmast-search-walk) beside
# `rg --fixed-strings --ignore-case --files-with-matches` on a generated tree
# of 20,000 text files (QM_BENCH_FILES) with the word in 1 % of them, runs taken in turn with
# a warm cache, and prints the median time of each over rg's:
#   search_walk_ratio R   the deep source's own walk (goal <= 3)
#   search_rg_ratio R     the fast source's rg search, hits as FileItems (goal <= 1.2)
#   search_hybrid_ratio R a whole Hybrid search of the engine: the index
#                         stage, then the walk's contents (goal <= 1.5)
# Builds nothing: expects the target quillmast-search-walk in
# $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N          runs of each side (default 5)
#   QM_BENCH_DIR    where the tree goes (default /tmp/qm-bench-search)
#   QM_BENCH_FILES  files in the tree (default 20000)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
folder="${QM_BENCH_DIR:-/tmp/qm-bench-search}"
files="${QM_BENCH_FILES:-20000}"
word=quillneedle
tool="$(bench_tool quillmast-search-walk)"
if [[ ! -f "$folder/.complete-$files" ]]; then
  rm -rf "$folder"
  mkdir -p "$folder"
  # 100 folders of 200 files of about 4 KiB of lines; every hundredth holds the word.
  python3 - "$folder" "$files" "$word" <<'PY'
import os, sys
root, count, word = sys.argv[1], int(sys.argv[2]), sys.argv[3]
line = "the quick brown fox jumps over the lazy dog %d\n"
for i in range(count):
    folder = os.path.join(root, "dir%d" % (i // 200))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%d.txt" % i), "w") as f:
        lines = [line % n for n in range(90)]
        if i % 100 == 0:
            lines[45] = "a %s here\n" % word.upper()
        f.write("".join(lines))
PY
  touch "$folder/.complete-$files"
fi
expected=$(rg --fixed-strings --ignore-case --files-with-matches "$word" "$folder" | wc -l)
for mode in "" --fast --hybrid; do
  found=$("$tool" $mode "$folder" "$word" | tail -n 1)
  if [[ "$found" != "$expected" ]]; then
    echo "compare-search.sh: ours${mode:+ ($mode)} found $found files, rg $expected" >&2
    exit 1
  fi
done

walk=() fast=() hybrid=() theirs=()
for ((i = 0; i < runs; i++)); do
  walk+=("$("$tool" "$folder" "$word" | head -n 1)")
  fast+=("$("$tool" --fast "$folder" "$word" | head -n 1)")
  hybrid+=("$("$tool" --hybrid "$folder" "$word" | head -n 1)")
  theirs+=("$(elapsed rg --fixed-strings --ignore-case --files-with-matches "$word" "$folder")")
done
print_machine
rg_median=$(median "${theirs[@]}")
awk -v a="$(median "${walk[@]}")" -v b="$rg_median" 'BEGIN { printf "search_walk_ratio %.2f\n", a / b }'
awk -v a="$(median "${fast[@]}")" -v b="$rg_median" 'BEGIN { printf "search_rg_ratio %.2f\n", a / b }'
awk -v a="$(median "${hybrid[@]}")" -v b="$rg_median" 'BEGIN { printf "search_hybrid_ratio %.2f\n", a / b }'
