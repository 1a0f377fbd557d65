#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillmast.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
"$root/scripts/install-desktop-entry.sh" "$root/build/bin/quillmast"
exec "$root/build/bin/quillmast" "$@"
