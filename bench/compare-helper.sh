#!/usr/bin/env bash
# Runs the privileged helper as systemd would (systemd-socket-activate, an
# authoriser that allows everything) and has its test client copy and
# remove through it, beside cp and rm of the same data, one run each, and
# prints:
#   helper_copy_file_ratio R   one file of 1 GiB, against `cp --preserve=mode,timestamps,xattr`
#   helper_copy_tree_ratio R   20,000 files of 4 KiB in 200 folders, against `cp -r --preserve=...`
#   helper_remove_tree_ratio R the same tree, against `rm -r`
# each the helper's time over the tool's (both whole client runs). Needs
# root. Builds nothing: expects quillmast-helper in $BUILD_DIR/libexec/quillmast and
# quillmast-helper-probe in $BUILD_DIR/tests.
#   QM_BENCH_DIR              where the data and the copies go (default /tmp/qm-bench-helper)
#   QM_BENCH_FILE_BYTES       size of the one file (default 1 GiB)
#   QM_BENCH_TREE_FOLDERS     folders of the tree (default 200)
#   QM_BENCH_TREE_FILES       files in each folder (default 100)
#   QM_BENCH_TREE_FILE_BYTES  size of each of them (default 4096)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
print_machine
if ((EUID != 0)); then
  echo "$(basename "$0"): the helper runs as root" >&2
  exit 1
fi
helper="$build/libexec/quillmast/quillmast-helper"
[[ -x "$helper" ]] || { echo "$(basename "$0"): $helper is missing; build the target quillmast-helper" >&2; exit 1; }
probe_built="$build/tests/quillmast-helper-probe"
[[ -x "$probe_built" ]] || { echo "$(basename "$0"): build the target quillmast-helper-probe" >&2; exit 1; }

folder="${QM_BENCH_DIR:-/tmp/qm-bench-helper}"
file_bytes="${QM_BENCH_FILE_BYTES:-$((1024 * 1024 * 1024))}"
tree_folders="${QM_BENCH_TREE_FOLDERS:-200}"
tree_files="${QM_BENCH_TREE_FILES:-100}"
tree_file_bytes="${QM_BENCH_TREE_FILE_BYTES:-4096}"
rm -rf -- "$folder"
# The client lies where only root may change it, as the helper demands.
mkdir -p -m 0755 "$folder" "$folder/client" "$folder/data" "$folder/target"
install -m 0755 "$probe_built" "$folder/client/quillmast"
printf '#!/bin/sh\nexit 0\n' > "$folder/allow"
chmod 0755 "$folder/allow"

head -c "$file_bytes" /dev/urandom > "$folder/data/large"
mkdir -p "$folder/data/tree/d0"
for ((f = 0; f < tree_files; f++)); do
  head -c "$tree_file_bytes" /dev/urandom > "$folder/data/tree/d0/f$f"
done
for ((d = 1; d < tree_folders; d++)); do
  cp -r "$folder/data/tree/d0" "$folder/data/tree/d$d"
done

socket="$folder/helper.sock"
systemd-socket-activate --seqpacket -l "$socket" "$helper" --serve --client "$folder/client/quillmast" \
  --authoriser "$folder/allow" 2> "$folder/helper.log" &
activator=$!
trap 'kill $activator 2>/dev/null || true' EXIT
until [[ -S "$socket" ]]; do :; done

client() { "$folder/client/quillmast" "$socket" "$@"; }
fresh() {
  rm -rf -- "$folder/target"
  mkdir -p "$folder/target"
  sync
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", a / b }'; }

fresh; ours=$(elapsed client copy "$folder/data/large" "$folder/target/large")
fresh; theirs=$(elapsed cp --preserve=mode,timestamps,xattr -- "$folder/data/large" "$folder/target/large")
echo "helper_copy_file_ratio $(ratio "$ours" "$theirs")"

fresh; ours=$(elapsed client copy "$folder/data/tree" "$folder/target/tree")
fresh; theirs=$(elapsed cp -r --preserve=mode,timestamps,xattr -- "$folder/data/tree" "$folder/target/tree")
echo "helper_copy_tree_ratio $(ratio "$ours" "$theirs")"

fresh; cp -r -- "$folder/data/tree" "$folder/target/tree"; sync
ours=$(elapsed client remove "$folder/target/tree")
cp -r -- "$folder/data/tree" "$folder/target/tree"; sync
theirs=$(elapsed rm -r -- "$folder/target/tree")
echo "helper_remove_tree_ratio $(ratio "$ours" "$theirs")"
rm -rf -- "$folder"
