#!/usr/bin/env bash
# Runs one bench tool or compare script once over tiny data, so that a tool
# that no longer works fails the test suite; nothing is timed. Everything,
# the home folder included, lives in a fresh temp folder removed at the end.
#   smoke.sh NAME BUILD_DIR
# NAME: quillmast-list-pane, quillmast-list-folder, quillmast-copy-item,
# quillmast-quick-open, quillmast-bench, or a script name such as compare-listing.sh.
set -euo pipefail

name=$1
export BUILD_DIR=$2
bench="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tool="$BUILD_DIR/bin/$name"
tmp="$(mktemp -d)"
trap 'rm -rf -- "$tmp"' EXIT
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share" \
  XDG_CACHE_HOME="$tmp/home/.cache" XDG_STATE_HOME="$tmp/home/.local/state"
mkdir -p "$HOME"
# Every size and path a compare script takes, small and in the temp folder;
# what a script makes with mktemp goes there too.
# Servers that run as another user reach their folders through it.
chmod 0755 "$tmp"
export TMPDIR="$tmp/tmp"
mkdir -p -m 0755 "$TMPDIR"
export RUNS=1 QM_BENCH_FILES=40 QM_BENCH_FILES_1M=60 QM_BENCH_DIR="$tmp/listing" \
  QM_BENCH_DIR_1M="$tmp/listing-1m" QM_BENCH_DIR_SMALL="$tmp/small" QM_BENCH_FILE_BYTES=65536 \
  QM_BENCH_FILE="$tmp/file" QM_BENCH_TREE_FOLDERS=2 QM_BENCH_TREE_FILES=3 QM_BENCH_TREE_FILE_BYTES=100 \
  QM_BENCH_LIST_FILES=25 QM_BENCH_MEMBER_BYTES=65536 QM_BENCH_SINK="$tmp/sink" QM_BENCH_GDRIVE_BYTES=65536 \
  QM_BENCH_RACKSPACE_BYTES=65536 QM_BENCH_CRT_ROWS=50 QM_BENCH_CRT_FRAMES=5 \
  QM_BENCH_CRT_IDLE_FILES=20 QM_BENCH_CRT_IDLE_SECONDS=1 \
  QM_BENCH_ARCHIVE_MEMBERS=5 QM_BENCH_ARCHIVE_MEMBER_BYTES=512
# The viewer pages only files over 10 MB, the road its bench times; it reads
# smaller ones whole.
export QM_BENCH_VIEWER_BYTES=12000000

case "$name" in
  quillmast-list-pane)
    "$tool" --create "$tmp/listing" 40
    "$tool" --create "$tmp/small" 3
    "$tool" "$tmp/listing"
    "$tool" --memory "$tmp/listing"
    "$tool" --revisit "$tmp/listing" "$tmp/small"
    ;;
  quillmast-list-folder)
    "$tool" --create "$tmp/listing"
    "$tool" "$tmp/listing"
    ;;
  quillmast-copy-item)
    "$tool" --create-file "$tmp/file" 65536
    "$tool" --create-tree "$tmp/tree" 2 3 100
    "$tool" "$tmp/file" "$tmp/file-copy"
    "$tool" "$tmp/tree" "$tmp/tree-copy"
    ;;
  quillmast-quick-open)
    "$tool" --create "$tmp/tree" 40
    "$tool" --queries "$tmp/queries"
    "$tool" "$tmp/tree" "$tmp/queries"
    ;;
  quillmast-bench)
    "$tool" --benchmark_min_time=0.001
    ;;
  compare-*.sh)
    bash "$bench/$name"
    ;;
  *)
    echo "smoke.sh: unknown bench $name" >&2
    exit 2
    ;;
esac
