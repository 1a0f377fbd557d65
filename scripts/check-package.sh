#!/usr/bin/env bash
# Makes the Debian package from a build tree (scripts/package.sh) and checks
# it: its contents against the table below, lintian, the desktop entry, the
# AppStream record and its release, the helper's units and policy, the manual
# page; then the package unpacked into a scratch root and the plain install
# below a scratch prefix: the library found, the bundled programs and the
# help page where the program looks, and the program started under Xvfb as
# an unprivileged user, quitting on Ctrl+Q with status 0.
# With CI set and as root it also installs the package onto this machine,
# starts the installed program, hands it a folder through `gio launch`, serves
# it from the helper as the installed units say, checks that
# `quillmast-helper --install` leaves the package as installed, and purges
# the package on any exit, leaving none of its files.
#   scripts/check-package.sh [BUILD]   BUILD defaults to build/
# Prints each step's seconds ("package_step_seconds NAME S") and the sum
# ("package_seconds S").
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
work="$(mktemp -d /tmp/qm-check-package.XXXXXX)"
chmod 755 "$work"
installed=0
xvfb_dir="$work/xvfb"

fail() {
  echo "check-package: $*" >&2
  exit 1
}

started=$SECONDS
step_started=$SECONDS
step() {
  echo "package_step_seconds $1 $((SECONDS - step_started))"
  step_started=$SECONDS
}

# Every path the package holds: type and mode, owner, path (links with their target).
expected_contents() {
  cat <<'TABLE'
drwxr-xr-x root/root ./lib/
drwxr-xr-x root/root ./lib/systemd/
drwxr-xr-x root/root ./lib/systemd/system/
-rw-r--r-- root/root ./lib/systemd/system/com.quillmast.helper.service
-rw-r--r-- root/root ./lib/systemd/system/com.quillmast.helper.socket
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwx--x--x root/root ./usr/bin/quillmast
drwxr-xr-x root/root ./usr/lib/
drwxr-xr-x root/root ./usr/lib/quillmast/
lrwxrwxrwx root/root ./usr/lib/quillmast/libTessalCore.so.0 -> libTessalCore.so.@VERSION@
-rw-r--r-- root/root ./usr/lib/quillmast/libTessalCore.so.@VERSION@
drwxr-xr-x root/root ./usr/libexec/
drwxr-xr-x root/root ./usr/libexec/quillmast/
-rwxr-xr-x root/root ./usr/libexec/quillmast/qm-askpass
-rwxr-xr-x root/root ./usr/libexec/quillmast/qm-tool-guard
-rwxr-xr-x root/root ./usr/libexec/quillmast/quillmast-helper
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/applications/
-rw-r--r-- root/root ./usr/share/applications/quillmast.desktop
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/quillmast/
-rw-r--r-- root/root ./usr/share/doc/quillmast/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/quillmast/copyright
drwxr-xr-x root/root ./usr/share/icons/
drwxr-xr-x root/root ./usr/share/icons/hicolor/
drwxr-xr-x root/root ./usr/share/icons/hicolor/128x128/
drwxr-xr-x root/root ./usr/share/icons/hicolor/128x128/apps/
-rw-r--r-- root/root ./usr/share/icons/hicolor/128x128/apps/quillmast.png
drwxr-xr-x root/root ./usr/share/icons/hicolor/256x256/
drwxr-xr-x root/root ./usr/share/icons/hicolor/256x256/apps/
-rw-r--r-- root/root ./usr/share/icons/hicolor/256x256/apps/quillmast.png
drwxr-xr-x root/root ./usr/share/icons/hicolor/48x48/
drwxr-xr-x root/root ./usr/share/icons/hicolor/48x48/apps/
-rw-r--r-- root/root ./usr/share/icons/hicolor/48x48/apps/quillmast.png
drwxr-xr-x root/root ./usr/share/icons/hicolor/scalable/
drwxr-xr-x root/root ./usr/share/icons/hicolor/scalable/apps/
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/quillmast.svg
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/quillmast
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/quillmast.1.gz
drwxr-xr-x root/root ./usr/share/metainfo/
-rw-r--r-- root/root ./usr/share/metainfo/com.quillmast.app.metainfo.xml
drwxr-xr-x root/root ./usr/share/polkit-1/
drwxr-xr-x root/root ./usr/share/polkit-1/actions/
-rw-r--r-- root/root ./usr/share/polkit-1/actions/com.quillmast.helper.policy
drwxr-xr-x root/root ./usr/share/quillmast/
drwxr-xr-x root/root ./usr/share/quillmast/help/
-rw-r--r-- root/root ./usr/share/quillmast/help/index.html
TABLE
}

