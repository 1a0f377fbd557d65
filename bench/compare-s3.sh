#!/usr/bin/env bash
# Lists a folder of 10,000 keys of a private s3rver (tests/peers/s3.sh, with
# its Signature V4 check) through the S3 provider (quillmast-s3-list), and
# pages the same ListObjectsV2 requests (prefix, delimiter "/", the server's
# page size) with curl --aws-sigv4, runs taken in turn, and prints
#   s3_list_ratio R   the median time of ours over the median time of curl
# Both sides are timed as whole runs: ours connects (one HeadBucket) and
# lists every page over one kept-alive connection; curl runs once per page.
# Builds nothing: expects quillmast-s3-list in $BUILD_DIR/bin (default
# <repo>/build) and installs s3rver into $BUILD_DIR/peers/s3-node.
#   RUNS=N              runs of each side (default 3: s3rver takes seconds
#                       to page through 10,000 keys)
#   QM_BENCH_S3_KEYS    keys in the folder (default 10000)
# Then sends one object of QM_BENCH_S3_BYTES (default 512 MiB) to the same
# server and fetches it back, through the provider's upload and download
# entries (quillmast-s3-transfer) and with curl --aws-sigv4 PUT and GET, and
# prints
#   s3_put_ratio R      ours over curl, upload (median of whole runs)
#   s3_put_multipart_ratio R
#                       ours over curl sending the same 16 MiB parts four at
#                       a time, as ours does: the client's own cost, without
#                       the server's for taking 32 requests instead of one
#   s3_get_ratio R      ours over curl, download
#   QM_BENCH_S3_PUT_ONLY=1
#                       only the two upload lines: no listing, and the
#                       objects sent are fetched back with curl to check them
# Before each timed upload the object is deleted, and before each timed
# download the local copy, untimed and alike for both sides: a writer that
# truncates its target first reuses the memory it just freed, one that
# replaces its target at the end (our multipart complete, our download's
# rename) takes fresh pages, which on a virtual machine costs more than
# either client.
# The tool's user defaults live in a home of the bench's own. Home, server
# store and files are kept in $TMPDIR if set, else in /dev/shm where it is
# writable: on a shared disk the durable write of the upload's record
# waited for the server's own writes of the parts, which a remote server
# never puts on the client's disk, and other work on the disk swung the
# figures.
# The timed runs alternate their order, so that neither side always meets
# the server just after the other's writes.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
print_machine
runs="${RUNS:-3}"
tool="$(bench_tool quillmast-s3-list)"
transfer="$(bench_tool quillmast-s3-transfer)"
put_only="${QM_BENCH_S3_PUT_ONLY:-}"
object_bytes="${QM_BENCH_S3_BYTES:-${QM_BENCH_FILE_BYTES:-536870912}}"
keys="${QM_BENCH_S3_KEYS:-${QM_BENCH_FILES:-10000}}"
modules="$build/peers/s3-node"
scratch=/tmp
[[ -d /dev/shm && -w /dev/shm ]] && scratch=/dev/shm
scratch="${TMPDIR:-$scratch}"
folder="$(mktemp -d "$scratch/qm-bench-s3-XXXXXX")"
export HOME="$folder/home" XDG_CONFIG_HOME="$folder/home/.config" XDG_DATA_HOME="$folder/home/.local/share" \
  XDG_CACHE_HOME="$folder/home/.cache" XDG_STATE_HOME="$folder/home/.local/state"
mkdir -p "$HOME"
cleanup() {
  bash "$repo/tests/peers/s3.sh" stop "$folder/peer"
  rm -rf -- "$folder"
}
trap cleanup EXIT

bash "$repo/tests/peers/s3.sh" start "$folder/peer" "$modules" > /dev/null
value() { sed -n "s/^$1=//p" "$folder/peer/peer.info"; }
endpoint="http://127.0.0.1:$(value S3_PORT)"
key="$(value S3_KEY)"
bucket=qm-bench
[[ -n "$put_only" ]] || bash "$repo/tests/peers/s3.sh" seed "$folder/peer" "$modules" "$bucket" bench/k "$keys"
export QM_S3_SECRET="$(value S3_SECRET)"
# curl reads the key pair from a file of its own, not from its command line.
printf 'user = "%s:%s"\n' "$key" "$QM_S3_SECRET" > "$folder/curl.conf"
chmod 600 "$folder/curl.conf"
curl_s3() {
  curl -s --fail -K "$folder/curl.conf" --aws-sigv4 "aws:amz:us-east-1:s3" \
    -H "x-amz-content-sha256: UNSIGNED-PAYLOAD" "$@"
}

# RFC 3986 encoding, as SigV4 signs the query: curl signs it as written.
# Builtins only, so that the curl side is timed as curl, not as forks.
# The result goes to $encoded: a command substitution would fork.
encode() {
  local text=$1 out="" c hex i
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    case "$c" in
      [A-Za-z0-9._~-]) out+=$c ;;
      *) printf -v hex '%%%02X' "'$c"; out+=$hex ;;
    esac
  done
  encoded=$out
}

