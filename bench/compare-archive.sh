#!/usr/bin/env bash
# Sets one member copied out of an archive through the archive provider
# (quillmast-archive-read, through the provider's transfer to the local disk,
# in which libarchive in this process hands the member's pieces to a staged
# file; a sink that is no regular file takes the provider's stream instead)
# beside `bsdtar -xOf` into
# the same sink, runs taken in turn with a warm cache, and prints:
#   archive_read_ratio R  a 1 GiB member of a tar.gz
# the median time of ours over the median time of bsdtar, then
#   archive_pipe_ratio R  the same over bsdtar piped through cat into the sink
# (the floor of any reader that takes a tool's output through a pipe, as the
# provider's stream once did), each side's median and the machine. The tool times its read alone (the listing of
# connect is not counted); bsdtar's time is its whole run. Both sides write
# the member into one file on tmpfs by default: a GiB written to disk per run
# measured the disk's write-back more than the read and made the ratio swing
# from run to run, while /dev/null would spare bsdtar the one copy of the
# bytes that every real reader pays. Then
#   archive_members_ratio R  many small members of a ZIP made by zip, the
# archive connected and each member copied to a local file through the
# provider as the transfer engine copies it, over one "unzip -qo -d" run;
# each side into an empty folder on the data's disk, medians of runs taken
# in turn with a warm cache.
# Builds nothing: expects the target quillmast-archive-read in
# $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N                 runs of each side (default 5)
#   QM_BENCH_DIR           where the data goes (default /tmp/qm-bench-archive)
#   QM_BENCH_MEMBER_BYTES  size of the member (default 1 GiB)
#   QM_BENCH_SINK          the file both sides write the member into (default
#                          /dev/shm/qm-bench-archive-member; /dev/null for no copy at all)
#   QM_BENCH_ARCHIVE_MEMBERS       members of the ZIP (default 200)
#   QM_BENCH_ARCHIVE_MEMBER_BYTES  size of each (default 4 KiB)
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

sink="${QM_BENCH_SINK:-/dev/shm/qm-bench-archive-member}"
# A sink that is a file starts empty at every run, on both sides alike.
clear_sink() { if [[ -f "$sink" ]]; then rm -f "$sink"; fi; }
bsdtar_read() { bsdtar -xOf "$archive" member.bin > "$sink"; }
bsdtar_piped() { bsdtar -xOf "$archive" member.bin | cat > "$sink"; }
ours=() theirs=() piped=()
# Warms the cache with the archive, on both roads.
"$tool" "$archive" /member.bin "$sink" > /dev/null
bsdtar_read
for ((i = 0; i < runs; i++)); do
  clear_sink; ours+=("$("$tool" "$archive" /member.bin "$sink")")
  clear_sink; theirs+=("$(elapsed bsdtar_read)")
  clear_sink; piped+=("$(elapsed bsdtar_piped)")
done
clear_sink

count="${QM_BENCH_ARCHIVE_MEMBERS:-200}"
size="${QM_BENCH_ARCHIVE_MEMBER_BYTES:-4096}"
zipped="$folder/members-$count-$size.zip"
if [[ ! -f "$zipped" ]]; then
  rm -rf "$folder/members"
  mkdir -p "$folder/members"
  for ((i = 0; i < count; i++)); do head -c "$size" /dev/urandom > "$folder/members/member-$i.bin"; done
  (cd "$folder/members" && zip -q -r "$zipped.creating" .)
  mv "$zipped.creating" "$zipped"
  rm -rf "$folder/members"
fi
out="$folder/out"
fresh_out() { rm -rf "$out"; mkdir -p "$out"; }
unzip_all() { unzip -qo -d "$out" "$zipped"; }
fresh_out; "$tool" --members "$zipped" "$out" > /dev/null
fresh_out; unzip_all
members_ours=() members_theirs=()
for ((i = 0; i < runs; i++)); do
  fresh_out; members_ours+=("$("$tool" --members "$zipped" "$out")")
  fresh_out; members_theirs+=("$(elapsed unzip_all)")
done
rm -rf "$out"

awk -v ours="$(median "${ours[@]}")" -v theirs="$(median "${theirs[@]}")" \
  -v piped="$(median "${piped[@]}")" -v members_ours="$(median "${members_ours[@]}")" \
  -v members_theirs="$(median "${members_theirs[@]}")" '
  BEGIN {
    printf "archive_read_ratio %.2f\n", ours / theirs
    printf "archive_pipe_ratio %.2f\n", ours / piped
    printf "provider_ms %.0f bsdtar_ms %.0f bsdtar_piped_ms %.0f\n", ours / 1e6, theirs / 1e6, piped / 1e6
    printf "archive_members_ratio %.2f\n", members_ours / members_theirs
    printf "members_provider_ms %.1f unzip_ms %.1f\n", members_ours / 1e6, members_theirs / 1e6
  }'
print_machine