cleanup() {
  local status=$?
  [[ -n ${activator:-} ]] && kill "$activator" 2>/dev/null
  [[ -n ${program_pid:-} ]] && kill "$program_pid" 2>/dev/null
  [[ -f $xvfb_dir/peer.env ]] && bash "$root/tests/peers/xvfb.sh" stop "$xvfb_dir" || true
  if ((installed)); then
    purge_and_check || status=1
  fi
  rm -rf -- "$work"
  exit "$status"
}
trap cleanup EXIT

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || fail "no project version in $build/CMakeCache.txt"

deb=$("$root/scripts/package.sh" "$build" | tail -n1)
[[ -f $deb ]] || fail "scripts/package.sh made no package"
step package

# --- the package's own checks ---

dpkg-deb -c "$deb" | awk '{ line = $1 " " $2; for (i = 6; i <= NF; ++i) line = line " " $i; print line }' \
  | sort >"$work/contents"
expected_contents | sed "s/@VERSION@/$version/g" | sort >"$work/contents.expected"
diff -u "$work/contents.expected" "$work/contents" || fail "the package's contents differ from the table"

lintian --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2) \
  || fail "lintian found errors or warnings"
step lintian

scratch="$work/scratch"
dpkg-deb -x "$deb" "$scratch"
desktop-file-validate "$scratch/usr/share/applications/quillmast.desktop" || fail "the desktop entry is not valid"
metainfo="$scratch/usr/share/metainfo/com.quillmast.app.metainfo.xml"
appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.log" 2>&1 || {
  cat "$work/appstream.log" >&2
  fail "the AppStream record is not valid"
}
release=$(xmllint --xpath 'string(//releases/release[1]/@version)' "$metainfo")
[[ $release == "$version" ]] || fail "the AppStream release is $release, the project's version $version"

units="$scratch/lib/systemd/system"
systemd-analyze verify --root="$scratch" --recursive-errors=no \
  "$units/com.quillmast.helper.socket" "$units/com.quillmast.helper.service" >"$work/units.log" 2>&1 || {
  cat "$work/units.log" >&2
  fail "systemd does not accept the helper's units"
}
! grep -q 'com.quillmast.helper.s' "$work/units.log" || {
  cat "$work/units.log" >&2
  fail "systemd warns about the helper's units"
}
grep -qx 'ExecStart="/usr/libexec/quillmast/quillmast-helper" --serve --client "/usr/bin/quillmast"' \
  "$units/com.quillmast.helper.service" || fail "the service does not run the packaged helper for the packaged program"
xmllint --noout --dtdvalid /usr/share/polkit-1/policyconfig-1.dtd \
  "$scratch/usr/share/polkit-1/actions/com.quillmast.helper.policy" || fail "the polkit policy does not match its DTD"

man_warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
  man --warnings -E UTF-8 -l -Tutf8 -Z "$scratch/usr/share/man/man1/quillmast.1.gz" 2>&1 >/dev/null)
[[ -z $man_warnings ]] || fail "the manual page has warnings: $man_warnings"
step metadata

# --- the program in a tree ---

bash "$root/tests/peers/xvfb.sh" start "$xvfb_dir" >/dev/null
display=$(sed -n 's/^DISPLAY=//p' "$xvfb_dir/peer.env")

