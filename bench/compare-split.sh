#!/usr/bin/env bash
# Sets Split File and Combine Files (quillmast-file-tools split / combine)
# beside the plain tools that make and check the same parts and manifest,
# runs taken in turn with a warm cache, and prints the median time of ours
# over the median time of theirs:
#   split_ratio R        against `split -b 100M -a 3 --numeric-suffixes=1`
#                        then `sha256sum f.0* f > f.sha256`
#   combine_ratio R      against `sha256sum -c` of the part lines, `cat` of
#                        the parts and `sha256sum` of the result
#   split_raw_ratio R    against `split -b` alone (no digests)
#   combine_raw_ratio R  against `cat` alone
# of a 2 GiB file cut into "100 MB" parts. Builds nothing: expects the
# target quillmast-file-tools in $BUILD_DIR/bin (default <repo>/build).
#   RUNS=N              runs of each side (default 5)
#   QM_BENCH_DIR        where the file and its parts go (default /tmp/qm-bench-split)
#   QM_BENCH_FILE_BYTES size of the file (default 2 GiB)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/timing.sh"
folder="${QM_BENCH_DIR:-/tmp/qm-bench-split}"
tool="$(bench_tool quillmast-file-tools)"
bytes="${QM_BENCH_FILE_BYTES:-$((2 * 1024 * 1024 * 1024))}"
part=$((100 * 1048576))
mkdir -p "$folder"
cd "$folder"
if [[ ! -f f || $(stat -c %s f) -ne $bytes ]]; then
  head -c "$bytes" /dev/urandom > f
fi

clean() {
  rm -f f.[0-9]* f.sha256 joined
  sync
}
theirs_split() {
  split -b 100M -a 3 --numeric-suffixes=1 f f.
  sha256sum f.0* f > f.sha256
}
theirs_combine() {
  grep -v '  f$' f.sha256 | sha256sum --quiet -c -
  cat f.0* > joined
  sha256sum joined > /dev/null
}

split_ours=() split_theirs=() split_raw=() combine_ours=() combine_theirs=() combine_raw=()
for ((i = 0; i < runs; i++)); do
  clean; split_ours+=("$("$tool" split "$folder/f" "$part")")
  rm -f joined; sync; combine_ours+=("$("$tool" combine "$folder" f "$folder/joined")")
  clean; split_theirs+=("$(elapsed theirs_split)")
  rm -f joined; sync; combine_theirs+=("$(elapsed theirs_combine)")
  rm -f joined; sync; combine_raw+=("$(elapsed sh -c 'cat f.0* > joined')")
  clean; split_raw+=("$(elapsed split -b 100M -a 3 --numeric-suffixes=1 f f.)")
done
clean
awk -v a="$(median "${split_ours[@]}")" -v b="$(median "${split_theirs[@]}")" 'BEGIN { printf "split_ratio %.2f\n", a / b }'
awk -v a="$(median "${combine_ours[@]}")" -v b="$(median "${combine_theirs[@]}")" 'BEGIN { printf "combine_ratio %.2f\n", a / b }'
awk -v a="$(median "${split_ours[@]}")" -v b="$(median "${split_raw[@]}")" 'BEGIN { printf "split_raw_ratio %.2f\n", a / b }'
awk -v a="$(median "${combine_ours[@]}")" -v b="$(median "${combine_raw[@]}")" 'BEGIN { printf "combine_raw_ratio %.2f\n", a / b }'
