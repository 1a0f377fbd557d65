// Feeds arbitrary bytes to the reader of /proc/self/mountinfo. Every mount
// point it keeps must be an absolute path without NUL, and the mount it
// finds for a path must be one that holds it.

#include "TessalCore/trash/MountTable.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace mount_table_fuzzer {

// Compares whole path components: "/mnt/a" holds "/mnt/a/b" but not "/mnt/ab". The root needs its
// own case, since appending a slash to it would give "//", which none of the paths looked up below
// starts with.
bool holds(const QString& mountPoint, const QString& path)
{
    return mountPoint == QLatin1String("/") || path == mountPoint
        || path.startsWith(mountPoint + QLatin1Char('/'));
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The doubled backslashes leave octal escapes in the seed bytes, such as \040 for a space and
    // \134 for a backslash. The last seed holds a line without the " - " separator and \777, which
    // is 511 and too large for a byte.
    writeFuzzSeeds(
        {QByteArrayLiteral("21 27 0:20 / /proc rw,relatime - proc proc rw\n"
                           "27 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
                           "25 23 0:23 / /dev/shm rw,relatime - tmpfs tmpfs rw,size=24682072k\n"),
         QByteArrayLiteral(
             "40 27 0:45 / /mnt/my\\040disk\\011tab ro,nosuid master:7 - vfat /dev/sdb1 ro\n"
             "41 27 0:46 /export /mnt/back\\134slash rw shared:3 master:4 - nfs4 srv:/export rw\n"),
         QByteArrayLiteral("42 27 0:47 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
                           "43 27 0:48 / /short rw\n44 27 0:49 / /mnt/n\\777 rw - ext4 x rw")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray mountinfo(reinterpret_cast<const char*>(data), qsizetype(size));
    const MountTable table = MountTable::parse(mountinfo);
    for (const MountEntry& entry : table.entries()) {
        if (!entry.mountPoint.startsWith(QLatin1Char('/')) || entry.mountPoint.contains(QChar(0)))
            std::abort();
        // The result is dropped; the call is here so that it runs on whatever entries the input
        // produced.
        entry.isNetwork();
    }
    for (const QString& path :
         {QStringLiteral("/"), QStringLiteral("/mnt/my disk/a"), QStringLiteral("/proc/1")}) {
        // Finding no mount passes, because the input may yield an empty table or one without a
        // root mount.
        if (const std::optional<MountEntry> mount = table.mountOf(path);
            mount && !holds(mount->mountPoint, path))
            std::abort();
    }
    return 0;
}

}  // namespace mount_table_fuzzer
