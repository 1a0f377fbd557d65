#pragma once

#include "TessalCore/core/PathCodec.h"

#include <QString>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <optional>

namespace test {

// Whether some of the file's data is still only in the page cache, waiting
// for the disk to give it room (delayed allocation, as ext4, XFS and btrfs
// do): a flushed file has none. Nothing when the file system cannot tell
// (tmpfs). Asks without syncing, so asking changes nothing.
inline std::optional<bool> awaitsWriteBack(const QString& path)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    constexpr int kExtents = 32;
    alignas(fiemap) std::array<char, sizeof(fiemap) + kExtents * sizeof(fiemap_extent)> buffer{};
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_extent_count = kExtents;
    const bool asked = ::ioctl(fd, FS_IOC_FIEMAP, map) == 0;
    ::close(fd);
    if (!asked)
        return std::nullopt;
    for (__u32 i = 0; i < map->fm_mapped_extents; ++i) {
        if (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_DELALLOC)
            return true;
    }
    return false;
}

// Whether fresh writes wait in the cache on the file system of probe's
// folder, as the flush tests need: probe, a new file of a few KiB, tells
// and is removed again.
inline bool delaysAllocation(const QString& probe)
{
    const int fd
        = ::open(PathCodec::encode(probe).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::array<char, 8192> bytes{};
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    ::close(fd);
    const bool delays = written && awaitsWriteBack(probe).value_or(false);
    ::unlink(PathCodec::encode(probe).constData());
    return delays;
}

}  // namespace test
