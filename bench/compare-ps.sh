#!/usr/bin/env bash
# Sets 20 process samples of the Process Viewer's sampler, taken after a
# first one (quillmast-tool-windows ps 20), beside 20 runs of
# `ps -e -o pid,rss,pcpu`, and prints the median time of ours over the
# median time of theirs:
#   ps_ratio R
# Builds nothing: expects the target quillmast-tool-windows in
# $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N   runs of each side (default 5)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
tool="$(bench_tool quillmast-tool-windows)"
twenty_ps() {
  for ((j = 0; j < 20; j++)); do
    ps -e -o pid,rss,pcpu > /dev/null
  done
}

ours=() theirs=()
for ((i = 0; i < runs; i++)); do
  ours+=("$("$tool" ps 20)")
  theirs+=("$(elapsed twenty_ps)")
done
print_machine
awk -v a="$(median "${ours[@]}")" -v b="$(median "${theirs[@]}")" 'BEGIN { printf "ps_ratio %.2f\n", a / b }'
