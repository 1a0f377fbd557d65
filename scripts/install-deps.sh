#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quillmast need.
# Idempotent: apt-get runs only when a package is missing.
set -euo pipefail

packages=(
  # build
  build-essential clang lld cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qcoro-qt6-dev
  # thumbnails of TIFF, WebP and icns pictures (Qt reads JPEG, PNG, GIF, ICO itself)
  qt6-image-formats-plugins
  # the viewer's previews: PDFs through Qt Pdf, sounds and films through Qt
  # Multimedia and GStreamer
  qt6-pdf-dev qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libssl-dev node-llhttp
  # the keychain: libsecret talks to the Secret Service over D-Bus
  libsecret-1-dev
  # opening files: GIO's application registry (desktop entries, mimeapps.list)
  libglib2.0-dev
  # the plug-in runtime: JavaScriptCore's C API
  libjavascriptcoregtk-4.1-dev
  # a stored thumbnail's compressed text keys
  zlib1g-dev
  # Cobalt Commander's event sounds: libcanberra plays the freedesktop sound theme
  libcanberra-dev sound-theme-freedesktop
  # whether an X11 desktop composites windows (the translucent material);
  # the system-wide show/hide hot key (XGrabKey, keysyms to keycodes)
  libxcb1-dev libxcb-keysyms1-dev
  # the preview panel's camera data and GPS positions of pictures
  libexiv2-dev
  # the collation keys of a listing's names, written by ICU itself
  libicu-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  attr findutils util-linux
  # rename tests make a FAT image (case-insensitive names) where the kernel mounts one
  dosfstools
  # the fuzz targets (cmake -DQM_FUZZ=ON): clang's libFuzzer and sanitizer runtimes
  libclang-rt-dev
  # keychain tests: a private session bus with an unlocked gnome-keyring
  dbus-daemon dbus-bin gnome-keyring
  # HTTP client tests and bench: a private Apache with mod_ssl, its test CA
  # made by openssl, a small Python server beside it, curl to compare with
  apache2 openssl python3 curl
  # run: the offscreen and X11 platform plugins draw with these fonts
  fonts-dejavu-core
  # run-time tools: the Git status service runs the system git; the SFTP
  # provider runs ssh, sftp and scp
  git openssh-client
  # SFTP tests: a private sshd; openssl hashes its test users' passwords
  openssh-server openssl python3
  # SFTP tests of archive work on the server: the tools it runs there
  tar gzip bzip2 xz-utils zip unzip p7zip-full
  # archives on the local disk: bsdtar wherever a tar is run (GNU tar reads
  # neither ZIP nor 7z), unar and lsar for RAR; tests run under script(1)
  libarchive-tools unar bsdutils
  # archive members read in-process, by position, with exact names
  libarchive-dev
  # image properties for plug-ins' quill.fs.metadata, read in a child process
  libimage-exiftool-perl
  # FTP tests: a private vsftpd (FTP, FTPS) and pyftpdlib (MLSD); the FTP
  # provider runs curl
  vsftpd python3-pyftpdlib curl
  # Transfer tests: a FAT image for names that differ only in case
  dosfstools
  # S3 bench: curl --aws-sigv4 to compare with
  curl
  # Folder Sync bench: rsync's dry run to compare the folder comparison with
  rsync
  # Follow Terminal Directory tests: the zsh snippet runs in a real zsh
  zsh
  # Full Search: PDF text comes from pdftotext, never parsed in-process;
  # fd (Debian's fdfind) and rg are the fast source, plocate answers name
  # queries from its index; the search bench compares the own walk with ripgrep
  poppler-utils ripgrep fd-find plocate
  # the terminal panel: libvterm emulates the screen; its tests run zsh and
  # bash, its bench compares with tmux
  libvterm-dev bash tmux
  # X11 tests (focus, held keys with and without auto-repeat): a private Xvfb
  # with openbox on it, xdotool for real key events, xset for auto-repeat;
  # the xcb platform plugin's libraries come with qt6-base-dev
  xvfb openbox xdotool x11-xserver-utils
  # screenshots of the window under Xvfb
  imagemagick x11-utils
  # the privileged helper: ACLs (libacl), polkit's pkcheck and pkexec, its
  # socket activation and unit checks (systemd), the policy's DTD check
  libacl1-dev polkitd pkexec systemd libxml2-utils
  # the package: CPack's DEB generator finds the libraries' packages with
  # dpkg-shlibdeps (dpkg-dev) and file; the icon's sizes come from
  # rsvg-convert; scripts/check-package.sh checks the package with lintian,
  # the AppStream record with appstreamcli, the desktop entry with
  # desktop-file-validate and the manual page with man
  dpkg-dev file librsvg2-bin lintian appstream desktop-file-utils man-db
  # mounted shares: GVfs mounts SMB, AFP and NFS as the user (gio from
  # libglib2.0-bin) and shows them as folders through gvfs-fuse
  libglib2.0-bin gvfs-backends gvfs-fuse
  # mounted-share tests: a private Samba, served to the test's mount tool
  # through rclone's FUSE mount
  samba smbclient rclone fuse3
)

# S3 tests and bench: s3rver (from npm, into the build folder) behind the
# tests' own Signature V4 check runs on Node. A Node.js that brings its own
# npm (as NodeSource's does) is kept: Debian's npm would conflict with it.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
