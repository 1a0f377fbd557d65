#pragma once

#include <cerrno>
#include <unistd.h>
#include <utility>

// A file descriptor being written, whose close is checked: a network file
// system may report a failed write only there. Closed quietly when it goes
// without close() (the failure paths).
class WrittenFile
{
public:
    explicit WrittenFile(int fd)
        : m_fd(fd)
    {
    }
    ~WrittenFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    WrittenFile(WrittenFile&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    WrittenFile(const WrittenFile&) = delete;
    WrittenFile& operator=(const WrittenFile&) = delete;
    WrittenFile& operator=(WrittenFile&&) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }

    // 0, or the errno value of a failed close.
    int close() { return ::close(std::exchange(m_fd, -1)) == 0 ? 0 : errno; }

private:
    int m_fd;
};
