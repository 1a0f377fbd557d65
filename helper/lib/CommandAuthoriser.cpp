/*
 * Runs an external program for the verdict on one request and turns its exit status into a
 * HelperVerdict. authorise starts the program and then waits on two descriptors at once, the
 * child's pidfd and the client's socket. Either the child ends and its status decides, or the
 * client hangs up and the child is stopped.
 */
#include "helper/lib/CommandAuthoriser.h"

#include "helper/lib/HelperConstants.h"
#include "helper/lib/HelperLog.h"
#include "helper/lib/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>
#include <vector>

extern char** environ;

namespace {

constexpr int dismissedExit = 3;

// Starts the program with its arguments as they are, never through a
// shell, its output kept off the helper's protocol.
pid_t spawn(const QStringList& argv)
{
    // storage owns the bytes that pointers refers to, so it has to live until posix_spawn returns.
    std::vector<QByteArray> storage;
    for (const QString& argument : argv)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> pointers;
    for (QByteArray& argument : storage)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The child's standard output goes to the helper's standard error.
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the program has to be given as a path.
    const int error = posix_spawn(&pid, pointers.front(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

int exitStatus(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // A child ended by a signal has no exit code; the -1 makes authorise answer denied.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

CommandAuthoriser::CommandAuthoriser(const QString& program)
    : m_program(program)
{
}

QStringList CommandAuthoriser::arguments(const HelperAuthorisationRequest& request)
{
    // Pid 4242 with start time 98765 and uid 1000 is passed as "4242,98765,1000"; the start time
    // tells it from a later process with the same pid.
    QStringList result{QStringLiteral("--action-id"), HelperConstants::authorizationRightName,
                       QStringLiteral("--process"),
                       QStringLiteral("%1,%2,%3").arg(request.pid).arg(request.startTime).arg(request.uid),
                       QStringLiteral("--allow-user-interaction")};
    for (const auto& [name, value] : request.details)
        result << QStringLiteral("--detail") << name << value;
    return result;
}

HelperVerdict CommandAuthoriser::authorise(const HelperAuthorisationRequest& request, int clientFd)
{
    const pid_t pid = spawn(QStringList{m_program} + arguments(request));
    if (pid < 0) {
        HelperLog::write(QStringLiteral("cannot run the authoriser %1").arg(m_program));
        return HelperVerdict::denied;
    }
    const UniqueFd child(int(syscall(SYS_pidfd_open, pid, 0)));
    pollfd watched[2] = {{child.get(), POLLIN, 0}, {clientFd, POLLRDHUP, 0}};
    for (;;) {
        if (poll(watched, 2, -1) < 0 && errno != EINTR)
            break;
        // The child is looked at first, so an answer already given counts even if the client hangs
        // up at the same moment.
        if (watched[0].revents)
            break;
        if (watched[1].revents & (POLLRDHUP | POLLHUP | POLLERR)) {
            // The prompt is for a client that has gone: end it, run nothing.
            kill(pid, SIGTERM);
            // Reaps the stopped child so that it does not stay behind as a zombie; its status no
            // longer matters.
            exitStatus(pid);
            return HelperVerdict::clientGone;
        }
    }
    const int status = exitStatus(pid);
    if (status == 0)
        return HelperVerdict::allowed;
    return status == dismissedExit ? HelperVerdict::dismissed : HelperVerdict::denied;
}
