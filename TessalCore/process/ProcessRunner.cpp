#include "TessalCore/process/ProcessRunner.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/process/SpawnedChild.h"
#include "TessalCore/transfer/ChildProcessHandle.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

using SteadyClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long a child may take to end after SIGTERM before it gets SIGKILL.
constexpr auto kTerminateGrace = 2s;
// How often a run with a token looks at it: cancel() signals the tree by
// itself, this only catches members that left it and children that ignore SIGTERM.
constexpr auto kTokenCheck = 50ms;
constexpr qsizetype kReadChunk = 256 * 1024;
// The most of standard output one pass reads before handing it on. A child
// that writes as fast as we read would otherwise grow one piece without
// end, copied at every growth; and a sink writing pieces to a local file
// wrote whole MiBs at well under the speed of pieces this size.
constexpr qsizetype kOutputPiece = kReadChunk;

enum class StopReason { none, timeout, cancelled, outputLimit };

// Appends what fd has to offer, up to limit bytes in all; false once the
// writer closed it (a pseudo-terminal reports that with EIO).
bool readAvailable(int fd, QByteArray& into, qsizetype limit = std::numeric_limits<qsizetype>::max())
{
    for (;;) {
        // Straight into the result: a bulk transfer is copied once less.
        const qsizetype start = into.size();
        // As much as the buffer has room for, in one call.
        const qsizetype wanted = std::min(std::max(kReadChunk, into.capacity() - start), limit - start);
        if (wanted <= 0)
            return true;
        into.resize(start + wanted);
        const ssize_t got = ::read(fd, into.data() + start, size_t(wanted));
        into.resize(start + std::max<qsizetype>(got, 0));
        if (got > 0)
            continue;
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 && errno == EAGAIN;
    }
}

// Appends as much of piece as fits under cap; dropped tells of the rest.
void appendCapped(QByteArray& into, const QByteArray& piece, qsizetype cap, bool& dropped)
{
    const qsizetype room = std::max<qsizetype>(cap - into.size(), 0);
    into.append(piece.constData(), std::min(room, piece.size()));
    if (piece.size() > room)
        dropped = true;
}

