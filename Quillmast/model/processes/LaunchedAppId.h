#pragma once

#include <QByteArray>
#include <QStringList>

// The desktop file ID of the application a process was launched as, from
// its /proc/<pid>/cgroup: desktops start applications in a systemd user
// unit named "app-[launcher-]ID[@…].service" or "app-[launcher-]ID-….scope".
// The launcher part cannot be told from an ID holding dashes, so this gives
// every reading, the longest first; the caller keeps the one that names an
// installed desktop entry.
namespace LaunchedAppId {

QStringList candidates(const QByteArray& cgroup);

}  // namespace LaunchedAppId
