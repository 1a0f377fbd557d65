#pragma once

#include <QString>
#include <QStringList>

// Every folder the application keeps files in, derived from HOME and the XDG
// variables when asked, so tests can point them at a temp folder at run time.
// A variable that is unset, empty or not absolute falls back to the XDG default.
namespace AppPaths {

QString homeDir();
// The process's working folder by its exact bytes; "/" when it is gone.
QString currentFolder();
// The XDG base folders themselves, shared by every application.
QString xdgConfigHome();
QString xdgDataHome();
QString xdgStateHome();
QString xdgCacheHome();
// $XDG_DATA_DIRS, its absolute entries in order; /usr/local/share and
// /usr/share when it names none.
QStringList xdgDataDirs();
// $XDG_CONFIG_HOME/quillmast: the user defaults.
QString configDir();
// $XDG_DATA_HOME/quillmast: plug-ins, themes, shell integration.
QString dataDir();
// $XDG_STATE_HOME/quillmast: history that outlives a run (the operation log).
QString stateDir();
// $XDG_STATE_HOME/quillmast/logs: the diagnostic and audit logs.
QString logsDir();
// $XDG_STATE_HOME/quillmast/Quillmast-RemoteEdit, mode 0700: the local copies
// of files edited from servers. They may hold the only copy of the user's
// changes, so they live on the disk and outlive a logout, unlike tempRoot().
// Created on demand like tempRoot(), with the same refusals.
QString remoteEditDir();
// $XDG_CACHE_HOME/quillmast.
QString cacheDir();
// The private folder for temporary files, mode 0700: $XDG_RUNTIME_DIR/quillmast
// when the runtime folder exists, else <cacheDir>/tmp. Created on demand and its
// mode repaired; throws PlatformException when it cannot be made, or when a link,
// a file or another user's folder stands in its place.
QString tempRoot();
// $XDG_CACHE_HOME/quillmast/staging, mode 0700: whole files on their way
// between two servers, on the disk rather than a small tmpfs. Created on
// demand like tempRoot(), with the same refusals.
QString stagingDir();
// $XDG_DATA_HOME/Trash: the home Trash.
QString trashDir();
// $XDG_DATA_HOME/Trash/files: the folder a pane shows as the Trash.
QString trashFilesDir();

// The folders the desktop mounts the user's drives under that exist, in
// order: /run/media/<user> (udisks), /media/<user>, /mnt. Reads the disk.
QStringList mountRoots();
// The first of mountRoots(), else "/mnt": where "Volumes" leads.
QString mountRoot();

// The name a server or an archive gave, cut to its last component so it can
// name a local file: folders before the last slash are dropped and control
// characters become "_". Throws TessalError::invalidPath carrying the name
// when nothing usable is left ("", ".", "..").
QString safeLocalName(const QString& name);

}  // namespace AppPaths
