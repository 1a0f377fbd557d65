#!/usr/bin/env bash
# A private Samba on 127.0.0.1 for the mounted-share tests: two shares,
# "share" and "outside" (for a mount made outside the application),
# writable by one user, on a free port, with every folder Samba
# keeps (passdb, locks, state, caches, pid, log) inside DIR. No NetBIOS, no
# broadcasts, only the loopback interface. Needs root (smbd changes to the
# user it serves).
#
#   smbd.sh start DIR   makes DIR/share and DIR/smb.conf, starts smbd and
#                       writes DIR/peer.env with PORT=, PID=, SHARE_DIR=
#                       and USER= once it answers
#   smbd.sh stop DIR    stops the server started in DIR and its helpers
#
# The user is the one running the script, with password "S3cret pass".
set -euo pipefail

python=python3
[[ -x /usr/bin/python3 ]] && python=/usr/bin/python3
password='S3cret pass'

start() {
  local dir=$1
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  stop "$dir"
  rm -rf "$dir/share" "$dir/outside" "$dir/private" "$dir/lock" "$dir/state" "$dir/cache" "$dir/pid" "$dir/ncalrpc" \
    "$dir/peer.env" "$dir"/log.*
  mkdir -p "$dir/share" "$dir/outside" "$dir/private" "$dir/lock" "$dir/state" "$dir/cache" "$dir/pid" "$dir/ncalrpc"
  chmod 700 "$dir/private"
  local user port attempt
  user=$(id -un)
  for attempt in 1 2 3 4 5; do
    port=$("$python" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    cat > "$dir/smb.conf" <<CONF
[global]
  smb ports = $port
  interfaces = lo
  bind interfaces only = yes
  disable netbios = yes
  server min protocol = SMB2
  passdb backend = tdbsam:$dir/private/passdb.tdb
  private dir = $dir/private
  lock directory = $dir/lock
  state directory = $dir/state
  cache directory = $dir/cache
  pid directory = $dir/pid
  ncalrpc dir = $dir/ncalrpc
  log file = $dir/log.smbd
  map to guest = never
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
[share]
  path = $dir/share
  read only = no
  guest ok = no
[outside]
  path = $dir/outside
  read only = no
  guest ok = no
CONF
    printf '%s\n%s\n' "$password" "$password" | smbpasswd -c "$dir/smb.conf" -s -a "$user" >/dev/null
    # smbd signals its whole process group when it stops: a group of its own.
    setsid smbd --foreground --no-process-group -s "$dir/smb.conf" >"$dir/server.log" 2>&1 &
    local pid=$! tries=0
    until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
      if ! kill -0 "$pid" 2>/dev/null || ((++tries > 500)); then
        kill -- -"$pid" 2>/dev/null || true
        pid=
        break
      fi
      sleep 0.01
    done
    if [[ -n $pid ]]; then
      printf 'PORT=%s\nPID=%s\nSHARE_DIR=%s\nUSER=%s\n' "$port" "$pid" "$dir/share" "$user" > "$dir/peer.env"
      cat "$dir/peer.env"
      return 0
    fi
  done
  echo "smbd: the server did not come up; its logs ($dir/server.log, $dir/log.smbd):" >&2
  cat "$dir/server.log" "$dir/log.smbd" >&2 2>/dev/null || true
  return 1
}

# Whether PID is still the server started in DIR.
serves() {
  local pid=$1 dir=$2
  # Read whole first: grep -q leaving a pipe early fails it under pipefail.
  local line
  line=$(tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null) || true
  [[ $line == *"$dir/smb.conf"* ]]
}

stop() {
  local dir pid tries=0
  dir=$(cd "$1" 2>/dev/null && pwd || printf %s "$1")
  pid=$(sed -n 's/^PID=//p' "$dir/peer.env" 2>/dev/null || true)
  if [[ -n $pid ]] && serves "$pid" "$dir"; then
    # The whole group: smbd leaves helpers such as smbd-notifyd behind otherwise.
    kill -- -"$pid" 2>/dev/null || true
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
