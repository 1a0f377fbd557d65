#!/usr/bin/env bash
# Sets single-file transfers through the SFTP provider (quillmast-sftp-transfer)
# beside the system's sftp, against a private sshd on 127.0.0.1
# (tests/peers/sshd.sh, needs root), runs taken in turn, and prints:
#   sftp_get_ratio R        a download in shell mode (the provider's ssh pipe)
#   sftp_put_ratio R        an upload in shell mode
#   sftp_only_get_ratio R   a download from an sftp-only account
#   sftp_only_put_ratio R   an upload to an sftp-only account
#   sftp_tree_ratio R       a folder tree of small files uploaded as the
#                           transfer engine does (one batch session, its
#                           progress followed), over `sftp -b` running
#                           `put -r` of the same tree: the same contents,
#                           names and modes arrive
#   sftp_list_ratio R       a folder of many files listed through the
#                           provider in shell mode, over `ssh host ls -la`
#   sftp_only_list_ratio R  the same from an sftp-only account, over
#                           `sftp -b` running `ls -la`
# each the median time of ours over the median time of `sftp -b` moving the
# same file with the same client configuration and key. Our side counts the
# transfer call (one ssh or sftp connection and the bytes), not the
# provider's connect probe; sftp's side is its whole run (one connection and
# the bytes). Local copies go to /dev/shm where there is one.
# Builds nothing: expects the targets quillmast-sftp-transfer and
# quillmast-sftp-list in $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N               runs of each side (default 3)
#   QM_BENCH_FILE_BYTES  size of the file (default 256 MiB)
#   QM_BENCH_TREE_FOLDERS, QM_BENCH_TREE_FILES, QM_BENCH_TREE_FILE_BYTES
#                        the tree: folders, files in each, bytes of each
#                        (default 20 x 100 files of 4 KiB)
#   QM_BENCH_LIST_FILES  files in the listed folder (default 10000)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
print_machine
runs="${RUNS:-3}"
tool="$(bench_tool quillmast-sftp-transfer)"
list_tool="$(bench_tool quillmast-sftp-list)"
peer="$(mktemp -d "${TMPDIR:-/tmp}/qm-bench-sftp-XXXXXX")"
local_folder="$peer/local"
[[ -d /dev/shm && -w /dev/shm ]] && local_folder="$(mktemp -d /dev/shm/qm-bench-sftp-XXXXXX)"
mkdir -p "$local_folder"
# The provider's settings and log go to a home of the run's own.
export HOME="$peer/bench-home" XDG_CONFIG_HOME="$peer/bench-home/.config" \
  XDG_DATA_HOME="$peer/bench-home/.local/share" XDG_CACHE_HOME="$peer/bench-home/.cache" \
  XDG_STATE_HOME="$peer/bench-home/.local/state"
mkdir -p "$HOME"
cleanup() {
  bash "$repo/tests/peers/sshd.sh" stop "$peer" > /dev/null 2>&1 || true
  rm -rf -- "$peer" "$local_folder"
}
trap cleanup EXIT

bash "$repo/tests/peers/sshd.sh" start "$peer" > /dev/null
port="$(sed -n 's/^PORT=//p' "$peer/peer.env")"
bytes="${QM_BENCH_FILE_BYTES:-$((256 * 1024 * 1024))}"
head -c "$bytes" /dev/urandom > "$local_folder/source.bin"

# Prints "<prefix>_get_ratio R" and "<prefix>_put_ratio R" for one account.
measure() {
  local prefix=$1 user=$2 key="$peer/keys/$2"
  local home="$peer/home/$user"
  cp -- "$local_folder/source.bin" "$home/remote.bin"
  chown "$(stat -c %u "$home"):$(stat -c %g "$home")" "$home/remote.bin"
  local sftp_command=(sftp -q -F "$peer/ssh_config" -i "$key" -P "$port" -b "$peer/batch" "$user@127.0.0.1")
  local ours_get=() theirs_get=() ours_put=() theirs_put=()
  for ((i = 0; i < runs; i++)); do
    rm -f -- "$local_folder/got.bin"
    ours_get+=("$("$tool" "$peer/ssh_config" "$key" "$port" "$user" get "$home/remote.bin" "$local_folder/got.bin")")
    if ((i == 0)) && ! cmp -s "$local_folder/got.bin" "$local_folder/source.bin"; then
      echo "compare-sftp.sh: the provider's download differs from the file on the server" >&2
      exit 1
    fi
    rm -f -- "$local_folder/got.bin"
    printf 'get "%s" "%s"\n' "$home/remote.bin" "$local_folder/got.bin" > "$peer/batch"
    theirs_get+=("$(elapsed "${sftp_command[@]}")")

    ours_put+=("$("$tool" "$peer/ssh_config" "$key" "$port" "$user" put "$local_folder/source.bin" "$home/put.bin")")
    if ((i == 0)) && ! cmp -s "$home/put.bin" "$local_folder/source.bin"; then
      echo "compare-sftp.sh: the provider's upload differs from the local file" >&2
      exit 1
    fi
    printf 'put "%s" "%s"\n' "$local_folder/source.bin" "$home/put.bin" > "$peer/batch"
    theirs_put+=("$(elapsed "${sftp_command[@]}")")
  done
  awk -v prefix="$prefix" -v ours="$(median "${ours_get[@]}")" -v theirs="$(median "${theirs_get[@]}")" \
    'BEGIN { printf "%s_get_ratio %.2f\n", prefix, ours / theirs }'
  awk -v prefix="$prefix" -v ours="$(median "${ours_put[@]}")" -v theirs="$(median "${theirs_put[@]}")" \
    'BEGIN { printf "%s_put_ratio %.2f\n", prefix, ours / theirs }'
}

