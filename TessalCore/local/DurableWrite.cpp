#include "TessalCore/local/DurableWrite.h"

#include <cerrno>
#include <unistd.h>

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