# A home of its own for the unprivileged user, with the tour and the tip of
# the day already seen.
fresh_home() {
  local home="$work/home-$1"
  mkdir -p "$home/.config/quillmast" "$home/run"
  chmod 700 "$home/run"
  printf '%s\n' '{"hasSeenAppTour": {"type": "boolean", "value": true},' \
    ' "showTipsOnLaunch": {"type": "boolean", "value": false}}' >"$home/.config/quillmast/defaults.json"
  (($(id -u) != 0)) || chown -R 65534:65534 "$home"
  echo "$home"
}

# The command prefix that runs a program as the user with HOME: in run_as.
# Root runs it as nobody; anyone else as themselves.
user_command() {
  run_as=(env -i DISPLAY="$display" HOME="$1" XDG_RUNTIME_DIR="$1/run" PATH=/usr/bin:/bin LANG=C.UTF-8)
  if (($(id -u) == 0)); then
    run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups "${run_as[@]}")
  fi
}

# Starts PROGRAM as the user in HOME and answers its pid once its window shows.
start_program() {
  local program=$1 home=$2
  # setpriv and env exec the program: its pid is the one the window names.
  user_command "$home"
  "${run_as[@]}" "$program" >"$home/program.log" 2>&1 &
  local pid=$!
  if ! window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n1) \
    || [[ -z $window ]]; then
    cat "$home/program.log" >&2
    fail "$program showed no window"
  fi
  program_pid=$pid
}

quit_program() {
  local home=$1 status=0
  DISPLAY="$display" xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+q
  timeout 60 tail --pid="$program_pid" -f /dev/null || fail "the program did not quit on Ctrl+Q"
  wait "$program_pid" || status=$?
  program_pid=
  ((status == 0)) || {
    cat "$home/program.log" >&2
    fail "the program quit with status $status"
  }
}

# The tree below PREFIX: the library found through the RUNPATH, the bundled
# programs and the help page where the program looks (bin/../libexec,
# bin/../share), and the program started and quit.
check_tree() {
  local name=$1 prefix=$2
  local program="$prefix/bin/quillmast"
  local library
  library=$(ldd "$program" | awk '$1 == "libTessalCore.so.0" { print $3 }')
  library=$(realpath -ms "$library")
  [[ $library == "$prefix"/lib/quillmast/libTessalCore.so.0 ]] \
    || fail "$name: ldd finds libTessalCore.so.0 at '${library}', not in $prefix/lib/quillmast"
  ! ldd "$program" | grep -q 'not found' || fail "$name: a library of the program is not found"
  for helper in qm-askpass qm-tool-guard quillmast-helper; do
    [[ -x $prefix/libexec/quillmast/$helper ]] || fail "$name: no $prefix/libexec/quillmast/$helper"
  done
  [[ -f $prefix/share/quillmast/help/index.html ]] || fail "$name: no help page in $prefix/share/quillmast/help"
  local home
  home=$(fresh_home "$name")
  start_program "$program" "$home"
  quit_program "$home"
}

export DISPLAY="$display"
check_tree scratch "$scratch/usr"
step scratch_root

prefix="$work/prefix/usr/local"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log" >&2
  fail "cmake --install failed"
}
# The helper's units belong to an install to /usr only: nothing lands outside the prefix.
! grep -v "^$prefix/" "$build/install_manifest.txt" || fail "the plain install wrote the files above outside $prefix"
check_tree prefix "$prefix"
step prefix

if [[ -z ${CI:-} || $(id -u) -ne 0 ]]; then
  echo "package_seconds $((SECONDS - started))"
  exit 0
fi

# --- installed onto this machine ---

purge_and_check() {
  local left=0 path
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq quillmast >"$work/purge.log" 2>&1 || {
    cat "$work/purge.log" >&2
    return 1
  }
  while IFS= read -r path; do
    if [[ -d $path ]]; then
      [[ $path != *quillmast* ]] && continue
    fi
    if [[ -e $path || -L $path ]]; then
      echo "check-package: the purge left $path" >&2
      left=1
    fi
  done <"$work/installed-files"
  for link in /etc/systemd/system/sockets.target.wants/com.quillmast.helper.socket \
    /etc/systemd/system/com.quillmast.helper.socket; do
    if [[ -e $link || -L $link ]]; then
      echo "check-package: the purge left $link" >&2
      left=1
    fi
  done
  return "$left"
}

