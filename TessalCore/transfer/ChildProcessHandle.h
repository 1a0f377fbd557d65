#pragma once

#include <sys/types.h>

#include <memory>

// A child process held by its pid and a pidfd. Signals go through the pidfd,
// so once the process has ended and been reaped, a new process that reuses
// its pid is never signalled. The handle neither starts nor reaps the process:
// its runner does both. Safe to use from any thread.
class ChildProcessHandle
{
public:
    // Opens a pidfd on pid. Call it before the child is reaped, while its pid
    // still names it. Throws PlatformException (with errno) when no pidfd
    // can be opened, naming /proc/<pid>.
    static std::shared_ptr<ChildProcessHandle> open(pid_t pid);

    // A pidfd on pid, or -1 with errno set.
    static int openPidfd(pid_t pid);

    // Takes ownership of pidfd, which must refer to pid.
    ChildProcessHandle(pid_t pid, int pidfd);
    ~ChildProcessHandle();
    ChildProcessHandle(const ChildProcessHandle&) = delete;
    ChildProcessHandle& operator=(const ChildProcessHandle&) = delete;

    pid_t pid() const { return m_pid; }
    int pidfd() const { return m_pidfd; }

    // False once the process has ended, reaped or not.
    bool isRunning() const;
    // Sends signal to this process alone; false when it has ended or the send failed.
    bool sendSignal(int signal) const;
    // The terminate request: SIGTERM.
    void terminate() const;

private:
    pid_t m_pid;
    int m_pidfd;
};
