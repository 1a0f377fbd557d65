#pragma once

#include <QString>

#include <chrono>

class HttpAbort;

// How one exchange waits on its socket: until the socket is ready, the abort
// fires (cancelled), no byte moved for the idle time-out, or the total
// deadline passed (timedOut). Errors name host.
class HttpWait
{
public:
    using Clock = std::chrono::steady_clock;

    HttpWait(const HttpAbort& abort, std::chrono::milliseconds idleTimeout,
             std::chrono::milliseconds totalTimeout, QString host);

    // Blocks until fd is ready for events (POLLIN, POLLOUT).
    void until(int fd, short events) const;
    // Throws when aborted or past the total deadline; cheap enough to call
    // before every read or write.
    void check() const;

    const QString& host() const { return m_host; }
    void setHost(QString host) { m_host = std::move(host); }

private:
    const HttpAbort& m_abort;
    std::chrono::milliseconds m_idleTimeout;
    Clock::time_point m_deadline;
    QString m_host;
};
