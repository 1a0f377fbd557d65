/*
 * Writes buffers completely and forces file data to the disk, reporting errors as errno values
 * instead of throwing. Flushing by path reopens the file, which works because fdatasync covers the
 * file's unwritten data whichever descriptor wrote it.
 */
#include "TessalCore/local/DurableWrite.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalPath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int flushFileSystemOf(const QString& path)
{
    // The parent folder stands in for the file that could not be opened: syncfs takes any
    // descriptor on the file system.
    const FileDescriptor folder(
        ::open(PathCodec::encode(LocalPath::parent(path)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isValid())
        return errno;
    return ::syncfs(folder.get()) == 0 ? 0 : errno;
}

}  // namespace

int writeAll(int fd, const QByteArray& data)
{
    return writeAll(fd, data.constData(), data.size());
}

int writeAll(int fd, const char* data, qsizetype size)
{
    const char* next = data;
    qsizetype left = size;
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        // A write may take only part: of 10 bytes with 4 written, the next round starts at byte 4
        // with 6 left.
        next += written;
        left -= written;
    }
    return 0;
}

int writeAllDurably(int fd, const QByteArray& data)
{
    if (const int error = writeAll(fd, data))
        return error;
    if (::fdatasync(fd) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

int flushToDisk(const QString& path)
{
    // Non-blocking, so that a FIFO put there meanwhile cannot hold the open.
    const FileDescriptor file(::open(PathCodec::encode(path).constData(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isValid() && (errno == EACCES || errno == EPERM))
        return flushFileSystemOf(path);
    // With O_NOFOLLOW, a link as the last component fails with ELOOP.
    if (!file.isValid())
        return errno == ELOOP ? 0 : errno;
    struct stat status;
    if (::fstat(file.get(), &status) != 0)
        return errno;
    // Empty data means no write is tried on this read-only descriptor, only the sync.
    return S_ISREG(status.st_mode) ? writeAllDurably(file.get(), QByteArray()) : 0;
}
