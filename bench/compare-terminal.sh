#!/usr/bin/env bash
# Times the terminal's throughput: the same `cat` of a generated 50 MB text
# file writes into a pty, once under our emulator (PtyProcess into
# TerminalEmulator at 120 x 40, timed inside quillmast-terminal-throughput
# from the start to the child's end with all output parsed), once under a
# detached tmux on a private socket at 120 x 40 with only
# `set -g history-limit 10000` as its config, ended by a file its command
# leaves. Both
# keep a screen and scrollback and draw nothing. Prints one line:
# "terminal_throughput_ratio R", our median time over tmux's. Builds
# nothing: expects quillmast-terminal-throughput in $BUILD_DIR/bin.
#   RUNS=N          runs of each side (default 5)
#   QM_BENCH_FILE   the text file (default /tmp/qm-bench-terminal-50m.txt)
#   QM_BENCH_FILE_BYTES  its size (default 50 MB)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
print_machine
file="${QM_BENCH_FILE:-/tmp/qm-bench-terminal-50m.txt}"
tool="$(bench_tool quillmast-terminal-throughput)"
"$tool" --create "$file" "${QM_BENCH_FILE_BYTES:-$((50 * 1000 * 1000))}"
cat -- "$file" > /dev/null

work="$(mktemp -d)"
trap 'tmux -L "qm-bench-$$" kill-server 2>/dev/null || true; rm -rf -- "$work"' EXIT
printf 'set -g history-limit 10000\n' > "$work/tmux.conf"

# The session's command marks its end with a file: a `wait-for -S` sent
# before the waiter is listening is lost, and a small file is cat'ed sooner.
tmux_run() {
  rm -f -- "$work/done"
  tmux -L "qm-bench-$$" -f "$work/tmux.conf" new-session -d -x 120 -y 40 \
    "cat -- '$file'; touch '$work/done'"
  until [[ -e $work/done ]]; do sleep 0.001; done
  tmux -L "qm-bench-$$" kill-server 2>/dev/null || true
}

ours_times=()
tmux_times=()
for ((i = 0; i < runs; i++)); do
  ours_times+=("$("$tool" "$file")")
  tmux_times+=("$(elapsed tmux_run)")
done

awk -v ours="$(median "${ours_times[@]}")" -v theirs="$(median "${tmux_times[@]}")" \
  'BEGIN { printf "terminal_throughput_ratio %.2f\n", ours / theirs }'