// Writes as much of the rest of input as the pipe takes. A child that quit
// reading makes the write fail with EPIPE; SIGPIPE is held back on this
// thread for the write so it cannot end the whole application.
// Returns false when no more can be written.
bool writeAvailable(int fd, const QByteArray& input, qsizetype& offset)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ssize_t wrote;
    do {
        wrote = ::write(fd, input.constData() + offset, size_t(input.size() - offset));
    } while (wrote < 0 && errno == EINTR);
    const int error = errno;
    if (wrote < 0 && error == EPIPE && !wasPending) {
        const timespec now{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (wrote > 0)
        offset += wrote;
    return offset < input.size() && (wrote >= 0 || error == EAGAIN);
}

// One run: feeds the child, drains its output and ends it when asked to.
class ChildRun
{
public:
    ChildRun(SpawnedChild& child, const ProcessRequest& request,
             std::shared_ptr<TransferCancellationToken> token)
        : m_child(child)
        , m_input(request.input.value_or(QByteArray()))
        , m_inputSource(request.inputSource)
        , m_reply(request.reply)
        , m_token(std::move(token))
        , m_idleTimeout(request.idleTimeout)
        , m_onOutput(request.onOutput)
        , m_keepOutput(request.keepOutput)
        , m_outputLimit(request.outputLimit)
        , m_streamCap(request.streamCap)
        , m_terminateGrace(request.terminateGrace.value_or(kTerminateGrace))
        , m_readAfterExit(request.readAfterExit)
        , m_onTick(request.onTick)
        , m_tickInterval(request.tickInterval)
        , m_outputInterval(request.outputInterval)
    {
        if (request.timeout)
            m_deadline = SteadyClock::now() + *request.timeout;
        m_lastActivity = SteadyClock::now();
        m_nextTick = m_lastActivity + m_tickInterval;
        m_outputDue = m_lastActivity;
    }

    ProcessResult wait()
    {
        while (!isDone())
            step();
        ProcessResult result = m_child.reap();
        result.standardOutput = std::move(m_output);
        result.standardError = std::move(m_error);
        result.outputDropped = m_outputDropped;
        result.errorDropped = m_errorDropped;
        if (m_stop == StopReason::timeout)
            result.stoppedBy = ProcessResult::Stop::timedOut;
        else if (m_stop == StopReason::outputLimit)
            result.stoppedBy = ProcessResult::Stop::outputLimit;
        else if (m_stop == StopReason::cancelled || (m_token && m_token->isCancelled()))
            result.stoppedBy = ProcessResult::Stop::cancelled;
        return result;
    }

private:
    bool isDone() const
    {
        if (!m_exited)
            return false;
        // After SIGKILL, a member that escaped the group may still hold the
        // pipes open: what the child itself wrote has arrived by now.
        const bool drained = !m_child.output.isValid() && !m_child.error.isValid();
        return drained || m_killed
            || (m_readAfterExit && SteadyClock::now() >= m_exitedAt + *m_readAfterExit);
    }

    void step()
    {
        pollfd entries[4];
        int count = 0;
        const auto watch = [&](const FileDescriptor& fd, short events) {
            if (fd.isValid())
                entries[count++] = pollfd{fd.get(), events, 0};
        };
        // A conversation's input waits open, unwatched, while nothing is pending.
        if (!m_reply || m_written < m_input.size())
            watch(m_child.input, POLLOUT);
        if (outputDue())
            watch(m_child.output, POLLIN);
        watch(m_child.error, POLLIN);
        if (!m_exited)
            entries[count++] = pollfd{m_child.handle->pidfd(), POLLIN, 0};
        const int ready = ::poll(entries, nfds_t(count), pollTimeout());
        if (ready < 0 && errno != EINTR)
            throw TessalError::unknown(PlatformError::fromErrno(errno, m_child.program));
        serve(entries, count);
        checkStop();
        tick();
    }

    void tick()
    {
        const auto now = SteadyClock::now();
        if (!m_onTick || now < m_nextTick)
            return;
        m_nextTick = now + m_tickInterval;
        m_onTick();
    }

    void serve(const pollfd* entries, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (entries[i].revents == 0)
                continue;
            const int fd = entries[i].fd;
            if (fd == m_child.input.get()) {
                if (!feedInput(fd))
                    m_child.input.reset();
            } else if (fd == m_child.output.get()) {
                const bool open = readOutput(fd);
                if (!open)
                    m_child.output.reset();
                if (m_outputInterval)
                    m_outputDue = SteadyClock::now() + *m_outputInterval;
            } else if (fd == m_child.error.get()) {
                const qsizetype before = m_error.size();
                if (!readError(fd))
                    m_child.error.reset();
                if (m_error.size() > before)
                    m_lastActivity = SteadyClock::now();
            } else {
                m_exited = true;
                m_exitedAt = SteadyClock::now();
                // Nobody reads any more bytes.
                m_child.input.reset();
            }
        }
    }

    // Once the child ended, what it left is read at once.
    bool outputDue() const { return !m_outputInterval || m_exited || SteadyClock::now() >= m_outputDue; }

    // False once no more input can or will be written.
    bool feedInput(int fd)
    {
        if (m_inputSource && m_written == m_input.size()) {
            m_input = m_inputSource();
            m_written = 0;
            if (m_input.isEmpty())
                return false;
        }
        const bool more = writeAvailable(fd, m_input, m_written);
        if (m_reply) {
            if (m_written < m_input.size())
                return more;
            m_input.clear();
            m_written = 0;
            return !m_replyEnded;
        }
        // A piece written whole leaves the pipe open for the next one.
        return more || (m_inputSource && m_written == m_input.size());
    }

    // One piece of standard output, read into the buffer of the last piece
    // unless a taker kept that one: a bulk transfer then touches no fresh
    // memory for each piece.
    bool readOutput(int fd)
    {
        if (m_piece.isDetached()) {
            m_piece.resize(0);
        } else {
            m_piece = QByteArray();
            m_piece.reserve(kOutputPiece);
        }
        const bool open = readAvailable(fd, m_piece, kOutputPiece);
        takeOutput(m_piece);
        return open;
    }

    // False once the writer closed standard error.
    bool readError(int fd)
    {
        if (!m_streamCap)
            return readAvailable(fd, m_error);
        QByteArray piece;
        const bool open = readAvailable(fd, piece, kOutputPiece);
        if (!piece.isEmpty())
            m_lastActivity = SteadyClock::now();
        appendCapped(m_error, piece, *m_streamCap, m_errorDropped);
        return open;
    }

    void takeOutput(const QByteArray& chunk)
    {
        if (chunk.isEmpty() || m_stop == StopReason::outputLimit)
            return;
        m_lastActivity = SteadyClock::now();
        if (m_onOutput)
            m_onOutput(chunk);
        if (m_keepOutput && m_streamCap)
            appendCapped(m_output, chunk, *m_streamCap, m_outputDropped);
        else if (m_keepOutput)
            m_output.append(chunk);
        if (m_outputLimit && m_output.size() > *m_outputLimit && m_stop == StopReason::none)
            beginStop(StopReason::outputLimit, m_lastActivity);
        if (m_reply && !m_replyEnded)
            answer(chunk);
    }

    void answer(const QByteArray& chunk)
    {
        const std::optional<QByteArray> next = m_reply(chunk);
        if (next)
            m_input.append(*next);
        else
            m_replyEnded = true;
        if (m_replyEnded && m_written == m_input.size())
            m_child.input.reset();
    }

    std::optional<SteadyClock::time_point> nextDeadline() const
    {
        if (!m_idleTimeout)
            return m_deadline;
        const auto idle = m_lastActivity + *m_idleTimeout;
        return m_deadline ? std::min(*m_deadline, idle) : idle;
    }

    void checkStop()
    {
        const auto now = SteadyClock::now();
        // A paused child writes nothing; the pause is the user's, not a stall.
        if (m_idleTimeout && m_token && m_token->isPaused())
            m_lastActivity = now;
        if (m_stop == StopReason::none) {
            const auto deadline = nextDeadline();
            if (m_token && m_token->isCancelled())
                beginStop(StopReason::cancelled, now);
            else if (deadline && now >= *deadline)
                beginStop(StopReason::timeout, now);
        } else if (!m_killed && now >= m_killAt) {
            m_child.signalGroup(SIGKILL);
            m_killed = true;
        }
    }

    void beginStop(StopReason reason, SteadyClock::time_point now)
    {
        m_stop = reason;
        m_child.signalGroup(SIGTERM);
        // A paused (stopped) child acts on SIGTERM only once continued.
        m_child.signalGroup(SIGCONT);
        m_killAt = now + m_terminateGrace;
    }

    int pollTimeout() const
    {
        std::optional<SteadyClock::time_point> wake;
        if (m_stop == StopReason::none)
            wake = nextDeadline();
        else if (!m_killed)
            wake = m_killAt;
        if (m_exited && m_readAfterExit) {
            const auto readEnd = m_exitedAt + *m_readAfterExit;
            wake = wake ? std::min(*wake, readEnd) : readEnd;
        }
        auto timeout = std::chrono::milliseconds(-1);
        if (wake)
            timeout = std::max(0ms, std::chrono::ceil<std::chrono::milliseconds>(*wake - SteadyClock::now()));
        if (m_token && m_stop == StopReason::none)
            timeout = timeout < 0ms ? kTokenCheck : std::min(timeout, std::chrono::milliseconds(kTokenCheck));
        if (m_child.output.isValid() && !outputDue()) {
            const auto toRead = std::max(
                0ms, std::chrono::ceil<std::chrono::milliseconds>(m_outputDue - SteadyClock::now()));
            timeout = timeout < 0ms ? toRead : std::min(timeout, toRead);
        }
        if (m_onTick && !m_exited) {
            const auto toTick = std::max(
                0ms, std::chrono::ceil<std::chrono::milliseconds>(m_nextTick - SteadyClock::now()));
            timeout = timeout < 0ms ? toTick : std::min(timeout, toTick);
        }
        return int(timeout.count());
    }

    SpawnedChild& m_child;
    QByteArray m_input;
    const std::function<QByteArray()> m_inputSource;
    const std::function<std::optional<QByteArray>(const QByteArray&)> m_reply;
    bool m_replyEnded = false;
    std::shared_ptr<TransferCancellationToken> m_token;
    std::optional<SteadyClock::time_point> m_deadline;
    const std::optional<std::chrono::milliseconds> m_idleTimeout;
    const std::function<void(const QByteArray&)> m_onOutput;
    const bool m_keepOutput;
    const std::optional<qsizetype> m_outputLimit;
    const std::optional<qsizetype> m_streamCap;
    const std::chrono::milliseconds m_terminateGrace;
    const std::optional<std::chrono::milliseconds> m_readAfterExit;
    SteadyClock::time_point m_exitedAt;
    bool m_outputDropped = false;
    bool m_errorDropped = false;
    const std::function<void()> m_onTick;
    const std::chrono::milliseconds m_tickInterval;
    SteadyClock::time_point m_nextTick;
    const std::optional<std::chrono::milliseconds> m_outputInterval;
    SteadyClock::time_point m_outputDue;
    SteadyClock::time_point m_lastActivity;
    SteadyClock::time_point m_killAt;
    qsizetype m_written = 0;
    QByteArray m_output;
    QByteArray m_piece;
    QByteArray m_error;
    StopReason m_stop = StopReason::none;
    bool m_exited = false;
    bool m_killed = false;
};

