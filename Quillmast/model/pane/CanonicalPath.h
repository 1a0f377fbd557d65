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

// A folder path from outside (a link, the command line) as the system
// resolves it: with "." or ".." components or doubled slashes, its real path,
// so a ".." after a symbolic link goes where the kernel goes; otherwise
// unchanged, keeping the links the user named.
QString resolvedOutsidePath(const QString& path);
