/*
 * Starts a program through two forks and tells the caller whether its exec succeeded. The middle
 * process opens a new session, forks the grandchild and exits at once, which leaves the grandchild
 * to be adopted. A close-on-exec pipe links the grandchild to start: a StartFailure read from it
 * becomes an exception, and end of file means the program is running.
 */
#include "TessalCore/process/DetachedLaunch.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/PlatformError.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

// What the grandchild reports through the pipe when it cannot start.
struct StartFailure
{
    int errorNumber = 0;
    bool inFolder = false;
};

void sendFailure(int pipe, StartFailure failure)
{
    [[maybe_unused]] const ssize_t written = ::write(pipe, &failure, sizeof failure);
}

// Only async-signal-safe calls run between fork and exec.
[[noreturn]] void execGrandchild(const char* program, char* const* argv, const char* folder, int pipe)
{
    if (folder && ::chdir(folder) != 0) {
        sendFailure(pipe, {errno, true});
        ::_exit(127);
    }
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
    // The launcher's own signal set-up is no business of the program's.
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execvp(program, argv);
    sendFailure(pipe, {errno, false});
    ::_exit(127);
}

}  // namespace

void DetachedLaunch::start(const QString& program, const QStringList& arguments,
                           const QString& workingDirectory)
{
    const QByteArray folder = PathCodec::encode(workingDirectory);
    std::vector<QByteArray> encoded;
    encoded.push_back(PathCodec::encode(program));
    for (const QString& argument : arguments)
        encoded.push_back(PathCodec::encode(argument));
    // The pointers lead into the buffers of encoded, which must stay unchanged until the exec. The
    // vector is built before the fork because allocating memory is not async-signal-safe.
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The pipe closes on a successful exec; an exec that fails writes its errno first.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        throw PlatformException(PlatformError::fromErrno(errno, program));
    const pid_t child = ::fork();
    if (child < 0) {
        // Saved first, since the close calls may overwrite errno.
        const int failure = errno;
        ::close(report[0]);
        ::close(report[1]);
        throw PlatformException(PlatformError::fromErrno(failure, program));
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
            execGrandchild(argv.front(), argv.data(), folder.isEmpty() ? nullptr : folder.constData(),
                           report[1]);
        if (grandchild < 0)
            sendFailure(report[1], {errno, false});
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    // The middle process exits right after its fork, so this wait is short; it collects that
    // process, which would otherwise remain a zombie.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    StartFailure failure;
    ssize_t got = 0;
    // End of file comes only when each copy of the write end is closed: the parent's above, the
    // middle process's at its exit, and the grandchild's at exec or exit. Keeping the parent's
    // copy open would block this read for good after a successful start.
    do {
        got = ::read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == sizeof failure)
        throw PlatformException(
            PlatformError::fromErrno(failure.errorNumber, failure.inFolder ? workingDirectory : program));
}
