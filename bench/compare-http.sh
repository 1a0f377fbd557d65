#!/usr/bin/env bash
# Sets downloads through the library's HTTP client (quillmast-http-get)
# beside curl, from a private Apache on 127.0.0.1 (tests/peers/apache.sh),
# runs taken in turn, and prints:
#   http_get_plain_ratio R  over plain HTTP
#   http_get_tls_ratio R    over TLS
#   http_get_ratio R        both together
# each the median time of ours over the median time of curl. One run is one
# process on each side that fetches a small file and then the big one on the
# same kept-alive connection into a file; both sides are timed as whole runs.
# The big file is sparse, made with truncate in a temp folder under /tmp;
# the downloads go to a temp folder in /dev/shm where there is one, so the
# disk's write-back weighs on neither side.
# Builds nothing: expects the target quillmast-http-get in $BUILD_DIR/bin
# (default <repo>/build).
#   RUNS=N               runs of each side (default 3: a 1 GiB download takes
#                        seconds, and the whole script should stay near a minute)
#   QM_BENCH_FILE_BYTES  size of the big file (default 1 GiB)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
print_machine
runs="${RUNS:-3}"
tool="$(bench_tool quillmast-http-get)"
folder="$(mktemp -d "${TMPDIR:-/tmp}/qm-bench-http-XXXXXX")"
# Apache's workers run as www-data and must reach the files.
chmod 755 "$folder"
downloads="$folder"
[[ -d /dev/shm && -w /dev/shm ]] && downloads="$(mktemp -d /dev/shm/qm-bench-http-XXXXXX)"
peer_pids=()
cleanup() {
  if ((${#peer_pids[@]})); then
    bash "$repo/tests/peers/apache.sh" stop "${peer_pids[@]}"
  fi
  rm -rf -- "$folder" "$downloads"
}
trap cleanup EXIT

bash "$repo/tests/peers/apache.sh" start "$folder/peer" > "$folder/peer.env"
value() { sed -n "s/^$1=//p" "$folder/peer.env"; }
peer_pids=("$(value APACHE_PID)" "$(value ECHO_PID)")
big="$(value DOCUMENT_ROOT)/big.bin"
truncate -s "${QM_BENCH_FILE_BYTES:-$((1024 * 1024 * 1024))}" "$big"
chmod 644 "$big"
ca="$(value CA_FILE)"
out="$downloads/out"

fresh() {
  rm -f -- "$out.small" "$out.big"
}

# Prints the median nanoseconds of ours and of curl for one base URL; the
# first of our downloads is compared with the served file.
measure() {
  local base=$1 ours=() theirs=()
  local ours_command=("$tool" --ca "$ca" "$base/hello.txt" "$out.small" "$base/big.bin" "$out.big")
  local curl_command=(curl -s --fail --cacert "$ca" -o "$out.small" "$base/hello.txt" -o "$out.big" "$base/big.bin")
  for ((i = 0; i < runs; i++)); do
    fresh; ours+=("$(elapsed "${ours_command[@]}")")
    if ((i == 0)) && ! cmp -s "$out.big" "$big"; then
      echo "compare-http.sh: the download from $base differs from the served file" >&2
      exit 1
    fi
    fresh; theirs+=("$(elapsed "${curl_command[@]}")")
  done
  fresh
  echo "$(median "${ours[@]}") $(median "${theirs[@]}")"
}

plain="$(measure "http://127.0.0.1:$(value HTTP_PORT)")"
tls="$(measure "https://127.0.0.1:$(value HTTPS_PORT)")"
read -r plain_ours plain_curl <<< "$plain"
read -r tls_ours tls_curl <<< "$tls"
awk -v po="$plain_ours" -v pc="$plain_curl" -v to="$tls_ours" -v tc="$tls_curl" 'BEGIN {
  printf "http_get_plain_ratio %.2f\n", po / pc
  printf "http_get_tls_ratio %.2f\n", to / tc
  printf "http_get_ratio %.2f\n", (po + to) / (pc + tc)
}'