# qmjump logs in with a key that needs no passphrase and has a shell.
measure sftp qmjump
measure sftp_only qmsftp

# Each name below the folder with its kind and mode.
tree_modes() {
  (cd "$1" && find . -printf '%p %y %m\n' | LC_ALL=C sort)
}

# Prints "sftp_tree_ratio R" for the account with a shell.
measure_tree() {
  local user=qmjump key="$peer/keys/qmjump" home="$peer/home/qmjump"
  local folders="${QM_BENCH_TREE_FOLDERS:-20}" files="${QM_BENCH_TREE_FILES:-100}"
  local file_bytes="${QM_BENCH_TREE_FILE_BYTES:-4096}" tree="$local_folder/tree"
  for ((f = 0; f < folders; f++)); do
    mkdir -p "$tree/folder $f"
    head -c "$((files * file_bytes))" /dev/urandom | split -b "$file_bytes" -a 4 - "$tree/folder $f/file-"
  done
  printf 'put -r "%s" "%s"\n' "$tree" "$home/tree-sftp" > "$peer/tree-batch"
  local sftp_command=(sftp -q -F "$peer/ssh_config" -i "$key" -P "$port" -b "$peer/tree-batch" "$user@127.0.0.1")
  local ours=() theirs=() reported took
  for ((i = 0; i < runs; i++)); do
    # Each side removes its own last copy just before it runs: the disk's
    # work for a whole tree's deletions then falls on both alike, not on
    # ours alone.
    rm -rf -- "$home/tree-ours"
    if ! took=$("$tool" "$peer/ssh_config" "$key" "$port" "$user" tree-put "$tree" "$home/tree-ours" 2> "$peer/tree-count"); then
      cat "$peer/tree-count" >&2
      exit 1
    fi
    ours+=("$took")
    if ((i == 0)) && ! diff -r -q "$tree" "$home/tree-ours" > /dev/null; then
      echo "compare-sftp.sh: the provider's folder upload differs from the local tree" >&2
      exit 1
    fi
    reported=$(sed -n 's/ files$//p' "$peer/tree-count")
    if [[ $reported != "$((folders * files))" ]]; then
      echo "compare-sftp.sh: the provider's progress reported ${reported:-no} files of $((folders * files))" >&2
      exit 1
    fi
    rm -rf -- "$home/tree-sftp"
    theirs+=("$(elapsed "${sftp_command[@]}")")
    if ((i == 0)) && [[ "$(tree_modes "$home/tree-ours")" != "$(tree_modes "$home/tree-sftp")" ]]; then
      echo "compare-sftp.sh: the provider's folder upload has other names or modes than sftp's" >&2
      exit 1
    fi
  done
  awk -v ours="$(median "${ours[@]}")" -v theirs="$(median "${theirs[@]}")" \
    'BEGIN { printf "sftp_tree_ratio %.2f\n", ours / theirs }'
}
measure_tree

# Prints "<prefix>_list_ratio R" for one account: the provider's listing of
# a folder of many empty files over the plain tool's `ls -la` of it.
measure_list() {
  local prefix=$1 user=$2 key="$peer/keys/$2" home="$peer/home/$2"
  local folder="$home/list" files="${QM_BENCH_LIST_FILES:-10000}"
  mkdir -p "$folder"
  (cd "$folder" && seq -f "file-%05g.txt" 1 "$files" | xargs touch)
  local theirs_command
  if [[ $prefix == sftp ]]; then
    theirs_command=(ssh -F "$peer/ssh_config" -i "$key" -p "$port" "$user@127.0.0.1" ls -la "$folder")
  else
    printf 'ls -la "%s"\n' "$folder" > "$peer/list-batch"
    theirs_command=(sftp -q -F "$peer/ssh_config" -i "$key" -P "$port" -b "$peer/list-batch" "$user@127.0.0.1")
  fi
  local ours=() theirs=() listed
  for ((i = 0; i < runs; i++)); do
    ours+=("$("$list_tool" "$peer/ssh_config" "$key" "$port" "$user" "$folder" 2> "$peer/list-count")")
    listed=$(sed -n 's/ entries$//p' "$peer/list-count")
    if [[ $listed != "$files" ]]; then
      echo "compare-sftp.sh: the provider listed ${listed:-no} entries of $files" >&2
      exit 1
    fi
    theirs+=("$(elapsed "${theirs_command[@]}")")
  done
  awk -v prefix="$prefix" -v ours="$(median "${ours[@]}")" -v theirs="$(median "${theirs[@]}")" \
    'BEGIN { printf "%s_list_ratio %.2f\n", prefix, ours / theirs }'
}
measure_list sftp qmjump
measure_list sftp_only qmsftp
