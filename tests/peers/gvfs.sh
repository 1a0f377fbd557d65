#!/usr/bin/env bash
# A private GVfs for the tests that mount shares as the application does:
# a D-Bus session bus of its own, gvfsd on it and gvfsd-fuse showing its
# mounts in a folder, all inside DIR (the bus socket, XDG_RUNTIME_DIR and a
# HOME), so nothing reaches the desktop's own session. Needs /dev/fuse.
#
#   gvfs.sh start DIR   starts them and writes DIR/peer.env with
#                       DBUS_SESSION_BUS_ADDRESS=, XDG_RUNTIME_DIR=,
#                       MOUNT_DIR= and the three PIDs once gvfsd owns its
#                       bus name and the FUSE folder is mounted
#   gvfs.sh stop DIR    unmounts and stops what was started in DIR, the
#                       services the bus started included
set -euo pipefail

start() {
  local dir=$1
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  stop "$dir"
  rm -rf "$dir/run" "$dir/home" "$dir/peer.env" "$dir"/*.log
  mkdir -p "$dir/home"
  mkdir -m 700 "$dir/run"
  mkdir "$dir/run/gvfs"
  local bus="unix:path=$dir/bus"
  rm -f "$dir/bus"
  export DBUS_SESSION_BUS_ADDRESS=$bus XDG_RUNTIME_DIR=$dir/run HOME=$dir/home
  # Each in a group of its own, so that stop ends the services the bus
  # activates (volume monitors, gvfsd's backends) with it.
  setsid dbus-daemon --session --nofork --address="$bus" >"$dir/dbus.log" 2>&1 &
  local dbus=$! tries=0
  until [[ -S $dir/bus ]]; do
    kill -0 "$dbus" 2>/dev/null && ((++tries <= 500)) || { fail "$dir" "the bus did not start"; return 1; }
    sleep 0.01
  done
  setsid /usr/libexec/gvfsd --no-fuse >"$dir/gvfsd.log" 2>&1 &
  local gvfsd=$!
  tries=0
  until dbus-send --bus="$bus" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.gtk.vfs.Daemon 2>/dev/null | grep -q 'boolean true'; do
    kill -0 "$gvfsd" 2>/dev/null && ((++tries <= 500)) || { fail "$dir" "gvfsd did not start"; return 1; }
    sleep 0.01
  done
  setsid /usr/libexec/gvfsd-fuse "$dir/run/gvfs" -f >"$dir/fuse.log" 2>&1 &
  local fuse=$!
  tries=0
  until grep -qF " $dir/run/gvfs " /proc/self/mountinfo; do
    kill -0 "$fuse" 2>/dev/null && ((++tries <= 500)) || { fail "$dir" "gvfsd-fuse did not mount"; return 1; }
    sleep 0.01
  done
  printf 'DBUS_SESSION_BUS_ADDRESS=%s\nXDG_RUNTIME_DIR=%s\nMOUNT_DIR=%s\nDBUS_PID=%s\nGVFSD_PID=%s\nFUSE_PID=%s\n' \
    "$bus" "$dir/run" "$dir/run/gvfs" "$dbus" "$gvfsd" "$fuse" > "$dir/peer.env"
  cat "$dir/peer.env"
}

fail() {
  local dir=$1
  echo "gvfs: $2; the logs:" >&2
  cat "$dir"/*.log >&2 2>/dev/null || true
  stop "$dir"
}

# Whether PID still runs with DIR on its command line or in its environment.
ours() {
  local pid=$1 dir=$2
  [[ -n $pid ]] || return 1
  # Read whole first: grep -q leaving a pipe early fails it under pipefail.
  local text
  text=$({ tr '\0' '\n' < "/proc/$pid/cmdline"; tr '\0' '\n' < "/proc/$pid/environ"; } 2>/dev/null) || true
  [[ $text == *"$dir/"* ]]
}

stop() {
  local dir name pid tries
  dir=$(cd "$1" 2>/dev/null && pwd || printf %s "$1")
  # Started by hand or half-way: the PIDs come from the processes themselves.
  for name in FUSE_PID GVFSD_PID DBUS_PID; do
    pid=$(sed -n "s/^$name=//p" "$dir/peer.env" 2>/dev/null || true)
    if ours "$pid" "$dir"; then
      kill -- -"$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true
      tries=0
      while ours "$pid" "$dir" && ((++tries <= 500)); do
        sleep 0.01
      done
    fi
  done
  if grep -qF " $dir/run/gvfs " /proc/self/mountinfo 2>/dev/null; then
    fusermount3 -u -z "$dir/run/gvfs" 2>/dev/null || umount -l "$dir/run/gvfs" 2>/dev/null || true
  fi
  rm -f "$dir/peer.env"
}

case ${1:-} in
  start) start "${2:?start needs a folder}" ;;
  stop) stop "${2:?stop needs a folder}" ;;
  *) echo "usage: $0 start DIR | stop DIR" >&2; exit 2 ;;
esac