// Keeps the child registered with the token for the run's life.
class TokenRegistration
{
public:
    TokenRegistration(std::shared_ptr<TransferCancellationToken> token, const SpawnedChild& child)
        : m_token(std::move(token))
    {
        if (m_token)
            m_token->register_(child.handle);
    }
    ~TokenRegistration()
    {
        if (m_token)
            m_token->unregister();
    }
    TokenRegistration(const TokenRegistration&) = delete;
    TokenRegistration& operator=(const TokenRegistration&) = delete;

private:
    std::shared_ptr<TransferCancellationToken> m_token;
};

}  // namespace

ProcessResult ProcessRunner::run(const ProcessRequest& request)
{
    ProcessResult result = runToEnd(request);
    if (result.stoppedBy == ProcessResult::Stop::timedOut)
        throw TessalError::timeout();
    if (result.stoppedBy == ProcessResult::Stop::cancelled)
        throw TessalError::operationCancelled();
    return result;
}

ProcessResult ProcessRunner::runToEnd(const ProcessRequest& request)
{
    auto token = TransferCancellationToken::current();
    if (token && token->isCancelled()) {
        ProcessResult result;
        result.stoppedBy = ProcessResult::Stop::cancelled;
        return result;
    }
    SpawnedChild child(request);
    TokenRegistration registration(token, child);
    ChildRun run(child, request, token);
    return run.wait();
}
