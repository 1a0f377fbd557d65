#!/usr/bin/env bash
# Sets one member read from an archive through the archive provider
# (quillmast-archive-read, streaming into a local file) beside
# `bsdtar -xOf` into a file, runs taken in turn with a warm cache, and prints:
#   archive_read_ratio R  a 1 GiB member of a tar.gz
# the median time of ours over the median time of bsdtar. The tool times its
# read alone (the listing of connect is not counted); bsdtar's time is its
# whole run. Builds nothing: expects the target quillmast-archive-read in
# $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N                 runs of each side (default 5)
#   QM_BENCH_DIR           where the data and the copies go (default /tmp/qm-bench-archive)
#   QM_BENCH_MEMBER_BYTES  size of the member (default 1 GiB)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
folder="${QM_BENCH_DIR:-/tmp/qm-bench-archive}"
tool="$(bench_tool quillmast-archive-read)"
bytes="${QM_BENCH_MEMBER_BYTES:-$((1024 * 1024 * 1024))}"
archive="$folder/big-$bytes.tar.gz"
mkdir -p "$folder/src"
if [[ ! -f "$archive" ]]; then
  # Half random, half repeated: gzip has work to do on both.
  head -c "$((bytes / 2))" /dev/urandom > "$folder/src/member.bin"
  head -c "$((bytes - bytes / 2))" < <(yes 'archive bench line') >> "$folder/src/member.bin"
  bsdtar -czf "$archive.creating" -C "$folder/src" member.bin
  mv "$archive.creating" "$archive"
  rm -f "$folder/src/member.bin"
fi

copy="$folder/copy"
bsdtar_read() { bsdtar -xOf "$archive" member.bin > "$copy"; }
ours=() theirs=()
"$tool" "$archive" /member.bin "$copy" > /dev/null
for ((i = 0; i < runs; i++)); do
  rm -f "$copy"; ours+=("$("$tool" "$archive" /member.bin "$copy")")
  rm -f "$copy"; theirs+=("$(elapsed bsdtar_read)")
done
rm -f "$copy"
awk -v ours="$(median "${ours[@]}")" -v theirs="$(median "${theirs[@]}")" \
  'BEGIN { printf "archive_read_ratio %.2f\n", ours / theirs }'
