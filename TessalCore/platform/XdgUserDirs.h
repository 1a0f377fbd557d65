#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The user's well-known folders as xdg-user-dirs names them in
// $XDG_CONFIG_HOME/user-dirs.dirs (localised names such as "Dokumente").
namespace XdgUserDirs {

// The entries of a user-dirs.dirs text: "DESKTOP" for XDG_DESKTOP_DIR and
// so on, each an absolute path by its exact bytes with "$HOME" replaced by
// home. Lines that are not of the form XDG_<NAME>_DIR="$HOME/..." or
// XDG_<NAME>_DIR="/...", with the file's backslash escapes, are skipped.
QHash<QString, QString> parse(const QByteArray& text, const QString& home);

// The folder of name ("DESKTOP", "DOCUMENTS", "DOWNLOAD"...) for the current
// HOME and XDG_CONFIG_HOME: the file's entry, else home + "/" + fallback
// (the English name the desktop uses when the file does not say). Reads the disk.
QString folder(const QString& name, const QString& fallback);

QString desktop();
QString documents();
QString downloads();

}  // namespace XdgUserDirs
