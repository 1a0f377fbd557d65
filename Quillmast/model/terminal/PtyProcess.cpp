/*
 * Runs a child on a pseudo-terminal and moves its bytes through socket notifiers. start forks and
 * sets up the notifiers, write queues input that onWritable drains, and onReadable emits what the
 * child prints. The finished signal needs both the end of output and the child's exit, which
 * finishIfDone brings together. close hangs up the child instead and leaves the reaping to a
 * background thread.
 */
#include "Quillmast/model/terminal/PtyProcess.h"

#include "Quillmast/model/terminal/PTYError.h"
#include "TessalCore/core/PathCodec.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Owns the bytes of an argv or envp until exec.
struct CStrings
{
    // pointers refers into storage, whose items data() detaches from the caller's copies; both
    // must stay unchanged until exec.
    std::vector<QByteArray> storage;
    std::vector<char*> pointers;

    explicit CStrings(const std::vector<QByteArray>& items) : storage(items)
    {
        for (QByteArray& item : storage)
            pointers.push_back(item.data());
        pointers.push_back(nullptr);
    }
};

int openPidfd(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

// Runs between fork and exec, where a process that had other threads may only make
// async-signal-safe calls; hence the ready-made C strings.
[[noreturn]] void runChild(const char* program, char* const* argv, char* const* envp, const char* folder)
{
    if (folder[0] != '\0')
        (void)::chdir(folder);
    // The signal mask and ignored signals survive execve, so both are reset, or the program could
    // start deaf to SIGINT.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal = 1; signal < NSIG; ++signal)
        ::signal(signal, SIG_DFL);
    ::close_range(3, ~0U, 0);
    ::execve(program, argv, envp);
    ::_exit(127);
}

// Waits for a hung-up child off the GUI thread; one that ignores the
// hang-up is killed after a grace period, so no process is left behind.
void reapInBackground(pid_t pid, int pidfd)
{
    std::thread([pid, pidfd] {
        pollfd entry{pidfd, POLLIN, 0};
        // The pid cannot be reused before waitpid collects the child, so the signal still meets
        // the right group.
        if (pidfd < 0 || ::poll(&entry, 1, 3000) == 0)
            ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        if (pidfd >= 0)
            ::close(pidfd);
    }).detach();
}

} // namespace

PtyProcess::PtyProcess(QObject* parent) : QObject(parent)
{
}

PtyProcess::~PtyProcess()
{
    close();
}

void PtyProcess::start(const Launch& launch)
{
    close();
    std::vector<QByteArray> argv{PathCodec::encode(launch.programName)};
    for (const QString& argument : launch.arguments)
        argv.push_back(PathCodec::encode(argument));
    std::vector<QByteArray> envp;
    for (const QString& entry : launch.environment)
        envp.push_back(PathCodec::encode(entry));
    const CStrings childArgv(argv);
    const CStrings childEnvp(envp);
    const QByteArray program = PathCodec::encode(launch.program);
    const QByteArray folder = PathCodec::encode(launch.folder);
    winsize size{};
    size.ws_row = ushort(launch.rows);
    size.ws_col = ushort(launch.columns);

    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0)
        throw PTYError(PTYError::Kind::failedToCreatePTY, launch.program);
    if (pid == 0)
        runChild(program.constData(), childArgv.pointers.data(), childEnvp.pointers.data(), folder.constData());

    m_pid = pid;
    m_master = master;
    m_outputEnded = false;
    m_exited = false;
    m_exitCode.reset();
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyProcess::onReadable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // A terminal with room is writable all the time, so this stays off until input is left
    // waiting.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyProcess::onWritable);
    // The pidfd becomes readable when the child exits. Where it cannot be opened, the end of
    // output serves as the cue instead.
    m_pidfd = openPidfd(pid);
    if (m_pidfd >= 0) {
        ::fcntl(m_pidfd, F_SETFD, FD_CLOEXEC);
        m_exitNotifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
        connect(m_exitNotifier, &QSocketNotifier::activated, this, &PtyProcess::onExited);
    }
}

