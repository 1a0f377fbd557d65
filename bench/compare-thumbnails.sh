#!/usr/bin/env bash
# Times the thumbnails of a folder of 500 JPEG photos made through the
# thumbnail cache (quillmast-thumbnails --cache: workers, scaled decoding,
# stored as shared PNGs in a fresh folder each run) against a plain
# QImageReader loop that reads each photo scaled to the same size on one
# thread (quillmast-thumbnails --plain), side by side in one run. Prints one
# line: "thumbnail_ratio R", the median cache time over the median loop time.
# Builds nothing: expects the target quillmast-thumbnails in
# $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N           runs of each side (default 5)
#   QM_BENCH_DIR     the photos (default /tmp/qm-bench-thumbnails-500)
#   QM_BENCH_FILES   how many photos it holds when this script makes them (default 500)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
print_machine
photos="${QM_BENCH_DIR:-/tmp/qm-bench-thumbnails-500}"
tool="$(bench_tool quillmast-thumbnails)"
work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$tool" --create "$photos" "${QM_BENCH_FILES:-500}"

# Each cache run starts from an empty thumbnail folder, so it makes them all.
cache_side() {
  rm -rf -- "$work/thumbnails"
  "$tool" --cache "$photos" "$work/thumbnails"
}
plain_side=("$tool" --plain "$photos")

cache_side > /dev/null
"${plain_side[@]}" > /dev/null

cache_times=()
plain_times=()
for ((i = 0; i < runs; i++)); do
  cache_times+=("$(elapsed cache_side)")
  plain_times+=("$(elapsed "${plain_side[@]}")")
done

awk -v cache="$(median "${cache_times[@]}")" -v plain="$(median "${plain_times[@]}")" \
  'BEGIN { printf "thumbnail_ratio %.2f\n", cache / plain }'
