#!/usr/bin/env bash
# Installs the desktop entry through which the desktop starts Quillmast for
# quillmast: links and folders, running the given binary. Writes only
# $XDG_DATA_HOME/applications/quillmast.desktop, and only when it changed.
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 /absolute/path/to/quillmast" >&2
  exit 2
fi
binary="$1"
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
cat >"$staged" <<ENTRY
[Desktop Entry]
Type=Application
Name=Quillmast
GenericName=File Manager
Comment=Keyboard-driven dual-pane file manager
Exec="$quoted" %U
Icon=system-file-manager
Terminal=false
Categories=System;FileTools;FileManager;
MimeType=x-scheme-handler/quillmast;inode/directory;
StartupNotify=true
ENTRY
chmod 644 "$staged"

if cmp -s "$staged" "$entry"; then
  exit 0
fi
mv -f "$staged" "$entry"
echo "install-desktop-entry: installed $entry"
