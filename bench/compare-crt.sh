#!/usr/bin/env bash
# The CRT overlay of the retro themes under Xvfb, each figure beside the same
# run without it (no plain tool draws a CRT screen, so the bare window is the
# base), side by side in one run:
#   crt_scroll_ratio R      a 10,000-row list scrolled one row per frame for
#                           600 repainted frames, the median overlay time over
#                           the median bare time
#   crt_idle_ratio R        the application idle under Cobalt Commander with
#                           the four effects on (scanlines, rim, haze,
#                           flicker), two panes of 1,000 files: CPU seconds
#                           over wall seconds, the median run
#   crt_idle_off_ratio R    the same window with the four effects off
#   crt_idle_xserver_ratio R      the X server's CPU seconds over wall seconds
#   crt_idle_off_xserver_ratio R  in the same runs: the server composes what
#                                 the application hands it
# Builds nothing: expects the targets quillmast-crt-scroll and quillmast in
# $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N                      runs of each side (default 5)
#   QM_BENCH_CRT_ROWS           rows of the list (default 10000)
#   QM_BENCH_CRT_FRAMES         frames scrolled (default 600)
#   QM_BENCH_CRT_IDLE_FILES     files in each pane (default 1000)
#   QM_BENCH_CRT_IDLE_SECONDS   idle time measured (default 10)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
print_machine
tool="$(bench_tool quillmast-crt-scroll)"
app="$(bench_tool quillmast)"
rows="${QM_BENCH_CRT_ROWS:-10000}"
frames="${QM_BENCH_CRT_FRAMES:-600}"
files="${QM_BENCH_CRT_IDLE_FILES:-1000}"
idle="${QM_BENCH_CRT_IDLE_SECONDS:-10}"

tmp="$(mktemp -d)"
app_pid=
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2> /dev/null || true
  bash "$repo/tests/peers/xvfb.sh" stop "$tmp/x" || true
  rm -rf -- "$tmp"
}
trap cleanup EXIT
# A display of its own, managed by a window manager as a desktop's is.
bash "$repo/tests/peers/xvfb.sh" start "$tmp/x" > /dev/null
DISPLAY="$(sed -n 's/^DISPLAY=//p' "$tmp/x/peer.env")"
xserver="$(sed -n 's/^XVFB_PID=//p' "$tmp/x/peer.env")"
export DISPLAY QT_QPA_PLATFORM=xcb

