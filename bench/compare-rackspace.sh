#!/usr/bin/env bash
# Sends one file of QM_BENCH_RACKSPACE_BYTES (default 256 MiB: three
# segments of 100 MiB and a manifest) to the Cloud Files fake of
# tests/peers/rackspace-fake.py over HTTPS through the provider's uploadFile
# (quillmast-rackspace-transfer put), and reads it back through readStream
# (quillmast-rackspace-transfer get); beside it curl -T sends the same
# segments and the manifest with a token of its own, and curl GETs the
# manifest. Runs are taken in turn, and the script prints
#   rackspace_put_ratio R   the median time of ours over that of curl, upload
#   rackspace_get_ratio R   the same for the read back
# Our side counts its identity exchange; curl's token is fetched once,
# untimed. Builds nothing: expects quillmast-rackspace-transfer in
# $BUILD_DIR/bin (default <repo>/build).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
runs="${RUNS:-3}"
transfer="$(bench_tool quillmast-rackspace-transfer)"
object_bytes="${QM_BENCH_RACKSPACE_BYTES:-268435456}"
segment=104857600
folder="$(mktemp -d "${TMPDIR:-/tmp}/qm-bench-rackspace-XXXXXX")"
export HOME="$folder/home" XDG_CONFIG_HOME="$folder/home/.config" XDG_DATA_HOME="$folder/home/.local/share" \
  XDG_CACHE_HOME="$folder/home/.cache" XDG_STATE_HOME="$folder/home/.local/state"
mkdir -p "$HOME"
cleanup() {
  bash "$repo/tests/peers/https-fake.sh" stop "$folder/peer"
  rm -rf -- "$folder"
}
trap cleanup EXIT

bash "$repo/tests/peers/https-fake.sh" start "$folder/peer" rackspace-fake.py > /dev/null
value() { sed -n "s/^$1=//p" "$folder/peer/peer.info"; }
host="127.0.0.1:$(value FAKE_PORT)"
ca="$(value FAKE_CA)"
export QM_RACKSPACE_KEY=test-api-key
storage="https://$host/v1/MossoCloudFS_test"

# curl's token, from a request body in a file: the key stays off command lines.
printf '{"auth": {"RAX-KSKEY:apiKeyCredentials": {"username": "tuser", "apiKey": "%s"}}}' "$QM_RACKSPACE_KEY" \
  > "$folder/auth.json"
token=$(curl -s --fail --cacert "$ca" -H "Content-Type: application/json" --data-binary "@$folder/auth.json" \
  "https://$host/v2.0/tokens" | sed -n 's/.*"token": {"id": "\([^"]*\)".*/\1/p')
printf 'header = "X-Auth-Token: %s"\n' "$token" > "$folder/curl.conf"
chmod 600 "$folder/curl.conf"
curl_rs() { curl -s --fail --cacert "$ca" -K "$folder/curl.conf" "$@"; }

head -c "$object_bytes" /dev/urandom > "$folder/object"
split -b "$segment" -d -a 8 "$folder/object" "$folder/segment."
segments=("$folder"/segment.*)
curl_put() {
  local prefix="curl.bin/1/$object_bytes/" number=0 piece name
  curl_rs -X PUT -H "Content-Length: 0" "$storage/files_segments" -o /dev/null
  for piece in "${segments[@]}"; do
    printf -v name '%s%08d' "$prefix" "$number"
    curl_rs -T "$piece" -H "Content-Type: application/octet-stream" "$storage/files_segments/$name" -o /dev/null
    number=$((number + 1))
  done
  curl_rs -X PUT -H "Content-Length: 0" -H "X-Object-Manifest: files_segments/$prefix" \
    -H "Content-Type: application/octet-stream" "$storage/files/curl.bin" -o /dev/null
}
curl_get() { curl_rs -o "$folder/curl.got" "$storage/files/curl.bin"; }
ours_put() { "$transfer" put "$host" "$ca" "$folder/object" /ours.bin; }
ours_get() { "$transfer" get "$host" "$ca" "$folder/ours.got" /ours.bin; }

ours_put && curl_put && ours_get && curl_get
if ! cmp -s "$folder/object" "$folder/ours.got" || ! cmp -s "$folder/object" "$folder/curl.got"; then
  echo "compare-rackspace.sh: an object came back different from what was sent" >&2
  exit 1
fi

put_ours=() put_theirs=() get_ours=() get_theirs=()
for ((i = 0; i < runs; i++)); do
  put_ours+=("$(elapsed ours_put)")
  put_theirs+=("$(elapsed curl_put)")
  rm -f -- "$folder/ours.got"
  get_ours+=("$(elapsed ours_get)")
  rm -f -- "$folder/curl.got"
  get_theirs+=("$(elapsed curl_get)")
done
awk -v o="$(median "${put_ours[@]}")" -v t="$(median "${put_theirs[@]}")" \
  'BEGIN { printf "rackspace_put_ratio %.2f\n", o / t }'
awk -v o="$(median "${get_ours[@]}")" -v t="$(median "${get_theirs[@]}")" \
  'BEGIN { printf "rackspace_get_ratio %.2f\n", o / t }'
