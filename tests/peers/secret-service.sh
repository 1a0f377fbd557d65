#!/usr/bin/env bash
# A private Secret Service for the keychain tests: a session bus of its own and
# an unlocked gnome-keyring on it, both living in a temp folder, so the real
# keyring and the real home are never touched.
#
#   secret-service.sh start DIR   prints DBUS_SESSION_BUS_ADDRESS=, DBUS_PID= and
#                                 KEYRING_PID= lines once the service is on the bus
#   secret-service.sh keyring DIR starts the keyring again, on the bus named by
#                                 DBUS_SESSION_BUS_ADDRESS; prints KEYRING_PID=
#   secret-service.sh stop PID... stops those processes
set -euo pipefail

use_folder() {
  local dir=$1
  mkdir -p "$dir/run" "$dir/data" "$dir/config" "$dir/cache"
  chmod 700 "$dir/run"
  export HOME=$dir XDG_RUNTIME_DIR=$dir/run XDG_DATA_HOME=$dir/data \
         XDG_CONFIG_HOME=$dir/config XDG_CACHE_HOME=$dir/cache
}

start() {
  local dir=$1
  use_folder "$dir"

  # No service folders: nothing is activated on demand, so a test that stops
  # the keyring sees a bus without a Secret Service rather than a new keyring.
  cat > "$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$dir/run</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  local bus
  bus=$(dbus-daemon --config-file="$dir/bus.conf" --fork --print-address=1 --print-pid=1 2>"$dir/bus.log")
  local address=${bus%%$'\n'*}
  local bus_pid=${bus##*$'\n'}
  export DBUS_SESSION_BUS_ADDRESS=$address
  echo "DBUS_SESSION_BUS_ADDRESS=$address"
  echo "DBUS_PID=$bus_pid"
  start_keyring "$dir" || { kill "$bus_pid"; exit 1; }
}

start_keyring() {
  local dir=$1
  # --unlock reads the new login keyring's password from standard input and
  # makes that keyring the default collection.
  printf 'test' | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >>"$dir/keyring.log" 2>&1 &
  local keyring_pid=$!

  local tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
          org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
    tries=$((tries + 1))
    if ((tries > 250)) || ! kill -0 "$keyring_pid" 2>/dev/null; then
      echo "secret-service: the keyring did not come up; see $dir/keyring.log" >&2
      kill "$keyring_pid" 2>/dev/null || true
      return 1
    fi
    sleep 0.02
  done
  echo "KEYRING_PID=$keyring_pid"
}

stop() {
  local pid
  for pid in "$@"; do
    kill "$pid" 2>/dev/null || true
  done
}

case ${1:-} in
  start) start "${2:?start needs a folder}" ;;
  keyring) use_folder "${2:?keyring needs a folder}"; start_keyring "$2" ;;
  stop) shift; stop "$@" ;;
  *) echo "usage: $0 start DIR | keyring DIR | stop PID..." >&2; exit 2 ;;
esac
