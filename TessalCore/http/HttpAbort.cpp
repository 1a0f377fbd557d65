/*
 * Pairs an atomic flag with an eventfd, so an abort reaches threads that check and threads that
 * wait.
 */
#include "TessalCore/http/HttpAbort.h"

#include "TessalCore/platform/PlatformException.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

HttpAbort::HttpAbort()
    : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (m_fd < 0)
        throw PlatformException(PlatformError::fromErrno(errno));
}

HttpAbort::~HttpAbort()
{
    ::close(m_fd);
}

void HttpAbort::abort()
{
    // Set before the write, so a thread woken by the descriptor already finds the flag true.
    m_aborted.store(true, std::memory_order_release);
    // Never read back, so the descriptor stays readable.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_fd, &one, sizeof one);
}
