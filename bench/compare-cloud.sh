#!/usr/bin/env bash
# Sends one file of QM_BENCH_GDRIVE_BYTES (default 128 MiB) to the Drive fake
# of tests/peers/gdrive-fake.py over HTTPS through the Google Drive
# provider's upload, the transfer engine's route (quillmast-cloud-transfer gdrive
# put), and reads it back through readStream (quillmast-cloud-transfer gdrive
# get); beside it curl posts the same multipart body to the upload address
# and fetches the same "?alt=media" address. Runs are taken in turn, and
# the script prints
#   gdrive_get_ratio R   the median time of ours over that of curl, read back
#   gdrive_put_ratio R   the same for the upload
#   onedrive_get_ratio R the same for a read through the OneDrive provider
#                        (quillmast-cloud-transfer onedrive get) from the Graph fake
#                        of tests/peers/graph-fake.py, beside curl following
#                        the same download redirect to the other origin
# Our side counts its verification request and name lookups. Builds
# nothing: expects quillmast-cloud-transfer in $BUILD_DIR/bin (default
# <repo>/build).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
runs="${RUNS:-3}"
transfer="$(bench_tool quillmast-cloud-transfer)"
file_bytes="${QM_BENCH_GDRIVE_BYTES:-134217728}"
folder="$(mktemp -d "${TMPDIR:-/tmp}/qm-bench-gdrive-XXXXXX")"
export HOME="$folder/home" XDG_CONFIG_HOME="$folder/home/.config" XDG_DATA_HOME="$folder/home/.local/share" \
  XDG_CACHE_HOME="$folder/home/.cache" XDG_STATE_HOME="$folder/home/.local/state"
mkdir -p "$HOME"
cleanup() {
  bash "$repo/tests/peers/https-fake.sh" stop "$folder/peer"
  bash "$repo/tests/peers/https-fake.sh" stop "$folder/graph"
  bash "$repo/tests/peers/https-fake.sh" stop "$folder/dropbox-peer"
  rm -rf -- "$folder"
}
trap cleanup EXIT

bash "$repo/tests/peers/https-fake.sh" start "$folder/peer" gdrive-fake.py > /dev/null
value() { sed -n "s/^$1=//p" "$folder/peer/peer.info"; }
origin="https://127.0.0.1:$(value FAKE_PORT)"
ca="$(value FAKE_CA)"
export QM_GDRIVE_TOKEN=test-token
# The token in a config file: it stays off command lines.
printf 'header = "Authorization: Bearer %s"\n' "$QM_GDRIVE_TOKEN" > "$folder/curl.conf"
chmod 600 "$folder/curl.conf"
curl_gd() { curl -s --fail --cacert "$ca" -K "$folder/curl.conf" "$@"; }

head -c "$file_bytes" /dev/urandom > "$folder/file"
boundary=$(cat /proc/sys/kernel/random/uuid | tr a-f A-F)
{
  printf -- '--%s\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n' "$boundary"
  printf '{"name":"curl.bin","parents":["root"]}\r\n--%s\r\nContent-Type: application/octet-stream\r\n\r\n' "$boundary"
  cat "$folder/file"
  printf -- '\r\n--%s--' "$boundary"
} > "$folder/multipart"

ours_put() { "$transfer" gdrive put "$origin" "$ca" "$folder/file" /ours.bin; }
ours_get() { "$transfer" gdrive get "$origin" "$ca" "$folder/ours.got" /ours.bin; }
curl_put() {
  curl_gd -X POST -H "Content-Type: multipart/related; boundary=$boundary" --data-binary "@$folder/multipart" \
    "$origin/upload/drive/v3/files?uploadType=multipart" -o /dev/null
}
ours_put
# The id of ours.bin, which curl fetches as the provider does.
id=$(curl_gd --get --data-urlencode "q='root' in parents and name = 'ours.bin' and trashed = false" \
  --data-urlencode "fields=files(id)" "$origin/drive/v3/files" | sed -n 's/.*"id": "\([^"]*\)".*/\1/p')
curl_get() { curl_gd -o "$folder/curl.got" "$origin/drive/v3/files/$id?alt=media"; }

