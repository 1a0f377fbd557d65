#!/usr/bin/env bash
# Runs the whole suite three times in a row (ROUNDS) through ./test.sh, as
# CI does, each round with the cases of every program shuffled by a seed of
# its own, printed before the round so a red one can be run again:
#   GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=<seed> ./test.sh
# Stops at the first red round. Arguments go to ctest, as for ./test.sh.
#   scripts/soak.sh [ctest arguments...]
#   ROUNDS=N   rounds (default 3)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${ROUNDS:-3}"
export CI=1 GTEST_SHUFFLE=1
echo "folder $root"
for ((round = 1; round <= rounds; round++)); do
  # GoogleTest takes seeds from 1 to 99999.
  export GTEST_RANDOM_SEED=$((RANDOM * 3 % 99999 + 1))
  echo "round $round of $rounds: GTEST_RANDOM_SEED=$GTEST_RANDOM_SEED"
  start=$(date +%s)
  if ! "$root/test.sh" "$@"; then
    echo "round $round red (GTEST_RANDOM_SEED=$GTEST_RANDOM_SEED)" >&2
    exit 1
  fi
  echo "round $round green in $(($(date +%s) - start)) s"
done
echo "all $rounds rounds green"
