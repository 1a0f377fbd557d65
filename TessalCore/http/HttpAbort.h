#pragma once

#include <atomic>

// Stops one HTTP exchange from any thread. The exchange's poll loop watches
// the eventfd, so a request that waits on a stalled server ends at once with
// NetworkError::Code::cancelled; one that streams fast sees the flag between
// reads. Once aborted it stays aborted.
class HttpAbort
{
public:
    HttpAbort();
    ~HttpAbort();
    HttpAbort(const HttpAbort&) = delete;
    HttpAbort& operator=(const HttpAbort&) = delete;

    void abort();
    bool isAborted() const { return m_aborted.load(std::memory_order_acquire); }
    // Readable once aborted.
    int fd() const { return m_fd; }

private:
    int m_fd;
    std::atomic<bool> m_aborted{false};
};
