# Shared by the compare scripts: where the build is, how often to run, how
# one run is timed, and the machine the figures come from. Source it after
# `set -euo pipefail`.
#   BUILD_DIR   the build folder (default <repo>/build)
#   RUNS=N      runs of each side (default 5)

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
runs="${RUNS:-5}"

# The path of a bench tool, or a message naming the target to build.
bench_tool() {
  local tool="$build/bin/$1"
  if [[ ! -x "$tool" ]]; then
    echo "$(basename "$0"): $tool is missing; build the target $1" >&2
    exit 1
  fi
  echo "$tool"
}

# Nanoseconds one whole run of the command takes, its output discarded.
elapsed() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null
  end=$(date +%s%N)
  echo $((end - start))
}

median() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# "machine <CPU model>, <N> cores, <M> usable": figures differ between kinds
# of machine, and a run under taskset has fewer cores than the machine, so
# each script's output names both.
print_machine() {
  local model
  model=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo 2> /dev/null || true)
  echo "machine ${model:-unknown CPU}, $(nproc --all) cores, $(nproc) usable"
}
