#!/usr/bin/env bash
# Times what CI does on a two-core machine: clones HEAD into a fresh folder
# below /tmp, installs the dependencies, builds it cold and runs the whole
# suite, both on cores 0 and 1 with ccache off, and prints
#   build_seconds S  suite_seconds S  total_seconds S   wall time
#   build_cpu_seconds S  suite_cpu_seconds S           user + system
#   package_seconds S  package_cpu_seconds S  and each package step's
#                                                       (scripts/check-package.sh)
# then the ten slowest CTest entries and compile units, and the cases that
# the GoogleTest programs list but the suite did not run exactly once (none
# when nothing was lost).
#   scripts/measure-ci.sh [-R REGEX]   only the entries matching REGEX run
#                                      (the check of the cases is skipped)
#   scripts/measure-ci.sh --warm       ccache on, in a cache of its own: one
#       build fills the cache, a fresh clone of the same commit in the same
#       folder builds again, and ccache_hit_percent (compiler calls answered
#       from the cache) and pch_unusable_calls are printed
#   QM_MEASURE_DIR   where the clone goes (default a new folder below /tmp)
#   QM_MEASURE_CPUS  the cores (default 0,1)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cpus="${QM_MEASURE_CPUS:-0,1}"
mode=cold
filter=()
while (($#)); do
  case "$1" in
    --warm) mode=warm ;;
    -R) filter=(-R "$2"); shift ;;
    *) echo "usage: $0 [--warm] [-R REGEX]" >&2; exit 2 ;;
  esac
  shift
done
work="${QM_MEASURE_DIR:-$(mktemp -d /tmp/qm-measure-XXXXXX)}"
# The test servers' accounts (sshd, FTP) read their keys and homes in the
# clone: mktemp's 0700 would lock them out of it.
chmod 0755 "$work"
# Everything from here on, the children too, runs on the chosen cores.
taskset -cp "$cpus" $$ > /dev/null
clone="$work/quillmast"
commit=$(git -C "$repo" rev-parse HEAD)
echo "commit $commit"
echo "folder $clone"
echo "machine $(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo), cores $cpus of $(nproc --all)"

fresh_clone() {
  rm -rf -- "$clone"
  git clone --quiet --no-local "$repo" "$clone"
  git -C "$clone" checkout --quiet --detach "$commit"
}

# Runs a command and appends "<wall> <user+system>" of it and its children
# to the file named first.
timed() {
  local into=$1 TIMEFORMAT='%R %U %S'
  shift
  { time "$@" 2>&4; } 4>&2 2>> "$into"
}

configure() {
  cmake -S "$clone" -B "$clone/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > "$work/configure.log"
}

build() {
  : > "$work/build.times"
  timed "$work/build.times" configure "$@"
  timed "$work/build.times" cmake --build "$clone/build" > "$work/build.log"
  awk '{ wall += $1; cpu += $2 + $3 } END { printf "build_seconds %.0f\nbuild_cpu_seconds %.0f\n", wall, cpu }' \
    "$work/build.times"
}

slowest_units() {
  echo "slowest units (seconds):"
  # .ninja_log: start and end in milliseconds, then the output.
  awk -F'\t' 'NR > 1 && $4 ~ /\.o$/ { printf "%8.1f %s\n", ($2 - $1) / 1000, $4 }' "$clone/build/.ninja_log" |
    sort -rn | sed -n 1,10p
}

"$repo/scripts/install-deps.sh" > "$work/install-deps.log"

if [[ $mode == warm ]]; then
  export CCACHE_DIR="$work/ccache"
  fresh_clone
  configure
  cmake --build "$clone/build" > "$work/build.log"
  fresh_clone
  ccache -z > /dev/null
  build
  ccache -s -v > "$work/ccache.txt"
  awk -F: '
    /^Cacheable calls/ { split($2, c, "/"); total = c[2] + 0 }
    /^  Hits/ && !hits { split($2, h, "/"); hits = h[1] + 0 }
    /Could not use precompiled header/ { split($2, p, "/"); pch = p[1] + 0 }
    END {
      printf "ccache_hit_percent %.1f\n", total ? 100 * hits / total : 0
      printf "pch_unusable_calls %d\n", pch
    }' "$work/ccache.txt"
  exit 0
fi

export CCACHE_DISABLE=1 CI=1
fresh_clone
xml="$work/xml"
build -DQM_TEST_XML_DIR="$xml"
slowest_units

mkdir -p "$xml"
: > "$work/suite.times"
status=0
timed "$work/suite.times" ctest --test-dir "$clone/build" --output-on-failure -j "$((2 * $(nproc)))" "${filter[@]}" \
  > "$work/suite.log" 2>&1 || status=$?
awk '{ printf "suite_seconds %.0f\nsuite_cpu_seconds %.0f\n", $1, $2 + $3 }' "$work/suite.times"
awk '{ wall += $1 } END { printf "total_seconds %.0f\n", wall }' "$work/build.times" "$work/suite.times"
# What .ci/run does after the suite: the package made, checked and, as root,
# installed and purged.
: > "$work/package.times"
timed "$work/package.times" "$clone/scripts/check-package.sh" "$clone/build" > "$work/package.log" 2>&1 || status=$?
awk '{ printf "package_seconds %.0f\npackage_cpu_seconds %.0f\n", $1, $2 + $3 }' "$work/package.times"
grep '^package_step_seconds' "$work/package.log" || true
grep -E '^[0-9]+% tests passed|tests failed' "$work/suite.log" || true
sed -n '/The following tests FAILED/,$p' "$work/suite.log"
echo "slowest entries (seconds):"
sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/p' "$work/suite.log" | sort -rn | sed -n 1,10p
ctest --test-dir "$clone/build" -N | awk '
  /fuzz-corpus\./ { fuzz++ } / bench\./ { bench++ } /layers:/ { layers++ } /peers\.|sshd-(start|stop)/ { peers++ }
  END { printf "fuzz_corpus_entries %d\nbench_entries %d\nlayer_entries %d\npeer_entries %d\n", fuzz, bench, layers, peers }'

if ((${#filter[@]} == 0)); then
  for program in TessalCoreTests QuillmastModelTests QuillmastUiTests HelperTests; do
    "$clone/build/tests/$program" --gtest_list_tests
  done > "$work/listed.txt"
  python3 "$repo/scripts/suite-cases.py" "$work/listed.txt" "$xml"
fi
exit "$status"