# Every page of the folder with curl; prints the entry count.
curl_list() {
  local token="" query page rest encoded count=0
  local pattern='<NextContinuationToken>([^<]*)</NextContinuationToken>'
  while :; do
    query="delimiter=%2F&list-type=2&prefix=bench%2F"
    if [[ -n "$token" ]]; then
      encode "$token"
      query="continuation-token=$encoded&$query"
    fi
    curl_s3 -o "$folder/page" "$endpoint/$bucket?$query"
    IFS= read -r -d '' page < "$folder/page" || true
    rest=${page//<Key>/}
    count=$((count + (${#page} - ${#rest}) / 5))
    [[ $page =~ $pattern ]] || break
    token=${BASH_REMATCH[1]}
  done
  echo "$count"
}

time_list() {
  local ours_count theirs_count ours=() theirs=()
  ours_count=$("$tool" "$endpoint" "$bucket" "$key" /bench/)
  theirs_count=$(curl_list)
  if [[ "$ours_count" != "$keys" || "$theirs_count" != "$keys" ]]; then
    echo "compare-s3.sh: listed $ours_count keys through the provider and $theirs_count with curl, not $keys" >&2
    exit 1
  fi
  for ((i = 0; i < runs; i++)); do
    ours+=("$(elapsed "$tool" "$endpoint" "$bucket" "$key" /bench/)")
    theirs+=("$(elapsed curl_list)")
  done
  awk -v o="$(median "${ours[@]}")" -v t="$(median "${theirs[@]}")" 'BEGIN { printf "s3_list_ratio %.2f\n", o / t }'
}
[[ -n "$put_only" ]] || time_list

# --- one large object up and down ---
head -c "$object_bytes" /dev/urandom > "$folder/object"
curl_put() { curl_s3 -T "$folder/object" "$endpoint/$bucket/bench/curl.bin"; }
curl_get() { curl_s3 -o "$folder/curl.got" "$endpoint/$bucket/bench/curl.bin"; }
curl_delete() { curl_s3 -X DELETE "$endpoint/$bucket/bench/$1" > /dev/null; }
# The parts ours sends (16 MiB, four at a time), sent by curl: a multipart
# upload costs this single-threaded server more than one PUT of the same
# bytes, and here both sides pay it.
split -b 16777216 -d -a 5 "$folder/object" "$folder/part."
parts=("$folder"/part.*)
curl_put_parts() {
  local reply id lane number pids=() body=""
  reply=$(curl_s3 -X POST "$endpoint/$bucket/bench/parts.bin?uploads=")
  [[ $reply =~ \<UploadId\>([^<]*)\</UploadId\> ]] || return 1
  id=${BASH_REMATCH[1]}
  for lane in 0 1 2 3; do
    (
      for ((number = lane + 1; number <= ${#parts[@]}; number += 4)); do
        curl_s3 -o /dev/null -w '%header{etag}' -T "${parts[number - 1]}" \
          "$endpoint/$bucket/bench/parts.bin?partNumber=$number&uploadId=$id" > "$folder/etag.$number" || exit 1
      done
    ) &
    pids+=($!)
  done
  for lane in "${pids[@]}"; do wait "$lane" || return 1; done
  for ((number = 1; number <= ${#parts[@]}; number++)); do
    body+="<Part><PartNumber>$number</PartNumber><ETag>$(< "$folder/etag.$number")</ETag></Part>"
  done
  curl_s3 -o /dev/null -H "Content-Type: application/xml" \
    --data-binary "<CompleteMultipartUpload>$body</CompleteMultipartUpload>" \
    "$endpoint/$bucket/bench/parts.bin?uploadId=$id"
}
ours_put() { "$transfer" put "$endpoint" "$bucket" "$key" "$folder/object" /bench/ours.bin; }
ours_get() { "$transfer" get "$endpoint" "$bucket" "$key" "$folder/ours.got" /bench/ours.bin; }

ours_put && curl_put && curl_put_parts
if [[ -n "$put_only" ]]; then
  curl_s3 -o "$folder/ours.got" "$endpoint/$bucket/bench/ours.bin" && curl_get
else
  ours_get && curl_get
fi
curl_s3 -o "$folder/parts.got" "$endpoint/$bucket/bench/parts.bin"
if ! cmp -s "$folder/object" "$folder/ours.got" || ! cmp -s "$folder/object" "$folder/curl.got" \
  || ! cmp -s "$folder/object" "$folder/parts.got"; then
  echo "compare-s3.sh: an object came back different from what was sent" >&2
  exit 1
fi

rm -f -- "$folder/parts.got"
put_ours=() put_theirs=() put_parts=() get_ours=() get_theirs=()
time_ours_put() { curl_delete ours.bin; put_ours+=("$(elapsed ours_put)"); }
time_curl_put() { curl_delete curl.bin; put_theirs+=("$(elapsed curl_put)"); }
time_parts_put() { curl_delete parts.bin; put_parts+=("$(elapsed curl_put_parts)"); }
time_ours_get() { rm -f -- "$folder/ours.got"; get_ours+=("$(elapsed ours_get)"); }
time_curl_get() { rm -f -- "$folder/curl.got"; get_theirs+=("$(elapsed curl_get)"); }
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then
    time_ours_put; time_curl_put; time_parts_put
    [[ -n "$put_only" ]] || { time_ours_get; time_curl_get; }
  else
    time_parts_put; time_curl_put; time_ours_put
    [[ -n "$put_only" ]] || { time_curl_get; time_ours_get; }
  fi
done
awk -v o="$(median "${put_ours[@]}")" -v t="$(median "${put_theirs[@]}")" 'BEGIN { printf "s3_put_ratio %.2f\n", o / t }'
awk -v o="$(median "${put_ours[@]}")" -v t="$(median "${put_parts[@]}")" \
  'BEGIN { printf "s3_put_multipart_ratio %.2f\n", o / t }'
[[ -n "$put_only" ]] && exit 0
awk -v o="$(median "${get_ours[@]}")" -v t="$(median "${get_theirs[@]}")" 'BEGIN { printf "s3_get_ratio %.2f\n", o / t }'
