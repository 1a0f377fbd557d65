/*
 * Carries cancel, pause and resume from a controlling thread to the threads doing the transfer.
 * Each request changes the state under m_mutex and signals the registered process tree after
 * releasing it; cancel() and resume() also wake waiting threads. Worker code meets the state
 * through checkpoint() and the two waits. m_signalMutex spans both the state change and the
 * signalling, and where both mutexes are needed it is taken first; the reverse order could
 * deadlock.
 */
#include "TessalCore/transfer/TransferCancellationToken.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/transfer/ChildProcessHandle.h"
#include "TessalCore/transfer/ProcessTree.h"
#include "TessalCore/transfer/TransferScope.h"

#include <csignal>

namespace {

bool isRunning(const std::shared_ptr<ChildProcessHandle>& process)
{
    return process && process->isRunning();
}

}  // namespace

TransferCancellationToken::TransferCancellationToken() = default;

TransferCancellationToken::~TransferCancellationToken() = default;

std::shared_ptr<TransferCancellationToken> TransferCancellationToken::current()
{
    return TransferScope::current().token;
}

bool TransferCancellationToken::isCancelled() const
{
    return m_isCancelled.load();
}

bool TransferCancellationToken::isPaused() const
{
    return m_isPaused.load();
}

qint64 TransferCancellationToken::resumeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_resumeCount;
}

void TransferCancellationToken::register_(std::shared_ptr<ChildProcessHandle> process)
{
    if (!process)
        return;
    std::lock_guard signalling(m_signalMutex);
    bool cancelled;
    bool paused;
    {
        // Flags are read and the process stored under one lock: a cancel or pause either came
        // earlier and is seen here, or comes later and finds the process.
        std::lock_guard lock(m_mutex);
        cancelled = m_isCancelled;
        paused = m_isPaused;
        if (!cancelled)
            m_process = process;
    }
    if (!process->isRunning())
        return;
    // A process started after the user cancelled must not be left running.
    if (cancelled)
        terminateTree(process);
    else if (paused)
        ProcessTree(process).signal(SIGSTOP);
}

void TransferCancellationToken::unregister()
{
    std::lock_guard lock(m_mutex);
    m_process.reset();
}

void TransferCancellationToken::registerCancel(std::function<void()> callback)
{
    {
        // Checked and stored in one step, so a concurrent cancel() either finds the callback or
        // has already set the flag, and the callback then runs below.
        std::lock_guard lock(m_mutex);
        if (!m_isCancelled) {
            m_customCancel = std::move(callback);
            return;
        }
    }
    if (callback)
        callback();
}

void TransferCancellationToken::unregisterCancel()
{
    std::lock_guard lock(m_mutex);
    m_customCancel = nullptr;
}

void TransferCancellationToken::cancel()
{
    std::function<void()> callback;
    {
        std::lock_guard signalling(m_signalMutex);
        std::shared_ptr<ChildProcessHandle> process;
        {
            std::lock_guard lock(m_mutex);
            m_isCancelled = true;
            process = m_process;
            callback = m_customCancel;
        }
        m_changed.notify_all();
        if (isRunning(process))
            terminateTree(process);
    }
    // Both mutexes are released by now. Neither is recursive, so a callback that calls resume() or
    // unregisterCancel() would otherwise lock up.
    if (callback)
        callback();
}

void TransferCancellationToken::pause()
{
    std::lock_guard signalling(m_signalMutex);
    std::shared_ptr<ChildProcessHandle> process;
    {
        std::lock_guard lock(m_mutex);
        // No waiter is notified: the waits end on a resume or a cancel, never on a pause.
        m_isPaused = true;
        process = m_process;
    }
    if (isRunning(process))
        ProcessTree(process).signal(SIGSTOP);
}

void TransferCancellationToken::resume()
{
    std::lock_guard signalling(m_signalMutex);
    std::shared_ptr<ChildProcessHandle> process;
    {
        std::lock_guard lock(m_mutex);
        // Two pauses followed by two resumes add one, because the second resume finds the flag
        // already cleared.
        if (m_isPaused)
            ++m_resumeCount;
        m_isPaused = false;
        process = m_process;
    }
    m_changed.notify_all();
    if (isRunning(process))
        ProcessTree(process).signal(SIGCONT);
}

void TransferCancellationToken::waitWhilePaused() const
{
    // Spares the usual unpaused caller the mutex; the predicate below checks again under the lock.
    if (!m_isPaused.load())
        return;
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_isPaused.load() || m_isCancelled.load(); });
}

void TransferCancellationToken::checkpoint() const
{
    // The wait comes first: a cancel during the pause ends it, and the check after it then throws.
    waitWhilePaused();
    if (isCancelled())
        throw TessalError::operationCancelled();
}

bool TransferCancellationToken::waitForCancellation(std::chrono::nanoseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // The predicate absorbs spurious wake-ups, and its value is the result even at the timeout.
    return m_changed.wait_for(lock, timeout, [this] { return m_isCancelled.load(); });
}

void TransferCancellationToken::terminateTree(const std::shared_ptr<ChildProcessHandle>& process)
{
    // Stop the tree first: a running parent that dies of SIGTERM would hand
    // its children to init before the walk reaches them. Every member then
    // gets SIGTERM, and SIGCONT so that a stopped member can act on it.
    ProcessTree tree(process);
    tree.signal(SIGSTOP);
    // Both resends rely on the members the SIGSTOP walk collected, so they must go through this
    // same tree object.
    tree.resignal(SIGTERM);
    tree.resignal(SIGCONT);
}
