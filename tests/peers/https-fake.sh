#!/usr/bin/env bash
# A private Python fake of tests/peers (FAKE.py) over HTTPS, with a test CA
# made at start by openssl and a server certificate for 127.0.0.1 only.
# Everything lives in the folder. The fake prints PORT= (and OTHER_PORT=
# for a second origin) in one flush once it listens.
#
#   https-fake.sh start DIR FAKE.py   starts it and writes DIR/peer.info
#                                     (FAKE_PORT=, FAKE_OTHER_PORT=,
#                                     FAKE_PID=, FAKE_CA=), also printed
#   https-fake.sh stop DIR            stops it and removes DIR
set -euo pipefail

peers="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Debian's python, which pyenv may shadow on PATH.
python=/usr/bin/python3

make_certificates() {
  local dir=$1 name=$2
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj "/CN=Quillmast $name test CA" -keyout "$dir/ca.key" -out "$dir/ca.pem" 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=127.0.0.1' \
    -keyout "$dir/server.key" -out "$dir/server.csr" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' > "$dir/server.ext"
  openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
    -days 2 -extfile "$dir/server.ext" -out "$dir/server.pem" 2>/dev/null
}

start() {
  local dir=$1 fake=$2
  [[ -f "$peers/$fake" && $fake != */* ]] || { echo "no fake $fake in $peers" >&2; exit 2; }
  mkdir -p "$dir"
  make_certificates "$dir" "${fake%.py}"
  rm -f "$dir/ports"
  nohup "$python" "$peers/$fake" "$dir/server.pem" "$dir/server.key" \
    > "$dir/ports" 2> "$dir/server.log" < /dev/null &
  local pid=$!
  # A minute by the clock: a whole suite starting at once slows Python's start.
  local deadline=$((SECONDS + 60))
  while ((SECONDS < deadline)); do
    grep -q '^PORT=' "$dir/ports" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    sleep 0.05
  done
  grep -q '^PORT=' "$dir/ports" || { echo "$fake did not start" >&2; kill "$pid"; exit 1; }
  {
    sed -n 's/^PORT=/FAKE_PORT=/p' "$dir/ports"
    sed -n 's/^OTHER_PORT=/FAKE_OTHER_PORT=/p' "$dir/ports"
    echo "FAKE_PID=$pid"
    echo "FAKE_CA=$dir/ca.pem"
  } > "$dir/peer.info"
  cat "$dir/peer.info"
}

stop() {
  local dir=$1 pid
  [[ -f "$dir/peer.info" ]] || exit 0
  pid=$(sed -n 's/^FAKE_PID=//p' "$dir/peer.info")
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
  rm -rf "$dir"
}

case "${1:-}" in
  start) [[ $# -eq 3 ]] || { echo "usage: https-fake.sh start DIR FAKE.py" >&2; exit 2; }; start "$2" "$3" ;;
  stop) stop "$2" ;;
  *) echo "usage: https-fake.sh start DIR FAKE.py | stop DIR" >&2; exit 2 ;;
esac
