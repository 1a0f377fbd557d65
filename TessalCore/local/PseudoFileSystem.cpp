/*
 * Tells kernel-state file systems from ordinary ones by the type number fstatfs reports for an
 * open folder; a failed query counts as ordinary.
 */
#include "TessalCore/local/PseudoFileSystem.h"

#include <linux/magic.h>
#include <sys/vfs.h>

bool isPseudoFileSystem(int folderFd)
{
    struct statfs info;
    if (::fstatfs(folderFd, &info) != 0)
        return false;
    // Compared unsigned, as some of these numbers exceed a signed 32-bit value.
    switch (static_cast<unsigned long>(info.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case BINFMTFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case EFIVARFS_MAGIC:
    case NSFS_MAGIC: return true;
    default: return false;
    }
}
