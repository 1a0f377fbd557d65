#!/usr/bin/env bash
# Installs the desktop entry through which the desktop starts Quillmast for
# quillmast: links and folders, running the given binary: the package's
# entry (dist/quillmast.desktop) with its Exec key naming that binary, and
# the icon it names. Writes only $XDG_DATA_HOME/applications/quillmast.desktop
# and $XDG_DATA_HOME/icons/hicolor/scalable/apps/quillmast.svg, each only
# when it changed.
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 /absolute/path/to/quillmast" >&2
  exit 2
fi
binary="$1"
dist="$(cd "$(dirname "${BASH_SOURCE[0]}")/../dist" && pwd)"
if [[ "$binary" != /* || "$binary" == *$'\n'* || "$binary" == *$'\r'* ]]; then
  echo "install-desktop-entry: not an absolute path on one line: $binary" >&2
  exit 2
fi

data_home="${XDG_DATA_HOME:-}"
[[ "$data_home" == /* ]] || data_home="$HOME/.local/share"
folder="$data_home/applications"
entry="$folder/quillmast.desktop"

# The Exec key quotes the program in double quotes, escaping " ` $ and \ with
# a backslash; the file's string escaping then doubles every backslash, and
# a field-code-like % is written %%.
quoted="${binary//\\/\\\\}"
quoted="${quoted//\"/\\\"}"
quoted="${quoted//\`/\\\`}"
quoted="${quoted//\$/\\\$}"
quoted="${quoted//\\/\\\\}"
quoted="${quoted//%/%%}"

mkdir -p "$folder"
staged="$(mktemp "$folder/.quillmast.desktop.XXXXXX")"
trap 'rm -f "$staged"' EXIT
while IFS= read -r line; do
  if [[ "$line" == Exec=* ]]; then
    printf 'Exec="%s" %%U\n' "$quoted"
  else
    printf '%s\n' "$line"
  fi
done <"$dist/quillmast.desktop" >"$staged"
chmod 644 "$staged"

icons="$data_home/icons/hicolor/scalable/apps"
if ! cmp -s "$dist/quillmast.svg" "$icons/quillmast.svg"; then
  mkdir -p "$icons"
  install -m 644 "$dist/quillmast.svg" "$icons/.quillmast.svg.new"
  mv -f "$icons/.quillmast.svg.new" "$icons/quillmast.svg"
fi

if cmp -s "$staged" "$entry"; then
  exit 0
fi
mv -f "$staged" "$entry"
echo "install-desktop-entry: installed $entry"
