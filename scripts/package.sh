#!/usr/bin/env bash
# Makes the Debian package from a build tree (build/ by default) without
# compiling anything again but what is out of date, and prints its path:
# <build>/package/quillmast_<version>_<arch>.deb.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"

cmake --build "$build" --target quillmast quillmast-helper qm-askpass qm-tool-guard \
  quillmast_dist quillmast_helper_units
rm -rf "$build/package"
# The staging tree's folders are 0755 by the install rules; files keep their
# own modes, so the umask must not take group or world read.
umask 022
cpack --config "$build/CPackConfig.cmake" -B "$build/package" >"$build/package.log" 2>&1 || {
  cat "$build/package.log" >&2
  exit 1
}
shopt -s nullglob
debs=("$build"/package/quillmast_*.deb)
if ((${#debs[@]} != 1)); then
  echo "package: no single package in $build/package" >&2
  exit 1
fi
echo "${debs[0]}"
