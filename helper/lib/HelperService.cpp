/*
 * Runs the accept loop and keeps track of the open connections. run() waits on the listener and a
 * stop event together, and hands each accepted descriptor to a detached thread. m_connections,
 * guarded by m_mutex, stands in for joining those threads: the destructor shuts the sockets down
 * and waits until the set is empty. It does not wait for run(), which must have returned before
 * the object goes.
 */
#include "helper/lib/HelperService.h"

#include "helper/lib/HelperConnection.h"
#include "helper/lib/HelperConstants.h"
#include "helper/lib/HelperLog.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <thread>

HelperService::HelperService(UniqueFd listener, std::shared_ptr<const HelperCallerCheck> check,
                             std::shared_ptr<HelperAuthoriser> authoriser)
    : m_listener(std::move(listener))
    , m_stopEvent(eventfd(0, EFD_CLOEXEC))
    , m_check(std::move(check))
    , m_authoriser(std::move(authoriser))
{
    // Every record then comes with its sender's credentials.
    const int on = 1;
    setsockopt(m_listener.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
}

HelperService::~HelperService()
{
    stop();
    std::unique_lock lock(m_mutex);
    for (const int fd : m_connections)
        shutdown(fd, SHUT_RDWR);
    // The wait releases the mutex, which the ending threads need to take their descriptors out.
    m_connectionEnded.wait(lock, [this] { return m_connections.empty(); });
}

bool HelperService::run()
{
    pollfd watched[2] = {{m_listener.get(), POLLIN, 0}, {m_stopEvent.get(), POLLIN, 0}};
    for (;;) {
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Looked at before accepting, so a stop wins over a client that is waiting.
        if (watched[1].revents)
            return true;
        const int fd = accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(m_mutex);
        if (int(m_connections.size()) >= HelperConstants::maxConnections) {
            HelperLog::write(QStringLiteral("Closed a connection: %1 are open").arg(m_connections.size()));
            close(fd);
            continue;
        }
        // Entered before the thread starts, so the destructor cannot miss a connection that is
        // just beginning.
        m_connections.insert(fd);
        std::thread([this, fd] { serveConnection(fd); }).detach();
    }
}

void HelperService::stop()
{
    const uint64_t one = 1;
    // run() does not read the event back, so it stays ready, and a run() begun after stop()
    // returns at once.
    [[maybe_unused]] const ssize_t written = write(m_stopEvent.get(), &one, sizeof one);
}

void HelperService::serveConnection(int fd)
{
    HelperConnection(fd, *m_check, *m_authoriser).serve();
    std::lock_guard lock(m_mutex);
    // Erased and closed under one lock: a new connection may get the same number, and its entry
    // must not be the one erased.
    m_connections.erase(fd);
    close(fd);
    m_connectionEnded.notify_all();
}

UniqueFd HelperService::systemdListener()
{
    const QByteArray pid = qgetenv("LISTEN_PID");
    const QByteArray count = qgetenv("LISTEN_FDS");
    // The variables can be inherited from a parent process, so the pid has to be our own.
    if (pid.toLongLong() != getpid() || count.toInt() != 1)
        return {};
    constexpr int firstPassedFd = 3;
    fcntl(firstPassedFd, F_SETFD, FD_CLOEXEC);
    return UniqueFd(firstPassedFd);
}

UniqueFd HelperService::listenAt(const QString& path)
{
    UniqueFd fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    // The zeroed address keeps a final NUL only if the path is shorter than sun_path.
    if (!fd.isValid() || bytes.size() >= qsizetype(sizeof address.sun_path))
        return {};
    std::memcpy(address.sun_path, bytes.constData(), bytes.size());
    if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || listen(fd.get(), SOMAXCONN) != 0)
        return {};
    return fd;
}
