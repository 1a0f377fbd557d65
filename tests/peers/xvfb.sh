#!/usr/bin/env bash
# A private X server for the tests that need a real one (focus, keys held
# down with and without auto-repeat, the window manager's activation): Xvfb
# on a display it picks itself (-displayfd), so parallel builds never meet on
# one number, with openbox managing its windows. openbox reads its settings
# from the folder, never from the real home.
#
#   xvfb.sh start DIR   starts both and writes DIR/peer.env with DISPLAY=,
#                       XVFB_PID= and OPENBOX_PID= lines once openbox manages
#                       the screen
#   xvfb.sh stop DIR    stops what DIR/peer.env names
set -euo pipefail

start() {
  local dir=$1
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  rm -f "$dir/peer.env" "$dir/displayfd"
  mkdir -p "$dir/home" "$dir/run"
  chmod 700 "$dir/run"

  command -v Xvfb >/dev/null || { echo "xvfb: Xvfb is not installed" >&2; return 1; }
  command -v openbox >/dev/null || { echo "xvfb: openbox is not installed" >&2; return 1; }

  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$dir/displayfd" >"$dir/xvfb.log" 2>&1 &
  local xvfb=$! tries=0
  until [[ -s $dir/displayfd ]] && grep -q $'\n' "$dir/displayfd"; do
    if ! kill -0 "$xvfb" 2>/dev/null || ((++tries > 1000)); then
      kill "$xvfb" 2>/dev/null || true
      echo "xvfb: Xvfb did not come up; see $dir/xvfb.log" >&2
      return 1
    fi
    sleep 0.01
  done
  local display=":$(head -n1 "$dir/displayfd")"

  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_CACHE_HOME="$dir/home/.cache" \
    XDG_DATA_HOME="$dir/home/.local/share" XDG_RUNTIME_DIR="$dir/run" DISPLAY="$display" \
    openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  local openbox=$!
  # openbox manages the screen once it names itself on the root window.
  tries=0
  until DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    if ! kill -0 "$openbox" 2>/dev/null || ((++tries > 1000)); then
      kill "$openbox" "$xvfb" 2>/dev/null || true
      echo "xvfb: openbox did not come up; see $dir/openbox.log" >&2
      return 1
    fi
    sleep 0.01
  done
  printf 'DISPLAY=%s\nXVFB_PID=%s\nOPENBOX_PID=%s\n' "$display" "$xvfb" "$openbox" > "$dir/peer.env"
  cat "$dir/peer.env"
}

stop() {
  local dir=$1 pid
  for key in OPENBOX_PID XVFB_PID; do
    pid=$(sed -n "s/^$key=//p" "$dir/peer.env" 2>/dev/null || true)
    [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
  done
  rm -f "$dir/peer.env"
}

case ${1:-} in
  start) start "${2:?start needs a folder}" ;;
  stop) stop "${2:?stop needs a folder}" ;;
  *) echo "usage: $0 start DIR | stop DIR" >&2; exit 2 ;;
esac
