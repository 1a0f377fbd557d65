#!/usr/bin/env bash
# A private vsftpd on 127.0.0.1 for the FTP tests: plain FTP and explicit
# FTPS (AUTH TLS) on one port, with a test CA made at start. It runs in a
# mount namespace of its own, where copies of passwd, shadow and group with
# the test user are bound over the system's files; nothing outside sees the
# user. Needs root.
#
#   vsftpd.sh start DIR   makes DIR (the user's home, which the user sees as
#                         "/", the CA and server certificate, a second CA that
#                         signed nothing, vsftpd.conf), starts vsftpd and
#                         writes DIR/peer.env with PORT=, PID=, ROOT=, CA_FILE=
#                         and OTHER_CA_FILE= once it answers
#   vsftpd.sh stop DIR    stops the server started in DIR
#
# A start in a DIR whose server still runs stops that server first, so one
# runs per DIR.
#
# User: qmftp (uid 4242), password "S3cret pass".
set -euo pipefail

python=python3
[[ -x /usr/bin/python3 ]] && python=/usr/bin/python3

make_certificates() {
  local dir=$1
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Quillmast FTP test CA' \
    -keyout "$dir/ca.key" -out "$dir/ca.pem" 2>/dev/null
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Quillmast other CA' \
    -keyout "$dir/other-ca.key" -out "$dir/other-ca.pem" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj '/CN=127.0.0.1' \
    -keyout "$dir/server.key" -out "$dir/server.csr" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n' > "$dir/server.ext"
  openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
    -days 2 -extfile "$dir/server.ext" -out "$dir/server.pem" 2>/dev/null
}

start() {
  local dir=$1
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  chmod 755 "$dir"
  stop "$dir"
  rm -rf "$dir/home" "$dir/empty" "$dir/peer.env"
  mkdir -p "$dir/home/qmftp" "$dir/empty"
  chown 4242:4242 "$dir/home/qmftp"
  make_certificates "$dir"

  getent passwd > "$dir/passwd"; getent group > "$dir/group"
  (umask 077; getent shadow > "$dir/shadow")
  echo "qmftp:x:4242:4242::$dir/home/qmftp:/bin/sh" >> "$dir/passwd"
  echo "qmftp:x:4242:" >> "$dir/group"
  echo "qmftp:$(openssl passwd -6 'S3cret pass'):19000:0:99999:7:::" >> "$dir/shadow"

  local port attempt
  for attempt in 1 2 3 4 5; do
    port=$("$python" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    cat > "$dir/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
chroot_local_user=YES
allow_writeable_chroot=YES
secure_chroot_dir=$dir/empty
pasv_address=127.0.0.1
ssl_enable=YES
rsa_cert_file=$dir/server.pem
rsa_private_key_file=$dir/server.key
force_local_logins_ssl=NO
force_local_data_ssl=NO
require_ssl_reuse=NO
text_userdb_names=YES
delay_failed_login=0
xferlog_enable=NO
force_dot_files=YES
vsftpd_log_file=$dir/vsftpd.log
CONF
    unshare --mount --propagation private bash -c '
      dir=$1
      for f in passwd shadow group; do mount --bind "$dir/$f" "/etc/$f"; done
      exec /usr/sbin/vsftpd "$dir/vsftpd.conf"' _ "$dir" >"$dir/server.log" 2>&1 &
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
      printf 'PORT=%s\nPID=%s\nROOT=%s\nCA_FILE=%s\nOTHER_CA_FILE=%s\n' "$port" "$pid" \
        "$dir/home/qmftp" "$dir/ca.pem" "$dir/other-ca.pem" > "$dir/peer.env"
      cat "$dir/peer.env"
      return 0
    fi
  done
  echo "vsftpd: the server did not come up; its logs ($dir/server.log, $dir/vsftpd.log):" >&2
  cat "$dir/server.log" "$dir/vsftpd.log" >&2 2>/dev/null || true
  return 1
}

# Whether PID is still the server started in DIR; a zombie, or a program
# that got the number since, is not.
serves() {
  local pid=$1 dir=$2
  tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -qF "$dir/vsftpd.conf"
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
