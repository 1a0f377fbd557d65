#!/usr/bin/env bash
# Configures (once) and builds everything into build/ at the repository root.
# QM_UNITY_BUILD=OFF ./test.sh compiles one unit per file again (configures anew).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
if [[ ! -f "$build/build.ninja" || -n ${QM_UNITY_BUILD:-} ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_UNITY_BUILD="${QM_UNITY_BUILD:-ON}"
fi
cmake --build "$build"
