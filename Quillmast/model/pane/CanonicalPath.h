#pragma once

class QString;

// The real path of a folder the pane watches, symbolic links resolved, so
// that change events can be matched to it. A path that cannot be resolved
// (gone, unreadable) comes back standardised: "~" expanded, "." and ".."
// components removed, case untouched. Compare the result exactly: Linux file
// systems are case-sensitive.
QString canonicalPath(const QString& path);

// The path with a leading "~" expanded and "." and ".." components removed,
// without touching the disk.
QString standardizedPath(const QString& path);