void PtyProcess::write(QByteArrayView bytes)
{
    if (m_master < 0 || bytes.isEmpty())
        return;
    m_pendingInput.append(bytes);
    onWritable();
}

void PtyProcess::onWritable()
{
    while (!m_pendingInput.isEmpty()) {
        const ssize_t written = ::write(m_master, m_pendingInput.constData(), size_t(m_pendingInput.size()));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN)
                m_pendingInput.clear();
            break;
        }
        m_pendingInput.remove(0, written);
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_pendingInput.isEmpty());
}

void PtyProcess::resize(int rows, int columns)
{
    if (m_master < 0)
        return;
    winsize size{};
    size.ws_row = ushort(rows);
    size.ws_col = ushort(columns);
    ::ioctl(m_master, TIOCSWINSZ, &size);
}

// While a job-controlling shell runs a command in a group of its own, tcgetpgrp returns that group
// and the answer is false.
bool PtyProcess::childHoldsForeground() const
{
    // The child leads a session of its own, so its group's id is its pid.
    return m_master >= 0 && m_pid > 0 && ::tcgetpgrp(m_master) == m_pid;
}

void PtyProcess::onReadable()
{
    char buffer[65536];
    // At most 16 reads of 65536 bytes, 1 MiB, per call; the notifier fires again for the rest, so
    // the event loop gets its turn.
    for (int round = 0; round < 16; ++round) {
        const ssize_t count = ::read(m_master, buffer, sizeof buffer);
        if (count > 0) {
            Q_EMIT dataReceived(QByteArray(buffer, count));
            // A receiver may call close(), which sets m_master to -1.
            if (m_master < 0)
                return;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN)
            return;
        // EOF or EIO: every holder of the terminal's other side has closed it.
        m_readNotifier->setEnabled(false);
        m_outputEnded = true;
        finishIfDone();
        return;
    }
}

void PtyProcess::onExited()
{
    m_exitNotifier->setEnabled(false);
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
        return;
    m_exited = true;
    if (WIFEXITED(status))
        m_exitCode = WEXITSTATUS(status);
    // Output still buffered in the master comes before the end.
    if (!m_outputEnded)
        onReadable();
    finishIfDone();
}

void PtyProcess::finishIfDone()
{
    // A background job still holding the terminal delays the end even after the child has exited;
    // without a pidfd, the end of output is enough to go on.
    if (!m_outputEnded || (!m_exited && m_pidfd >= 0))
        return;
    if (!m_exited) {
        int status = 0;
        if (::waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status))
            m_exitCode = WEXITSTATUS(status);
    }
    releaseNotifiers();
    ::close(m_master);
    // With both m_master and m_pid at -1 before the signal, a close() from a receiver returns at
    // once.
    m_master = -1;
    if (m_pidfd >= 0)
        ::close(m_pidfd);
    m_pidfd = -1;
    m_pid = -1;
    m_pendingInput.clear();
    Q_EMIT finished(m_exitCode);
}

void PtyProcess::releaseNotifiers()
{
    // This can run inside a notifier's own activated signal, hence deleteLater; disabling comes
    // before the descriptor is closed, as its number may be reused.
    for (QSocketNotifier** notifier : {&m_readNotifier, &m_writeNotifier, &m_exitNotifier}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
}

void PtyProcess::close()
{
    if (m_master < 0 && m_pid <= 0)
        return;
    releaseNotifiers();
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
    // A child already reaped must not be signalled, since its pid may belong to another process.
    // Otherwise the pidfd goes to the background thread, which closes it.
    if (m_pid > 0 && !m_exited) {
        ::kill(-m_pid, SIGHUP);
        reapInBackground(m_pid, m_pidfd);
    } else if (m_pidfd >= 0) {
        ::close(m_pidfd);
    }
    m_pidfd = -1;
    m_pid = -1;
    m_pendingInput.clear();
}
