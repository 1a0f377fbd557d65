#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class ChildProcessHandle;

// The cancel, pause and resume state of one transfer, shared between whoever
// controls the transfer (the progress panel, on any thread) and the code that
// runs it. Providers that run a child process register it here, so pause
// stops, resume continues and cancel terminates the process's whole tree:
// the process, every descendant found under /proc and the process group it
// leads. Descendants are reached through pidfds, so a pid reused after a
// process ended is never signalled.
//
// Once cancelled, a token stays cancelled; resumeCount() only grows.
// Signals and the cancel callback run outside the token's state lock, so a
// callback may use the token. Thread-safe.
class TransferCancellationToken
{
public:
    TransferCancellationToken();
    ~TransferCancellationToken();
    TransferCancellationToken(const TransferCancellationToken&) = delete;
    TransferCancellationToken& operator=(const TransferCancellationToken&) = delete;

    // The token bound to this thread by a TransferScope, or null.
    static std::shared_ptr<TransferCancellationToken> current();

    bool isCancelled() const;
    bool isPaused() const;
    // How many resumes ended a pause.
    qint64 resumeCount() const;

    // Registers the child process of the running step, replacing any earlier
    // one. On a cancelled token the process tree is terminated at once and
    // nothing is stored; on a paused token the tree is stopped at once.
    void register_(std::shared_ptr<ChildProcessHandle> process);
    // Forgets the registered process without signalling it.
    void unregister();

    // A cancel action for work that is not a child process, replacing any
    // earlier one (which is dropped uncalled). On a cancelled token the
    // callback runs at once on the caller's thread and is not kept.
    void registerCancel(std::function<void()> callback);
    void unregisterCancel();

    // Marks the token cancelled; terminates the registered process tree
    // (SIGTERM to every member, then SIGCONT so a stopped tree can act on it)
    // and then calls the cancel callback. Process and callback stay
    // registered: a second cancel() reaches them again. Leaves isPaused()
    // as it was, and wakes every waitWhilePaused() and waitForCancellation().
    void cancel();
    // Marks the token paused (also when cancelled) and stops the registered
    // process tree with SIGSTOP.
    void pause();
    // Ends a pause (counting it) and continues the registered process tree
    // with SIGCONT; a resume without a pause counts nothing but still sends it.
    void resume();

    // Blocks while the token is paused and not cancelled; returns at once
    // otherwise. Woken by resume() and cancel(), not by polling.
    void waitWhilePaused() const;
    // Between two pieces of work: waits out a pause, then throws
    // operationCancelled once the token is cancelled.
    void checkpoint() const;
    // Blocks up to timeout or until the token is cancelled; true when cancelled.
    bool waitForCancellation(std::chrono::nanoseconds timeout) const;

private:
    static void terminateTree(const std::shared_ptr<ChildProcessHandle>& process);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    // Taken around every signalling of the tree (never while calling the
    // cancel callback), so a pause and a resume from two threads cannot
    // reach the tree in the opposite order of their state changes.
    std::mutex m_signalMutex;
    std::shared_ptr<ChildProcessHandle> m_process;
    std::function<void()> m_customCancel;
    // Written under m_mutex, so a waiter cannot miss a change; read without
    // it, as every chunk and every file of a copy asks them from each of
    // its threads.
    std::atomic<bool> m_isCancelled = false;
    std::atomic<bool> m_isPaused = false;
    qint64 m_resumeCount = 0;
};
