#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Arguments go to ctest:
#   ./test.sh -R Keychain      ./test.sh -L TessalCore
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)" "$@"
