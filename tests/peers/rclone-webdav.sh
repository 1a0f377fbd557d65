#!/usr/bin/env bash
# A private `rclone serve webdav` on 127.0.0.1 for the WebDAV upload tests:
# plain HTTP with Basic authentication (rclone offers no Digest), serving one
# folder. Unlike Apache, rclone writes a PUT straight into its target, so it
# shows what an upload that is cut short leaves under the name.
#
#   rclone-webdav.sh start DIR   makes DIR/root, starts rclone and writes
#                                DIR/peer.env with PORT=, PID= and ROOT= once
#                                it answers
#   rclone-webdav.sh stop DIR    stops the server started in DIR
#
# User: tuser, password "S3cret pass".
set -euo pipefail

python=python3
[[ -x /usr/bin/python3 ]] && python=/usr/bin/python3

start() {
  local dir=$1
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  stop "$dir"
  rm -rf "$dir/root" "$dir/peer.env"
  mkdir -p "$dir/root"
  : > "$dir/rclone.conf"
  # The password never stands in a command line: tests look for it there.
  printf 'tuser:%s\n' "$(printf 'S3cret pass' | openssl passwd -apr1 -stdin)" > "$dir/htpasswd"

  local port attempt
  for attempt in 1 2 3 4 5; do
    port=$("$python" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    setsid rclone serve webdav "$dir/root" --addr "127.0.0.1:$port" --htpasswd "$dir/htpasswd" \
      --config "$dir/rclone.conf" >"$dir/server.log" 2>&1 < /dev/null &
    local pid=$! tries=0
    until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
      if ! kill -0 "$pid" 2>/dev/null || ((++tries > 500)); then
        kill "$pid" 2>/dev/null || true
        pid=
        break
      fi
      sleep 0.01
    done
    if [[ -n $pid ]]; then
      printf 'PORT=%s\nPID=%s\nROOT=%s\n' "$port" "$pid" "$dir/root" > "$dir/peer.env"
      cat "$dir/peer.env"
      return 0
    fi
  done
  echo "rclone: the server did not come up; its log ($dir/server.log):" >&2
  cat "$dir/server.log" >&2 2>/dev/null || true
  return 1
}

# Whether PID is still the server started in DIR.
serves() {
  local pid=$1 dir=$2
  tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -qF "$dir/rclone.conf"
}

stop() {
  local dir pid tries=0
  dir=$(cd "$1" 2>/dev/null && pwd || printf %s "$1")
  pid=$(sed -n 's/^PID=//p' "$dir/peer.env" 2>/dev/null || true)
  if [[ -n $pid ]] && serves "$pid" "$dir"; then
    kill "$pid" 2>/dev/null || true
    while serves "$pid" "$dir" && ((++tries <= 500)); do
      sleep 0.01
    done
  fi
  rm -f "$dir/peer.env"
}

case ${1:-} in
  start) start "${2:?start needs a folder}" ;;
  stop) stop "${2:?stop needs a folder}" ;;
  *) echo "usage: $0 start DIR | stop DIR" >&2; exit 2 ;;
esac