: >"$work/installed-files"
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 || {
  cat "$work/apt.log" >&2
  fail "apt-get install of the package failed"
}
dpkg -L quillmast >"$work/installed-files"
[[ -L /etc/systemd/system/sockets.target.wants/com.quillmast.helper.socket ]] \
  || fail "the package did not enable the helper's socket"
step apt_install

home=$(fresh_home installed)
start_program /usr/bin/quillmast "$home"
# A second start through the desktop entry hands its folder over and ends.
handed="$home/handed over"
mkdir "$handed"
chown 65534:65534 "$handed"
user_command "$home"
timeout 60 "${run_as[@]}" gio launch /usr/share/applications/quillmast.desktop "$handed" || fail "gio launch failed"
# gio returns once the second start has exec'd; it ends after the hand-over.
second_start_runs() {
  local pid
  for pid in $(pgrep -u 65534 -x quillmast); do
    [[ $pid == "$program_pid" ]] && continue
    tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "HOME=$home" && return 0
  done
  return 1
}
for ((tries = 0; tries < 600; ++tries)); do
  second_start_runs || break
  sleep 0.1
done
! second_start_runs || fail "the start through the desktop entry did not end"
[[ $(xdotool search --onlyvisible --pid "$program_pid" | wc -l) -ge 1 ]] || fail "the window went away"
quit_program "$home"
# Only the running window knew the folder: it kept it among its tabs.
grep -qrF "$handed" "$home/.config/quillmast" || fail "the running program was not handed $handed"
step installed_program

# The helper as its units say, on its own socket where no systemd runs.
socket=$(sed -n 's/^ListenSequentialPacket=//p' /lib/systemd/system/com.quillmast.helper.socket)
mapfile -t exec_start < <(sed -n 's/^ExecStart=//p' /lib/systemd/system/com.quillmast.helper.service \
  | xargs printf '%s\n')
[[ ${exec_start[0]} == /usr/libexec/quillmast/quillmast-helper ]] || fail "unexpected ExecStart ${exec_start[*]}"
# Where systemd runs, the socket the package started serves it and the
# journal keeps what the helper said.
helper_log() {
  if [[ -n ${activator:-} ]]; then
    cat "$work/helper.log"
  else
    journalctl -q -o cat -u com.quillmast.helper.service
  fi
}
if [[ ! -d /run/systemd/system ]]; then
  mkdir -p "$(dirname "$socket")"
  rm -f "$socket"
  systemd-socket-activate --seqpacket -l "$socket" "${exec_start[@]}" >"$work/helper.log" 2>&1 &
  activator=$!
  timeout 30 bash -c 'until [[ -S $1 ]]; do sleep 0.05; done' _ "$socket" || fail "the helper's socket did not appear"
  chmod 666 "$socket"
fi
home=$(fresh_home helper)
start_program /usr/bin/quillmast "$home"
export -f helper_log
export work activator
timeout 60 bash -c 'until helper_log | grep -q "HelperTool: Accepted new connection"; do sleep 0.1; done' \
  || {
    helper_log >&2
    fail "the helper logged no connection of the installed program"
  }
quit_program "$home"
if [[ -n ${activator:-} ]]; then
  kill "$activator" 2>/dev/null || true
  wait "$activator" 2>/dev/null || true
  activator=
  rm -f "$socket"
fi
helper_log >"$work/helper.seen"
! grep -q '^Refused\|^Closed the connection of pid' "$work/helper.seen" || {
  cat "$work/helper.seen" >&2
  fail "the helper refused the installed program"
}
/usr/libexec/quillmast/quillmast-helper --install --client /usr/bin/quillmast || fail "quillmast-helper --install failed"
dpkg --verify quillmast || fail "after quillmast-helper --install the package's files differ"
step helper

echo "package_seconds $((SECONDS - started))"
