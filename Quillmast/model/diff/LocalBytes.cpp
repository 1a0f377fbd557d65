#include "Quillmast/model/diff/LocalBytes.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/PlatformError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

LocalBytes oversized()
{
    LocalBytes result;
    result.tooLarge = true;
    return result;
}

}  // namespace

LocalBytes LocalBytes::read(const QString& path, qint64 maxBytes)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {{}, 0, PlatformError::fromErrno(errno, path).localizedDescription(), true};
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return {{}, 0, PlatformError::fromErrno(error, path).localizedDescription(), true};
    }
    if (status.st_size > maxBytes) {
        ::close(fd);
        return oversized();
    }
    LocalBytes result;
    result.modifiedNs = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    result.bytes.reserve(status.st_size);
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return {{}, 0, PlatformError::fromErrno(error, path).localizedDescription(), true};
        }
        if (got == 0)
            break;
        result.bytes.append(buffer, got);
        // The file grew after fstat: still never more than the cap.
        if (result.bytes.size() > maxBytes) {
            ::close(fd);
            return oversized();
        }
    }
    ::close(fd);
    return result;
}
