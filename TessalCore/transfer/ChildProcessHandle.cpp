/*
 * Wraps the Linux pidfd calls in an owning object. open() obtains the descriptor, the constructor
 * takes it over and the destructor closes it. Checks and signals then use the descriptor and not
 * the pid number.
 */
#include "TessalCore/transfer/ChildProcessHandle.h"

#include "TessalCore/platform/PlatformError.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

std::shared_ptr<ChildProcessHandle> ChildProcessHandle::open(pid_t pid)
{
    const int pidfd = openPidfd(pid);
    if (pidfd < 0)
        throw PlatformException(PlatformError::fromErrno(errno, QStringLiteral("/proc/%1").arg(pid)));
    return std::make_shared<ChildProcessHandle>(pid, pidfd);
}

int ChildProcessHandle::openPidfd(pid_t pid)
{
    // Through syscall(): the glibc 2.36 header declares these without C linkage.
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

ChildProcessHandle::ChildProcessHandle(pid_t pid, int pidfd)
    : m_pid(pid)
    , m_pidfd(pidfd)
{
}

ChildProcessHandle::~ChildProcessHandle()
{
    ::close(m_pidfd);
}

bool ChildProcessHandle::isRunning() const
{
    // A pidfd turns readable when its process ends.
    pollfd entry{m_pidfd, POLLIN, 0};
    // The zero timeout makes this a check that never waits; just a result of 0, nothing readable
    // yet, counts as running.
    const int ready = ::poll(&entry, 1, 0);
    return ready == 0;
}

bool ChildProcessHandle::sendSignal(int signal) const
{
    // With a null siginfo the kernel fills in the details as it does for kill().
    return ::syscall(SYS_pidfd_send_signal, m_pidfd, signal, nullptr, 0) == 0;
}

void ChildProcessHandle::terminate() const
{
    sendSignal(SIGTERM);
}
