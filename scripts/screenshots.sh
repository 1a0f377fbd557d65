#!/usr/bin/env bash
# Makes the README's screenshots: the program (build/bin/quillmast unless
# given) under a private Xvfb with openbox (tests/peers/xvfb.sh), on a demo
# tree with a temporary home, each window grabbed with `import -window` and
# scaled into docs/screenshots/.
#   scripts/screenshots.sh [PROGRAM]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$(realpath "${1:-$root/build/bin/quillmast}")"
out="$root/docs/screenshots"
work="$(mktemp -d /tmp/qm-screenshots.XXXXXX)"
trap 'bash "$root/tests/peers/xvfb.sh" stop "$work/xvfb" >/dev/null 2>&1 || true; rm -rf -- "$work"' EXIT

# A demo home: a small project on the left, the home with its folders on the right.
home="$work/home"
demo="$home"
mkdir -p "$demo/Projects/quill-notes/src" "$demo/Projects/quill-notes/docs" "$demo/Pictures/Holiday 2026"
printf '# Quill notes\n\nA small demo project.\n' >"$demo/Projects/quill-notes/README.md"
printf 'int main() { return 0; }\n' >"$demo/Projects/quill-notes/src/main.cpp"
printf 'Notes on the road ahead.\n' >"$demo/Projects/quill-notes/docs/roadmap.txt"
head -c 48000 /dev/zero >"$demo/Projects/quill-notes/archive.tar.gz"
for name in budget.ods letter.odt talk.pdf todo.txt; do
  printf 'demo\n' >"$demo/Projects/$name"
done
for n in 1 2 3 4 5 6; do
  convert -size 320x200 "plasma:fractal" "$demo/Pictures/Holiday 2026/beach-$n.jpg" 2>/dev/null \
    || printf 'demo\n' >"$demo/Pictures/Holiday 2026/beach-$n.jpg"
done

mkdir -p "$home/.config/quillmast" "$work/run"
chmod 700 "$work/run"
printf '%s\n' '{"hasSeenAppTour": {"type": "boolean", "value": true},' \
  ' "showTipsOnLaunch": {"type": "boolean", "value": false}}' >"$home/.config/quillmast/defaults.json"

bash "$root/tests/peers/xvfb.sh" start "$work/xvfb" >/dev/null
DISPLAY=$(sed -n 's/^DISPLAY=//p' "$work/xvfb/peer.env")
export DISPLAY

env -i DISPLAY="$DISPLAY" HOME="$home" XDG_RUNTIME_DIR="$work/run" PATH=/usr/bin:/bin LANG=C.UTF-8 \
  "$program" "$demo/Projects" >"$work/program.log" 2>&1 &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" | head -n1)
xdotool windowsize --sync "$window" 1100 680
xdotool windowactivate --sync "$window"

# Waits until the window's picture stops changing, then grabs it as NAME.
shoot() {
  local name=$1 target=$2 previous="" current
  for _ in $(seq 1 50); do
    import -window "$target" "$work/shot.png"
    current=$(md5sum <"$work/shot.png")
    [[ $current == "$previous" ]] && break
    previous=$current
    sleep 0.2
  done
  convert "$work/shot.png" -resize 800x -strip -colors 128 "PNG8:$out/$name.png"
  echo "$out/$name.png"
}

mkdir -p "$out"
shoot main-window "$window"
xdotool key --clearmodifiers ctrl+comma
settings=$(timeout 30 xdotool search --sync --onlyvisible --name '^Settings' | head -n1)
shoot settings "$settings"
xdotool key --clearmodifiers Escape
xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+q
wait "$pid" || true
