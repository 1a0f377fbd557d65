#pragma once

// Whether the open folder lies on a file system that shows the kernel's
// state rather than anybody's files (proc, sysfs, devpts, debugfs, tracefs,
// cgroup and the like): walks never enter one, so a bind mount of /proc
// below a walked folder does not walk every process.
bool isPseudoFileSystem(int folderFd);
