#!/usr/bin/env bash
# A private OpenSSH server on 127.0.0.1 for the SFTP tests. It runs in a mount
# namespace of its own, where copies of passwd, shadow and group with the test
# users are bound over the system's files; nothing outside that namespace sees
# the users, and the real ~/.ssh is never read or written. Needs root.
#
#   sshd.sh start DIR   makes DIR (users' homes, keys, sshd_config, a client
#                       ssh_config with its known_hosts), starts sshd and writes
#                       DIR/peer.env with PORT= and PID= lines once it listens
#   sshd.sh stop DIR    stops the server started in DIR
#
# A start in a DIR whose server still runs (a repeated CTest fixture, a run
# that never stopped it) stops that server first, so one runs per DIR.
#
# Users: qmpass (password "S3cret pass"), qmkey (key keys/qmkey with
# passphrase "key phrase", no password login), qmsftp (key keys/qmsftp,
# only internal-sftp), qmjump (key keys/qmjump, the jump host's user),
# qmlock (password "S3cret pass", for counting failed logins in DIR/sshd.log),
# qmcopy (password "S3cret pass"; also admits the key that qmpass keeps in its
# own ~/.ssh, so the server can copy from qmpass to qmcopy by itself).
set -euo pipefail

start() {
  local dir=$1
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  # The test users reach their homes and authorized keys inside.
  chmod 755 "$dir"
  stop "$dir"
  # A folder used before starts afresh; ssh-keygen would ask before overwriting.
  rm -rf "$dir/keys" "$dir/authorized" "$dir/home" "$dir/host_key" "$dir/host_key.pub" "$dir/peer.env"
  mkdir -p "$dir/keys" "$dir/authorized" "$dir/home"
  ssh-keygen -q -t ed25519 -N '' -C host -f "$dir/host_key"
  ssh-keygen -q -t ed25519 -N 'key phrase' -C qmkey -f "$dir/keys/qmkey"
  ssh-keygen -q -t ed25519 -N '' -C qmsftp -f "$dir/keys/qmsftp"
  ssh-keygen -q -t ed25519 -N '' -C qmjump -f "$dir/keys/qmjump"
  for user in qmkey qmsftp qmjump; do
    cp "$dir/keys/$user.pub" "$dir/authorized/$user"
  done

  getent passwd > "$dir/passwd"; getent group > "$dir/group"
  # The system's password hashes stay readable by root only.
  (umask 077; getent shadow > "$dir/shadow")
  local uid=4242 user
  for user in qmpass qmkey qmsftp qmjump qmlock qmcopy; do
    mkdir -p "$dir/home/$user"
    chown "$uid:$uid" "$dir/home/$user"
    echo "$user:x:$uid:$uid::$dir/home/$user:/bin/sh" >> "$dir/passwd"
    echo "$user:x:$uid:" >> "$dir/group"
    echo "$user:$(openssl passwd -6 'S3cret pass'):19000:0:99999:7:::" >> "$dir/shadow"
    uid=$((uid + 1))
  done

  mkdir -p "$dir/home/qmpass/.ssh"
  ssh-keygen -q -t ed25519 -N '' -C qmpass -f "$dir/home/qmpass/.ssh/id_ed25519"
  cp "$dir/home/qmpass/.ssh/id_ed25519.pub" "$dir/authorized/qmcopy"
  chown -R 4242:4242 "$dir/home/qmpass/.ssh"
  chmod 700 "$dir/home/qmpass/.ssh"

  local port attempt
  for attempt in 1 2 3 4 5; do
    port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    cat > "$dir/sshd_config" <<CONF
ListenAddress 127.0.0.1:$port
HostKey $dir/host_key
PidFile none
AuthorizedKeysFile $dir/authorized/%u
StrictModes no
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PermitRootLogin no
AllowUsers qmpass qmkey qmsftp qmjump qmlock qmcopy
Subsystem sftp internal-sftp
# The suite's tests log in side by side; the default (10 pending logins,
# then a random 30% turned away) resets some of them before the key exchange.
MaxStartups 200
MaxSessions 100
# The suite logs in thousands of times; the default post-quantum key
# exchange costs the client about 0.2 CPU-s a login, this one (in
# libcrypto) a few milliseconds.
KexAlgorithms ecdh-sha2-nistp256
Match User qmkey,qmsftp,qmjump
  PasswordAuthentication no
Match User qmsftp
  ForceCommand internal-sftp
CONF
    # -r: each login forks the listening sshd instead of executing a new one,
    # which halves the server's CPU per login; the suite's logins are many.
    unshare --mount --propagation private bash -c '
      dir=$1
      for f in passwd shadow group; do mount --bind "$dir/$f" "/etc/$f"; done
      mount -t tmpfs tmpfs /run && mkdir -p /run/sshd
      exec /usr/sbin/sshd -D -r -e -f "$dir/sshd_config"' _ "$dir" >"$dir/sshd.log" 2>&1 &
    local pid=$! tries=0
    until grep -q 'Server listening' "$dir/sshd.log" 2>/dev/null; do
      if ! kill -0 "$pid" 2>/dev/null || ((++tries > 500)); then
        kill "$pid" 2>/dev/null || true
        pid=
        break
      fi
      sleep 0.01
    done
    if [[ -n $pid ]]; then
      write_client_config "$dir" "$port"
      printf 'PORT=%s\nPID=%s\n' "$port" "$pid" > "$dir/peer.env"
      cat "$dir/peer.env"
      return 0
    fi
  done
  echo "sshd: the server did not come up; its log ($dir/sshd.log):" >&2
  cat "$dir/sshd.log" >&2 || true
  return 1
}

write_client_config() {
  local dir=$1 port=$2
  local key
  key=$(cut -d' ' -f1-2 "$dir/host_key.pub")
  # Under both names: ssh refuses a jump host that names the target itself.
  printf '[127.0.0.1]:%s %s\n[localhost]:%s %s\n' "$port" "$key" "$port" "$key" > "$dir/known_hosts"
  cat > "$dir/ssh_config" <<CONF
Host jumphost
  HostName 127.0.0.1
  Port $port
  User qmjump
  IdentityFile $dir/keys/qmjump
Host *
  UserKnownHostsFile $dir/known_hosts
  GlobalKnownHostsFile /dev/null
  IdentityAgent none
  IdentitiesOnly yes
CONF
}

# Whether PID is still the server started in DIR; a zombie, or a program
# that got the number since, is not.
serves() {
  local pid=$1 dir=$2
  tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -qF "$dir/sshd_config"
}

# Stops the server DIR/peer.env names and waits until it is gone.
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