curl_put && ours_get && curl_get
if ! cmp -s "$folder/file" "$folder/ours.got" || ! cmp -s "$folder/file" "$folder/curl.got"; then
  echo "compare-cloud.sh: a file came back different from what was sent" >&2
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
awk -v o="$(median "${get_ours[@]}")" -v t="$(median "${get_theirs[@]}")" \
  'BEGIN { printf "gdrive_get_ratio %.2f\n", o / t }'
awk -v o="$(median "${put_ours[@]}")" -v t="$(median "${put_theirs[@]}")" \
  'BEGIN { printf "gdrive_put_ratio %.2f\n", o / t }'

bash "$repo/tests/peers/https-fake.sh" start "$folder/graph" graph-fake.py > /dev/null
graph="https://127.0.0.1:$(sed -n 's/^FAKE_PORT=//p' "$folder/graph/peer.info")/v1.0"
graph_ca="$(sed -n 's/^FAKE_CA=//p' "$folder/graph/peer.info")"
export QM_ONEDRIVE_TOKEN="$QM_GDRIVE_TOKEN"
"$transfer" onedrive put "$graph" "$graph_ca" "$folder/file" /ours.bin
ours_od_get() { "$transfer" onedrive get "$graph" "$graph_ca" "$folder/od-ours.got" /ours.bin; }
# curl sends no custom Authorization to the other origin either.
curl_od_get() {
  curl -s --fail -L --cacert "$graph_ca" -K "$folder/curl.conf" -o "$folder/od-curl.got" \
    "$graph/me/drive/root:/ours.bin:/content"
}
ours_od_get && curl_od_get
if ! cmp -s "$folder/file" "$folder/od-ours.got" || ! cmp -s "$folder/file" "$folder/od-curl.got"; then
  echo "compare-cloud.sh: a file came back from OneDrive different from what was sent" >&2
  exit 1
fi
od_ours=() od_theirs=()
for ((i = 0; i < runs; i++)); do
  rm -f -- "$folder/od-ours.got"
  od_ours+=("$(elapsed ours_od_get)")
  rm -f -- "$folder/od-curl.got"
  od_theirs+=("$(elapsed curl_od_get)")
done
awk -v o="$(median "${od_ours[@]}")" -v t="$(median "${od_theirs[@]}")" \
  'BEGIN { printf "onedrive_get_ratio %.2f\n", o / t }'

# Dropbox: the same file sent to the Dropbox fake of tests/peers/dropbox-fake.py
# through the provider's upload (quillmast-cloud-transfer dropbox put, which counts
# its verification request), beside curl posting it to "/2/files/upload" with
# the same argument header; prints
#   dropbox_put_ratio R  the median time of ours over that of curl
bash "$repo/tests/peers/https-fake.sh" start "$folder/dropbox-peer" dropbox-fake.py > /dev/null
dropbox_origin="https://127.0.0.1:$(sed -n 's/^FAKE_PORT=//p' "$folder/dropbox-peer/peer.info")"
dropbox_ca="$(sed -n 's/^FAKE_CA=//p' "$folder/dropbox-peer/peer.info")"
export QM_DROPBOX_TOKEN=test-token
dropbox_ours_put() { "$transfer" dropbox put "$dropbox_origin" "$dropbox_ca" "$folder/file" /ours.bin; }
dropbox_curl_put() {
  curl -s --fail --cacert "$dropbox_ca" -K "$folder/curl.conf" -X POST \
    -H 'Dropbox-API-Arg: {"path":"/curl.bin","mode":"overwrite"}' -H "Content-Type: application/octet-stream" \
    --data-binary "@$folder/file" "$dropbox_origin/2/files/upload" -o /dev/null
}
dropbox_ours=() dropbox_theirs=()
for ((i = 0; i < runs; i++)); do
  dropbox_ours+=("$(elapsed dropbox_ours_put)")
  dropbox_theirs+=("$(elapsed dropbox_curl_put)")
done
awk -v o="$(median "${dropbox_ours[@]}")" -v t="$(median "${dropbox_theirs[@]}")" \
  'BEGIN { printf "dropbox_put_ratio %.2f\n", o / t }'
