#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Arguments go to ctest:
#   ./test.sh -R Keychain      ./test.sh -L TessalCore      ./test.sh -j 4
# Most entries wait on servers and child processes, so twice as many run as
# there are cores unless a -j is given.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
jobs=(-j "$((2 * $(nproc)))")
for arg in "$@"; do
  [[ $arg == -j* || $arg == --parallel* ]] && jobs=()
done
exec ctest --test-dir "$root/build" --output-on-failure "${jobs[@]}" "$@"
