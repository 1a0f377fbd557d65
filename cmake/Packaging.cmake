# The Debian package, made by CPack from the build tree (scripts/package.sh).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmast)
set(CPACK_PACKAGE_VENDOR "Quillmast developers")
set(CPACK_PACKAGE_CONTACT "Quillmast developers <packages@quillmast.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven dual-pane file manager")
set(CPACK_PACKAGE_DESCRIPTION
  "Quillmast shows two folders side by side and copies and moves files\n\
between them with confirmation, progress, pause, cancel and undo. Each\n\
pane shows the local disk, an SFTP, FTP or WebDAV server, an S3 bucket, a\n\
cloud drive or a mounted share. A privileged helper, started by systemd\n\
when the application connects, does what needs root after asking polkit.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The helper's units lie outside the prefix, in systemd's folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's own revision of the project's version: its changes are told
# in changelog.Debian.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillmast.com")
# gzip packs the 17 MB in a fraction of xz's time on a two-core runner.
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# The tools the program always runs; those it uses when installed, and what
# makes mounted shares, admin mode, previews and the keyring work, are
# recommended.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "openssh-client, curl, zip, unzip, libarchive-tools, bzip2, p7zip-full, unar, git, fd-find, ripgrep, poppler-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "plocate, pkexec, polkitd, libglib2.0-bin, gvfs-backends, gvfs-fuse, gnome-keyring, qt6-image-formats-plugins, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, libimage-exiftool-perl")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_SOURCE_DIR}/dist/debian/postinst
  ${CMAKE_SOURCE_DIR}/dist/debian/prerm
  ${CMAKE_SOURCE_DIR}/dist/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
