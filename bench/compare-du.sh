#!/usr/bin/env bash
# Sets the Disk Usage Analyzer's scan (quillmast-tool-windows du) beside
# `du -s` of a folder holding a generated tree of 200,000 files without hard
# links, runs taken in turn with a warm cache, and prints the median time of
# ours over the median time of du's:
#   du_ratio R
# Builds nothing: expects the target quillmast-tool-windows in
# $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N          runs of each side (default 5)
#   QM_BENCH_DIR    where the tree goes (default /tmp/qm-bench-du)
#   QM_BENCH_FILES  files in the tree (default 200000)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
folder="${QM_BENCH_DIR:-/tmp/qm-bench-du}"
files="${QM_BENCH_FILES:-200000}"
tool="$(bench_tool quillmast-tool-windows)"
if [[ ! -f "$folder/.complete-$files" ]]; then
  rm -rf "$folder"
  mkdir -p "$folder"
  # 200 folders of 1000 files, a few bytes each, in 10 top-level entries.
  python3 - "$folder" "$files" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    folder = os.path.join(root, "top%d" % (i % 10), "dir%d" % (i // 1000))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%d" % i), "w") as f:
        f.write("x" * (i % 5000))
PY
  touch "$folder/.complete-$files"
fi
du -s "$folder" > /dev/null
"$tool" du "$folder" > /dev/null

ours=() theirs=()
for ((i = 0; i < runs; i++)); do
  ours+=("$("$tool" du "$folder")")
  theirs+=("$(elapsed du -s "$folder")")
done
print_machine
awk -v a="$(median "${ours[@]}")" -v b="$(median "${theirs[@]}")" 'BEGIN { printf "du_ratio %.2f\n", a / b }'
