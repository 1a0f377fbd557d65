/*
 * Waits on a socket with poll() and watches the abort's descriptor in the same call, so another
 * thread can end the wait. Each turn of until() waits for the idle time-out or for what is left of
 * the total deadline, whichever is shorter. The deadline is fixed at construction and so spans all
 * waits of one object, while the idle time starts anew with each turn.
 */
#include "TessalCore/http/HttpWait.h"

#include "TessalCore/http/HttpAbort.h"
#include "TessalCore/http/NetworkError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>

HttpWait::HttpWait(const HttpAbort& abort, std::chrono::milliseconds idleTimeout,
                   std::chrono::milliseconds totalTimeout, QString host)
    : m_abort(abort)
    , m_idleTimeout(idleTimeout)
    , m_deadline(totalTimeout.count() > 0 ? Clock::now() + totalTimeout : Clock::time_point::max())
    , m_host(std::move(host))
{
}

void HttpWait::check() const
{
    if (m_abort.isAborted())
        throw NetworkError(NetworkError::Code::cancelled, m_host);
    if (m_deadline != Clock::time_point::max() && Clock::now() >= m_deadline)
        throw NetworkError(NetworkError::Code::timedOut, m_host);
}

void HttpWait::until(int fd, short events) const
{
    using std::chrono::milliseconds;
    for (;;) {
        check();
        milliseconds timeout = m_idleTimeout;
        bool totalLimits = false;
        if (m_deadline != Clock::time_point::max()) {
            // Rounded up, so the wait never ends a hair before the deadline.
            const auto left = std::chrono::ceil<milliseconds>(m_deadline - Clock::now());
            // With 60 s of idle time and 12 s left, poll() gets 12 s and totalLimits marks that
            // running out means the deadline. A deadline already passed gives 0, since poll()
            // takes a negative time-out as waiting without end.
            if (left < timeout) {
                timeout = std::max(left, milliseconds(0));
                totalLimits = true;
            }
        }
        pollfd watched[2] = {{fd, events, 0}, {m_abort.fd(), POLLIN, 0}};
        const int ready = ::poll(watched, 2, int(std::min<qint64>(timeout.count(), INT_MAX)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            throw NetworkError(NetworkError::Code::networkConnectionLost, m_host,
                               QStringLiteral("poll failed"));
        }
        // Looked at before the socket, so an abort wins when both are ready.
        if (watched[1].revents != 0)
            throw NetworkError(NetworkError::Code::cancelled, m_host);
        // POLLERR and POLLHUP count too, which poll() reports unasked; the caller's next read or
        // write meets the failure itself.
        if (watched[0].revents != 0)
            return;
        if (!totalLimits)
            throw NetworkError(NetworkError::Code::timedOut, m_host,
                               QStringLiteral("no data for %1 s").arg(double(m_idleTimeout.count()) / 1000));
        // The deadline: check() throws on the next turn.
    }
}
