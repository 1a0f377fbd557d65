#!/usr/bin/env bash
# Sets the WebDAV provider (quillmast-webdav) beside curl against the private
# Apache's Basic area over https (tests/peers/apache.sh), runs taken in turn,
# and prints:
#   webdav_get_ratio R   one big file downloaded through the engine's route
#                        (downloadToLocal) over `curl` GET of the same URL
#   webdav_put_ratio R   the same file uploaded (uploadFromLocal) over
#                        `curl -T` to the same URL
#   webdav_list_ratio R  a folder of 10,000 files listed through ls over
#                        `curl -X PROPFIND` with the same body and depth
# each the median time of ours over the median time of curl. Our runs
# include connect()'s one PROPFIND of "/", as a pane's would.
# Builds nothing: expects the target quillmast-webdav in $BUILD_DIR/bin.
#   RUNS=N               runs of each side (default 3)
#   QM_BENCH_FILE_BYTES  size of the big file (default 512 MiB)
#   QM_BENCH_LIST_FILES  files in the listed folder (default 10,000)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
print_machine
runs="${RUNS:-3}"
tool="$(bench_tool quillmast-webdav)"
folder="$(mktemp -d "${TMPDIR:-/tmp}/qm-bench-webdav-XXXXXX")"
chmod 755 "$folder"
local_dir="$folder"
[[ -d /dev/shm && -w /dev/shm ]] && local_dir="$(mktemp -d /dev/shm/qm-bench-webdav-XXXXXX)"
peer_pids=()
cleanup() {
  if ((${#peer_pids[@]})); then
    bash "$repo/tests/peers/apache.sh" stop "${peer_pids[@]}"
  fi
  rm -rf -- "$folder" "$local_dir"
}
trap cleanup EXIT

bash "$repo/tests/peers/apache.sh" start "$folder/peer" > "$folder/peer.env"
value() { sed -n "s/^$1=//p" "$folder/peer.env"; }
peer_pids=("$(value APACHE_PID)" "$(value ECHO_PID)")
root="$(value DOCUMENT_ROOT)/basic"
ca="$(value CA_FILE)"
# The engine trusts OpenSSL's default store plus the peer's CA, and reads the
# whole store before it accepts a chain; curl given the peer's CA alone would
# skip that work, so it gets the same anchors in one file.
echo "# curl trusts the system CA store plus the peer's CA, as the engine does"
system_bundle="${SSL_CERT_FILE:-/etc/ssl/certs/ca-certificates.crt}"
anchors="$folder/anchors.pem"
{
  if [[ -r "$system_bundle" ]]; then cat -- "$system_bundle"; fi
  cat -- "$ca"
} > "$anchors"
base="https://127.0.0.1:$(value HTTPS_PORT)/basic"
user=tuser
printf '%s' 'S3cret pass' > "$folder/password"
# curl reads the credentials from a config file, not its arguments.
printf 'user = "%s:%s"\n' "$user" 'S3cret pass' > "$folder/curl.conf"

head -c "${QM_BENCH_FILE_BYTES:-$((512 * 1024 * 1024))}" /dev/urandom > "$local_dir/big.bin"
cp "$local_dir/big.bin" "$root/big.bin"
mkdir "$root/many"
(cd "$root/many" && seq -f 'file %05g.txt' 1 "${QM_BENCH_LIST_FILES:-10000}" | xargs -d '\n' touch)
chown -R www-data:www-data "$root"

propfind_body='<?xml version="1.0" encoding="utf-8"?>
<D:propfind xmlns:D="DAV:">
    <D:prop>
        <D:displayname/>
        <D:getcontentlength/>
        <D:getlastmodified/>
        <D:creationdate/>
        <D:resourcetype/>
        <D:getcontenttype/>
    </D:prop>
</D:propfind>'

ours=(--ca "$ca" --url "$base/" --user "$user" --password-file "$folder/password")
curl_common=(-s --fail --cacert "$anchors" -K "$folder/curl.conf")

# Prints the median nanoseconds of both commands, taken in turn; before
# each run, prepare runs.
measure() {
  local prepare=$1 ours_list=() theirs_list=()
  shift
  local split
  for ((split = 1; split <= $#; split++)); do [[ ${!split} == -- ]] && break; done
  local ours_command=("${@:1:split-1}") curl_command=("${@:split+1}")
  for ((i = 0; i < runs; i++)); do
    $prepare; ours_list+=("$(elapsed "${ours_command[@]}")")
    $prepare; theirs_list+=("$(elapsed "${curl_command[@]}")")
  done
  echo "$(median "${ours_list[@]}") $(median "${theirs_list[@]}")"
}

clear_download() { rm -f -- "$local_dir/down.bin"; }
clear_upload() { rm -f -- "$root/up.bin"; }
nothing() { :; }

get="$(measure clear_download "$tool" "${ours[@]}" get /big.bin "$local_dir/down.bin" -- \
  curl "${curl_common[@]}" -o "$local_dir/down.bin" "$base/big.bin")"
"$tool" "${ours[@]}" get /big.bin "$local_dir/down.bin"
if ! cmp -s "$local_dir/down.bin" "$local_dir/big.bin"; then
  echo "compare-webdav.sh: the download differs from the served file" >&2
  exit 1
fi
put="$(measure clear_upload "$tool" "${ours[@]}" put "$local_dir/big.bin" /up.bin -- \
  curl "${curl_common[@]}" -T "$local_dir/big.bin" "$base/up.bin")"
if ! cmp -s "$root/up.bin" "$local_dir/big.bin"; then
  echo "compare-webdav.sh: the upload differs from the local file" >&2
  exit 1
fi
list="$(measure nothing "$tool" "${ours[@]}" list /many -- \
  curl "${curl_common[@]}" -o /dev/null -X PROPFIND -H 'Depth: 1' -H 'Content-Type: application/xml' \
  --data-binary "$propfind_body" "$base/many/")"
read -r get_ours get_curl <<< "$get"
read -r put_ours put_curl <<< "$put"
read -r list_ours list_curl <<< "$list"
awk -v go="$get_ours" -v gc="$get_curl" -v po="$put_ours" -v pc="$put_curl" -v lo="$list_ours" -v lc="$list_curl" 'BEGIN {
  printf "webdav_get_ratio %.2f\n", go / gc
  printf "webdav_put_ratio %.2f\n", po / pc
  printf "webdav_list_ratio %.2f\n", lo / lc
}'
