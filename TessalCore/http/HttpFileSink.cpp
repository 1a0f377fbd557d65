/*
 * Writes all it is handed to a descriptor, going on after interrupted calls, and counts the bytes
 * taken.
 */
#include "TessalCore/http/HttpFileSink.h"

#include "TessalCore/local/LocalErrorMapper.h"

#include <cerrno>
#include <unistd.h>

HttpFileSink::HttpFileSink(int fd, QString path)
    : m_fd(fd)
    , m_path(std::move(path))
{
}

void HttpFileSink::write(const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw LocalErrorMapper::writeError(errno, m_path);
        }
        // A write may take only part: 100 of 250 bytes taken leaves 150 for the next turn.
        data += written;
        size -= written;
        m_written += written;
    }
}
