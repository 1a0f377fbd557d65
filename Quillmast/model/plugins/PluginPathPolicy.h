#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Which paths a plug-in's file functions may touch. A path is made absolute
// and canonical (home expanded, "." and ".." removed, links resolved) and
// refused when it is, or lies inside, a place that holds secrets, the
// system's configuration or the application's own state; deleting is also
// refused for "/" and for a folder that holds such a place. Writing and
// deleting are refused in addition where programs find code to run later:
// every entry of the home folder whose name begins with ".", ~/bin, and the
// XDG config and data folders wherever they point. The operation
// then works on the canonical path, never on the text the script gave.
//
// Nothing is cached: the roots follow HOME and the XDG folders as they are
// at each call, and every call reads the disk afresh. Safe on any thread.
namespace PluginPathPolicy {

// The 39 places every platform refuses, as written ("~" is the home folder).
const QStringList& restrictedPaths();
// Those and the Linux ones (the application's own folders, keyrings,
// browsers' profiles, autostart, the shells' and X sessions' start files,
// /proc, /sys, /dev, /run, /boot, /root),
// lower-cased and canonical, in that order.
QStringList restrictedRoots();

// The canonical absolute path, or nothing for a relative path, one holding
// NUL, one whose existing part cannot be resolved, or a dangling link. A
// missing tail is kept as written behind the resolved existing part.
std::optional<QString> canonicalPath(const QString& path);

// The canonical path when a plug-in may use path; nothing when it is
// refused. A deletion writes too.
std::optional<QString> allowedPluginPath(const QString& path, bool deleting, bool writes = false);

}  // namespace PluginPathPolicy
