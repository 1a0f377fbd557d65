// qm-tool-guard PROGRAM ARGV0 [ARGUMENT...]: the application starts each tool
// under this program, in the tool's own session. It runs PROGRAM as its child
// with ARGV0 and the arguments, and ends with the tool's own exit status or
// signal. Descriptor 3 is the read end of a pipe whose write end only the
// application holds: once it reads as closed the application is gone, a crash
// included, and the tool and everything it started are killed, also what left
// the tool's session or lost its parent. Descriptor 4, when a pipe, gets the
// errno of a tool that could not be started, or is closed once it started.
#include "DescendantReaper.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kLifeline = 3;
constexpr int kStartReport = 4;

bool isPipe(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

// execFailed closes when the exec succeeds; else it carries the errno.
[[noreturn]] void runTool(char** argv, const sigset_t& mask, int execFailed)
{
    ::close(kLifeline);
    ::close(kStartReport);
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    ::execv(argv[1], argv + 2);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(execFailed, &error, sizeof error);
    std::fprintf(stderr, "qm-tool-guard: %s: %s\n", argv[1], std::strerror(error));
    ::_exit(error == ENOENT ? 127 : 126);
}

// Hands the application the tool's exec errno, or nothing once it started.
void reportStart(int execFailed)
{
    int error = 0;
    ssize_t got;
    do {
        got = ::read(execFailed, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(execFailed);
    if (got == ssize_t(sizeof error) && isPipe(kStartReport)) {
        [[maybe_unused]] const ssize_t written = ::write(kStartReport, &error, sizeof error);
    }
    ::close(kStartReport);
}

// Signals meant for the tool reach it through its process group, which this
// process leads; this process only waits to hand on the tool's status.
void ignoreTerminationSignals()
{
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM})
        ::signal(signal, SIG_IGN);
}

// The guard keeps no end of the tool's streams open, so the application sees
// them close when the tool and its children close them.
void releaseStandardStreams()
{
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        ::dup2(null, fd);
    if (null > STDERR_FILENO)
        ::close(null);
}

bool lifelineClosed(const pollfd& lifeline)
{
    if (lifeline.revents & (POLLHUP | POLLERR | POLLNVAL))
        return true;
    if (!(lifeline.revents & POLLIN))
        return false;
    char byte;
    return ::read(kLifeline, &byte, 1) == 0;
}

enum class Outcome { ToolEnded, ApplicationGone, CannotWatch };

Outcome waitForTool(pid_t tool, int signals, bool hasLifeline, int& status)
{
    if (signals < 0)
        return Outcome::CannotWatch;
    for (;;) {
        pollfd fds[2] = {{signals, POLLIN, 0}, {hasLifeline ? kLifeline : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return Outcome::CannotWatch;
        }
        if (lifelineClosed(fds[1]))
            return Outcome::ApplicationGone;
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info;
            [[maybe_unused]] const ssize_t got = ::read(signals, &info, sizeof info);
            int childStatus = 0;
            for (pid_t ended; (ended = ::waitpid(-1, &childStatus, WNOHANG)) > 0;) {
                if (ended == tool) {
                    status = childStatus;
                    return Outcome::ToolEnded;
                }
            }
        }
    }
}

[[noreturn]] void endAsTool(int status)
{
    if (WIFEXITED(status))
        ::_exit(WEXITSTATUS(status));
    const int signal = WTERMSIG(status);
    // The tool already left its core, if any.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: qm-tool-guard PROGRAM ARGV0 [ARGUMENT...]\n", stderr);
        return 127;
    }
    const bool hasLifeline = isPipe(kLifeline);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Blocked across the fork: a signal must not end the guard before it
    // ignores what the tool's group is sent.
    sigset_t all;
    sigset_t original;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &original);
    int execFailed[2];
    if (::pipe2(execFailed, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "qm-tool-guard: %s: %s\n", argv[1], std::strerror(errno));
        return 126;
    }
    const pid_t tool = ::fork();
    if (tool < 0) {
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(kStartReport, &error, sizeof error);
        std::fprintf(stderr, "qm-tool-guard: %s: %s\n", argv[1], std::strerror(error));
        return 126;
    }
    if (tool == 0)
        runTool(argv, original, execFailed[1]);
    ::close(execFailed[1]);
    reportStart(execFailed[0]);

    ignoreTerminationSignals();
    sigset_t childEnded;
    sigemptyset(&childEnded);
    sigaddset(&childEnded, SIGCHLD);
    ::sigprocmask(SIG_SETMASK, &childEnded, nullptr);
    const int signals = ::signalfd(-1, &childEnded, SFD_CLOEXEC);
    releaseStandardStreams();

    int status = 0;
    switch (waitForTool(tool, signals, hasLifeline, status)) {
    case Outcome::ApplicationGone: DescendantReaper::killAll(); ::_exit(128 + SIGKILL);
    case Outcome::CannotWatch:
        while (::waitpid(tool, &status, 0) < 0 && errno == EINTR) { }
        break;
    case Outcome::ToolEnded: break;
    }
    DescendantReaper::reapEnded();
    endAsTool(status);
}
