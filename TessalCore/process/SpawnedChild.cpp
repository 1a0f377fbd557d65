#include "TessalCore/process/SpawnedChild.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/process/ApplicationLifeline.h"
#include "TessalCore/process/ProcessRequest.h"
#include "TessalCore/transfer/ChildProcessHandle.h"
#include "TessalCore/transfer/ProcessTree.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace {

struct Pipe
{
    FileDescriptor read;
    FileDescriptor write;
};

Pipe makePipe(const QString& program)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw TessalError::unknown(PlatformError::fromErrno(errno, program));
    return {FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

// Bulk transfers go through these pipes: at the default 64 KiB the child
// and this process wake each other for every few pieces. Where the system
// refuses the size, the pipe works as it is.
void widen(const Pipe& pipe)
{
    constexpr int kBulkPipeBytes = 1024 * 1024;
    ::fcntl(pipe.write.get(), F_SETPIPE_SZ, kBulkPipeBytes);
}

void makeNonBlocking(const FileDescriptor& fd)
{
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
}

// argv or envp for posix_spawn: the bytes live in the list, the pointers here.
class CStringArray
{
public:
    explicit CStringArray(QByteArrayList strings)
        : m_strings(std::move(strings))
    {
        for (QByteArray& string : m_strings)
            m_pointers.push_back(string.data());
        m_pointers.push_back(nullptr);
    }

    char* const* get() const { return m_pointers.data(); }

private:
    QByteArrayList m_strings;
    std::vector<char*> m_pointers;
};

// The guard runs the tool by its path as its child: GUARD PATH ARGV0 ARGUMENTS.
CStringArray argumentVector(const ProcessRequest& request, const QByteArray& guardedPath)
{
    QByteArrayList strings;
    if (!guardedPath.isEmpty())
        strings << PathCodec::encode(ApplicationLifeline::guardProgram()) << guardedPath;
    strings.append(PathCodec::encode(request.program));
    for (const QString& argument : request.arguments)
        strings.append(PathCodec::encode(argument));
    return CStringArray(std::move(strings));
}

// The inherited environment stays bytes: a variable naming a path (HOME,
// GIT_DIR) reaches the child exactly, whatever its encoding.
CStringArray environmentVector(const ProcessRequest& request)
{
    QByteArrayList strings;
    for (char** entry = environ; *entry; ++entry)
        strings.append(QByteArray(*entry));
    for (const auto& [name, value] : request.environment) {
        const QByteArray prefix = PathCodec::encode(name) + '=';
        strings.removeIf([&](const QByteArray& entry) { return entry.startsWith(prefix); });
        strings.append(prefix + PathCodec::encode(value));
    }
    return CStringArray(std::move(strings));
}

void checkWorkingDirectory(const QString& path)
{
    if (path.isEmpty())
        return;
    if (!LocalFileInfo::exists(path))
        throw TessalError::notFound(path);
    if (!LocalFileInfo::isFolder(path))
        throw TessalError::notADirectory(path);
}

TessalError startFailure(int error, const QString& program)
{
    if (error == ENOENT)
        return TessalError::notFound(program);
    if (error == EACCES)
        return TessalError::permissionDenied(program);
    return TessalError::unknown(PlatformError::fromErrno(error, program));
}

int executableError(const QByteArray& path)
{
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        return errno;
    return S_ISREG(info.st_mode) && ::access(path.constData(), X_OK) == 0 ? 0 : EACCES;
}

// posix_spawnp's lookup, done here because the guard execs the tool by its
// path, and a missing program must fail here as the spawn itself would.
QByteArray resolveProgram(const QString& program)
{
    const QByteArray name = PathCodec::encode(program);
    if (name.contains('/')) {
        if (const int error = executableError(name))
            throw startFailure(error, program);
        return name;
    }
    const char* searchPath = ::getenv("PATH");
    int error = ENOENT;
    for (const QByteArray& folder : QByteArray(searchPath ? searchPath : "/bin:/usr/bin").split(':')) {
        const QByteArray candidate = (folder.isEmpty() ? QByteArray(".") : folder) + '/' + name;
        const int found = executableError(candidate);
        if (found == 0)
            return candidate;
        if (found == EACCES)
            error = EACCES;
    }
    throw startFailure(error, program);
}

// What the guard reports: the errno of a tool it could not exec, or 0 once
// it started (the report closes without a word).
int toolStartError(const FileDescriptor& report)
{
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report.get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    return got == ssize_t(sizeof error) ? error : 0;
}

// Every child runs under the guard, which ends it with this process, a
// crash included. Empty: no guard is installed, the child is started directly.
QByteArray guardedPath(const ProcessRequest& request)
{
    if (ApplicationLifeline::guardProgram().isEmpty() || ApplicationLifeline::readEnd() < 0)
        return {};
    return resolveProgram(request.program);
}

class SpawnAttributes
{
public:
    SpawnAttributes()
    {
        posix_spawnattr_init(&m_attributes);
        // The application ignores SIGPIPE and its threads may block signals;
        // a child must start with neither.
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&m_attributes, &all);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        posix_spawnattr_setflags(&m_attributes,
                                 POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

// The parent's side of a new pseudo-terminal and the name of the child's side.
struct Terminal
{
    FileDescriptor parentSide;
    QByteArray childSide;
};

Terminal openTerminal(const QString& program)
{
    FileDescriptor parentSide(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    char name[128];
    if (!parentSide.isValid() || ::grantpt(parentSide.get()) != 0 || ::unlockpt(parentSide.get()) != 0
        || ::ptsname_r(parentSide.get(), name, sizeof name) != 0)
        throw TessalError::unknown(PlatformError::fromErrno(errno, program));
    // Meters fit their line to the width; without one some tools assume none.
    const winsize size{24, 80, 0, 0};
    ::ioctl(parentSide.get(), TIOCSWINSZ, &size);
    return {std::move(parentSide), QByteArray(name)};
}

class SpawnFileActions
{
public:
    SpawnFileActions(int input, int output, int error, const QString& workingDirectory,
                     const QByteArray& terminal, int lifeline, int startReport)
        : m_directory(PathCodec::encode(workingDirectory))
    {
        posix_spawn_file_actions_init(&m_actions);
        if (terminal.isEmpty()) {
            posix_spawn_file_actions_adddup2(&m_actions, input, STDIN_FILENO);
            posix_spawn_file_actions_adddup2(&m_actions, output, STDOUT_FILENO);
        } else {
            // The child is a session leader by now: opening the terminal makes
            // it its controlling terminal, with the child's group in front.
            posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, terminal.constData(), O_RDWR, 0);
            posix_spawn_file_actions_adddup2(&m_actions, STDIN_FILENO, STDOUT_FILENO);
        }
        posix_spawn_file_actions_adddup2(&m_actions, error, STDERR_FILENO);
        if (!m_directory.isEmpty())
            posix_spawn_file_actions_addchdir_np(&m_actions, m_directory.constData());
        // The guard watches the lifeline as its descriptor 3 and tells on 4
        // whether the tool started.
        int firstClosed = STDERR_FILENO + 1;
        if (lifeline >= 0) {
            // The lifeline lies above 4; the report, where it is 3 itself,
            // must be moved before the lifeline takes 3.
            const int lifelineTarget = firstClosed++;
            const int reportTarget = firstClosed++;
            if (startReport == lifelineTarget)
                posix_spawn_file_actions_adddup2(&m_actions, startReport, reportTarget);
            posix_spawn_file_actions_adddup2(&m_actions, lifeline, lifelineTarget);
            if (startReport != lifelineTarget)
                posix_spawn_file_actions_adddup2(&m_actions, startReport, reportTarget);
        }
        // Descriptors that other threads opened without O_CLOEXEC stay ours.
        posix_spawn_file_actions_addclosefrom_np(&m_actions, firstClosed);
    }
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&m_actions); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;

    const posix_spawn_file_actions_t* get() const { return &m_actions; }

private:
    QByteArray m_directory;
    posix_spawn_file_actions_t m_actions;
};

}  // namespace

SpawnedChild::SpawnedChild(const ProcessRequest& request)
    : program(request.program)
{
    checkWorkingDirectory(request.workingDirectory);
    Terminal terminal;
    if (request.terminal)
        terminal = openTerminal(program);
    Pipe inputPipe;
    if (request.terminal) {
        // Unused: the terminal is the child's standard input.
    } else if (request.inputSource || request.reply || (request.input && !request.input->isEmpty())) {
        inputPipe = makePipe(program);
        widen(inputPipe);
    } else {
        inputPipe.read = FileDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!inputPipe.read.isValid())
            throw TessalError::unknown(PlatformError::fromErrno(errno, QStringLiteral("/dev/null")));
    }
    Pipe outputPipe;
    const bool outputToFile = !request.terminal && request.outputFile >= 0;
    if (!request.terminal && !outputToFile) {
        outputPipe = makePipe(program);
        widen(outputPipe);
    }
    Pipe errorPipe = makePipe(program);

    const QByteArray toolPath = guardedPath(request);
    const bool guarded = !toolPath.isEmpty();
    const CStringArray arguments = argumentVector(request, toolPath);
    const CStringArray environment = environmentVector(request);
    const SpawnAttributes attributes;
    Pipe startReport;
    if (guarded)
        startReport = makePipe(program);
    const SpawnFileActions actions(inputPipe.read.get(),
                                   outputToFile ? request.outputFile : outputPipe.write.get(),
                                   errorPipe.write.get(), request.workingDirectory, terminal.childSide,
                                   guarded ? ApplicationLifeline::readEnd() : -1, startReport.write.get());
    const QByteArray path = PathCodec::encode(guarded ? ApplicationLifeline::guardProgram() : program);
    // A bare name is looked up in PATH, as a shell would; a path is taken as it is.
    const auto spawn = guarded || program.contains(QLatin1Char('/')) ? ::posix_spawn : ::posix_spawnp;
    const int failed = spawn(&m_pid, path.constData(), actions.get(), attributes.get(), arguments.get(),
                             environment.get());
    if (failed != 0)
        throw startFailure(failed, program);
    if (guarded) {
        startReport.write.reset();
        if (const int error = toolStartError(startReport.read)) {
            ::waitpid(m_pid, nullptr, 0);
            throw startFailure(error, program);
        }
    }

    const int pidfd = ChildProcessHandle::openPidfd(m_pid);
    if (pidfd < 0) {
        const int error = errno;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        throw TessalError::unknown(PlatformError::fromErrno(error, program));
    }
    handle = std::make_shared<ChildProcessHandle>(m_pid, pidfd);
    m_tree = std::make_unique<ProcessTree>(handle);
    input = std::move(inputPipe.write);
    output = request.terminal ? std::move(terminal.parentSide) : std::move(outputPipe.read);
    error = std::move(errorPipe.read);
    for (const FileDescriptor* fd : {&input, &output, &error}) {
        if (fd->isValid())
            makeNonBlocking(*fd);
    }
}

SpawnedChild::~SpawnedChild()
{
    if (m_reaped)
        return;
    signalGroup(SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
}

void SpawnedChild::signalGroup(int signal)
{
    m_tree->signal(signal);
    // The tree reaches the group only while the child runs; members left
    // behind by a child that already ended are reached here, and the unreaped
    // child keeps its pid, the group's id, from being reused.
    if (!m_reaped)
        ::kill(-m_pid, signal);
}

ProcessResult SpawnedChild::reap()
{
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(m_pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    m_reaped = true;
    ProcessResult result;
    if (waited == m_pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (waited == m_pid && WIFSIGNALED(status))
        result.terminatingSignal = WTERMSIG(status);
    return result;
}