# CPU time of the process so far, in clock ticks, its threads included.
cpu_ticks() {
  awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

# The X server's CPU milliseconds a frame over the ticks it took.
server_ms_per_frame() {
  awk -v ticks="$1" -v hz="$(getconf CLK_TCK)" -v frames="$frames" \
    'BEGIN { printf "%.2f", ticks * 1000 / hz / frames }'
}

# One scroll run of the side (--overlay or --bare): its nanoseconds, then
# the X server's CPU milliseconds a frame in the same time.
scroll_run() {
  local start end ns
  start=$(cpu_ticks "$xserver")
  ns=$("$tool" "$1" "$rows" "$frames")
  end=$(cpu_ticks "$xserver")
  echo "$ns $(server_ms_per_frame $((end - start)))"
}

"$tool" --overlay "$rows" 20 > /dev/null
"$tool" --bare "$rows" 20 > /dev/null
overlay_times=()
bare_times=()
overlay_server=()
bare_server=()
for ((i = 0; i < runs; i++)); do
  read -r ns server <<< "$(scroll_run --overlay)"
  overlay_times+=("$ns")
  overlay_server+=("$server")
  read -r ns server <<< "$(scroll_run --bare)"
  bare_times+=("$ns")
  bare_server+=("$server")
done

echo "crt_scroll runs (ns): overlay ${overlay_times[*]}; bare ${bare_times[*]}" >&2
# Every pixel beneath the screen changes as a list scrolls, so the server
# takes the whole list each frame; the bare list it moves in place.
echo "crt_scroll X server (CPU ms a frame): overlay ${overlay_server[*]}; bare ${bare_server[*]}" >&2
awk -v overlay="$(median "${overlay_times[@]}")" -v bare="$(median "${bare_times[@]}")" \
  'BEGIN { printf "crt_scroll_ratio %.2f\n", overlay / bare }'

# The stored settings of a home whose panes open on $files files, under
# Cobalt Commander with the four effects on (true) or off (false).
make_home() {
  local home=$1 effects=$2 retro
  mkdir -p "$home/.config/quillmast" "$home.run"
  chmod 700 "$home.run"
  for ((n = 0; n < files; n++)); do
    : > "$home/$(printf 'file-%05d.txt' "$n")"
  done
  retro=$(tr -d '\n' << EOF | base64 -w0
{"scanlines":$effects,"scanlineIntensity":0.4,"useDOSFont":true,"dosFontName":"Perfect DOS VGA 437",
"blinkingCursor":true,"cursorBlinkRate":2,"boxDrawingBorders":true,"crtCurvature":$effects,
"curvatureIntensity":0.15,"phosphorGlow":$effects,"glowIntensity":0.3,"colorBleeding":true,
"screenFlicker":$effects,"flickerIntensity":0.03}
EOF
  )
  cat > "$home/.config/quillmast/defaults.json" << EOF
{
    "hasSeenAppTour": {"type": "boolean", "value": true},
    "showTipsOnLaunch": {"type": "boolean", "value": false},
    "selectedTheme": {"type": "string", "value": "cobalt-commander"},
    "retroEffects": {"type": "data", "value": "$retro"}
}
EOF
}

# CPU seconds over wall seconds of the application idle for $idle seconds
# once its window shows, in the home made for effects (true or false), then
# those of the X server in the same time.
idle_ratio() {
  local home="$tmp/home-$1-$2" tries=0 start_ticks end_ticks start end server_start server_end
  make_home "$home" "$1"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home.run" \
    "$app" > "$home/app.log" 2>&1 &
  app_pid=$!
  until xdotool search --onlyvisible --pid "$app_pid" > /dev/null 2>&1; do
    if ! kill -0 "$app_pid" 2> /dev/null || ((++tries > 3000)); then
      echo "compare-crt.sh: the window did not show; see $home/app.log" >&2
      exit 1
    fi
    sleep 0.01
  done
  # The listings, the first paints and the window manager's settle come first.
  sleep 2
  server_start=$(cpu_ticks "$xserver")
  start_ticks=$(cpu_ticks "$app_pid")
  start=$(date +%s%N)
  sleep "$idle"
  end_ticks=$(cpu_ticks "$app_pid")
  end=$(date +%s%N)
  server_end=$(cpu_ticks "$xserver")
  kill "$app_pid"
  wait "$app_pid" 2> /dev/null || true
  app_pid=
  awk -v ticks=$((end_ticks - start_ticks)) -v server=$((server_end - server_start)) \
    -v hz="$(getconf CLK_TCK)" -v wall=$((end - start)) \
    'BEGIN { printf "%.4f %.4f\n", ticks / hz / (wall / 1e9), server / hz / (wall / 1e9) }'
}

on_ratios=()
off_ratios=()
on_server=()
off_server=()
for ((i = 0; i < runs; i++)); do
  result=$(idle_ratio true "$i")
  read -r own server <<< "$result"
  on_ratios+=("$own")
  on_server+=("$server")
  result=$(idle_ratio false "$i")
  read -r own server <<< "$result"
  off_ratios+=("$own")
  off_server+=("$server")
done
echo "crt_idle runs: on ${on_ratios[*]} (server ${on_server[*]}); off ${off_ratios[*]} (server ${off_server[*]})" >&2
printf 'crt_idle_ratio %.3f\n' "$(median "${on_ratios[@]}")"
printf 'crt_idle_off_ratio %.3f\n' "$(median "${off_ratios[@]}")"
printf 'crt_idle_xserver_ratio %.3f\n' "$(median "${on_server[@]}")"
printf 'crt_idle_off_xserver_ratio %.3f\n' "$(median "${off_server[@]}")"
