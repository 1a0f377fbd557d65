#!/usr/bin/env bash
# A private S3 server for the S3 tests and bench: s3rver from npm (pinned
# with its dependencies by s3-node/package-lock.json, installed into a
# folder of the build, never globally) behind
# s3-sigv4-front.js, which checks every Signature V4 that s3rver would take
# unchecked. Everything it stores lives in the folder given.
#
#   s3.sh start DIR MODULES   installs s3rver into MODULES when missing, starts
#                             the server with its data in DIR/data and writes
#                             DIR/peer.info (S3_PORT=, S3_PID=, S3_DATA=,
#                             S3_KEY=, S3_SECRET=, S3_BUCKETS=), also printed
#   s3.sh stop DIR            stops it and removes what it stored, keeping
#                             its log DIR/server.log
#   s3.sh install MODULES     installs s3rver into MODULES when missing
#   s3.sh seed DIR MODULES BUCKET PREFIX COUNT
#                             puts COUNT small objects straight into the store
set -euo pipefail

peers="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
s3rver_version=3.7.1
key=QMTESTS3KEY
secret='qmS3/test+Secret'
buckets=(qm-tests qm.dotted.tests qm-bench)

install_modules() {
  local modules=$1
  [[ -f "$modules/node_modules/s3rver/package.json" ]] \
    && grep -q "\"version\": \"$s3rver_version\"" "$modules/node_modules/s3rver/package.json" && return
  mkdir -p "$modules"
  # The lock file pins every package below s3rver: npm installs it as
  # listed instead of resolving the tree again, in about two thirds of the
  # time. npm's cache and log stay in the folder too, away from the home folder.
  cp "$peers/s3-node/package.json" "$peers/s3-node/package-lock.json" "$modules/"
  npm_config_cache="$modules/.npm-cache" npm --prefix "$modules" ci --no-audit --no-fund --loglevel=error >&2
}

start() {
  local dir=$1 modules=$2
  install_modules "$modules"
  mkdir -p "$dir/data"
  rm -f "$dir/port"
  NODE_PATH="$modules/node_modules" nohup node --openssl-legacy-provider "$peers/s3-sigv4-front.js" \
    serve "$dir/data" "$key" "$secret" "${buckets[@]}" > "$dir/port" 2> "$dir/server.log" < /dev/null &
  local pid=$!
  # Two minutes by the clock: when a whole suite starts at once, many node
  # processes load s3rver together and each can take half a minute or more.
  local deadline=$((SECONDS + 120))
  while ((SECONDS < deadline)); do
    grep -q '^S3_PORT=' "$dir/port" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    sleep 0.1
  done
  grep -q '^S3_PORT=' "$dir/port" || { echo "s3rver did not start" >&2; kill "$pid"; exit 1; }
  {
    grep '^S3_PORT=' "$dir/port"
    echo "S3_PID=$pid"
    echo "S3_DATA=$dir/data"
    echo "S3_KEY=$key"
    echo "S3_SECRET=$secret"
    echo "S3_BUCKETS=${buckets[*]}"
  } > "$dir/peer.info"
  cat "$dir/peer.info"
}

stop() {
  local dir=$1 pid tries=0
  [[ -f "$dir/peer.info" ]] || exit 0
  pid=$(sed -n 's/^S3_PID=//p' "$dir/peer.info")
  if [[ -n "$pid" ]]; then
    kill "$pid" 2>/dev/null || true
    # It writes its store and its log until it has gone.
    while kill -0 "$pid" 2>/dev/null && ((++tries <= 500)); do
      sleep 0.01
    done
  fi
  rm -rf "$dir/data" "$dir/port" "$dir/peer.info"
}

seed() {
  local dir=$1 modules=$2
  shift 2
  NODE_PATH="$modules/node_modules" node "$peers/s3-sigv4-front.js" seed "$dir/data" "$@"
}

case "${1:-}" in
  start) start "$2" "$3" ;;
  install) install_modules "$2" ;;
  stop) stop "$2" ;;
  seed) shift; seed "$@" ;;
  *) echo "usage: s3.sh start DIR MODULES | stop DIR | install MODULES | seed DIR MODULES BUCKET PREFIX COUNT" >&2; exit 2 ;;
esac
