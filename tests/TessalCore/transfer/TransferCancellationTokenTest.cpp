/*
 * Tests the token through which a transfer is cancelled, paused and resumed, with real processes
 * and on its own. The process tests start a shell with children, register its handle and watch
 * through /proc and pidfds whether a signal reaches the whole tree, also when the token was paused
 * or cancelled before the process was registered. The others cover the cancel callback, the count
 * of resumes and the blocking waits, some of them with a second thread.
 */
#include "TessalCore/transfer/TransferCancellationToken.h"

#include "TessalCore/transfer/ChildProcessHandle.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QList>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Long enough for any machine to deliver a signal; the tests never wait it out.
constexpr auto kPatience = 30s;

// A shell started in its own session, as the process runner starts
// children. Its script prints the pid of each process it wants the test to
// follow, one per line.
class SpawnedShell
{
public:
    // Returns once the script has printed the announced number of pids, so a test that registers
    // the handle knows that those processes exist. Output comes through a pipe that takes the
    // place of the shell's stdout.
    SpawnedShell(const char* script, int announced)
    {
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A new session also makes the shell the leader of a new process group. Signals to that
        // group reach its descendants but not the test process.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        const char* argv[] = {"/bin/sh", "-c", script, nullptr};
        EXPECT_EQ(::posix_spawn(&m_pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(pipeFds[1]);
        // The write end has been closed on this side, so when the shell and its children end
        // without printing enough, fscanf meets the end of the file instead of blocking for good.
        FILE* output = ::fdopen(pipeFds[0], "r");
        for (int i = 0; i < announced; ++i) {
            int pid = 0;
            if (std::fscanf(output, "%d", &pid) != 1)
                break;
            // Still running, so the pid cannot have been reused yet.
            m_descendants.append(ChildProcessHandle::open(pid));
        }
        std::fclose(output);
        EXPECT_EQ(m_descendants.size(), announced);
        // The shell is a child of this process and is reaped only in the destructor, so its pid
        // stays its own even if it has already exited.
        m_handle = ChildProcessHandle::open(m_pid);
    }

    ~SpawnedShell()
    {
        // Nothing may outlive a failed test.
        for (const auto& process : m_descendants)
            process->sendSignal(SIGKILL);
        // Only the shell is a child of this process, so it alone is reaped here, and waitpid would
        // block if the shell were not killed first.
        m_handle->sendSignal(SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }

    const std::shared_ptr<ChildProcessHandle>& handle() const { return m_handle; }
    // The shell first, then the processes it announced. Others are not in it, such as the middle
    // shell of the Grandchildren case, which prints only the pids of its two sleeps.
    QList<std::shared_ptr<ChildProcessHandle>> tree() const { return QList{m_handle} + m_descendants; }

private:
    pid_t m_pid = -1;
    std::shared_ptr<ChildProcessHandle> m_handle;
    QList<std::shared_ptr<ChildProcessHandle>> m_descendants;
};

// The state letter follows the command name, which stands in parentheses and may itself hold
// spaces or a ')', hence the search from the end. In "42 (sleep) S 1" the last ')' is at index 9
// and the letter at 11. A process that is gone gives '?'.
char stateOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 ? '?' : text.at(close + 2);
}

// Signals land asynchronously: watch the process until it reaches the state.
bool reachesState(const ChildProcessHandle& process, bool stopped)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        // When asked for a process that is not stopped, every state but T will do, the '?' of a
        // vanished process included.
        if ((stateOf(process.pid()) == 'T') == stopped)
            return true;
        std::this_thread::yield();
    }
    return false;
}

// A pidfd becomes readable when its process ends, even if that process is not a child of the
// caller, so this also works for the descendants, which waitpid could not follow. A result of 0
// means that the time ran out.
bool ends(const ChildProcessHandle& process)
{
    pollfd entry{process.pidfd(), POLLIN, 0};
    return ::poll(&entry, 1, int(std::chrono::milliseconds(kPatience).count())) == 1;
}

// announced must match the number of pids the script prints. A larger number would leave the
// SpawnedShell constructor reading until the processes holding the pipe have ended.
struct TreeCase
{
    const char* name;
    const char* script;
    int announced;
};

class ProcessTreeControl : public testing::TestWithParam<TreeCase>
{
};

}  // namespace

TEST_P(ProcessTreeControl, CancelLeavesNoProcessBehind)
{
    SpawnedShell shell(GetParam().script, GetParam().announced);
    TransferCancellationToken token;
    token.register_(shell.handle());
    token.cancel();
    // The shell has not been reaped yet, but its pidfd reports the exit of a zombie too.
    for (const auto& process : shell.tree())
        EXPECT_TRUE(ends(*process)) << "pid " << process->pid();
}

TEST_P(ProcessTreeControl, PauseStopsTheTreeAndResumeContinuesIt)
{
    SpawnedShell shell(GetParam().script, GetParam().announced);
    TransferCancellationToken token;
    token.register_(shell.handle());

    token.pause();
    for (const auto& process : shell.tree())
        EXPECT_TRUE(reachesState(*process, true)) << "pid " << process->pid();

    token.resume();
    for (const auto& process : shell.tree())
        EXPECT_TRUE(reachesState(*process, false)) << "pid " << process->pid();
    // The count is of pauses ended, not of processes continued: one for the whole tree.
    EXPECT_EQ(token.resumeCount(), 1);
}

TEST_P(ProcessTreeControl, CancelEndsAPausedTree)
{
    SpawnedShell shell(GetParam().script, GetParam().announced);
    TransferCancellationToken token;
    token.register_(shell.handle());
    token.pause();
    // Waiting for the stop first ensures that the cancel below meets a stopped tree and not one
    // that is still running.
    for (const auto& process : shell.tree())
        ASSERT_TRUE(reachesState(*process, true));

    // A stopped process does not act on a plain SIGTERM until it is continued, so a cancel that
    // sent nothing else would fail here.
    token.cancel();
    for (const auto& process : shell.tree())
        EXPECT_TRUE(ends(*process)) << "pid " << process->pid();
    EXPECT_TRUE(token.isPaused());
}

// In the Orphans case exec turns the outer shell itself into a sleep, so the tree followed there
// is that process and the one it announced.
INSTANTIATE_TEST_SUITE_P(
    Trees, ProcessTreeControl,
    testing::Values(TreeCase{"SleepingChildren", "sleep 1000 & echo $!; sleep 1000 & echo $!; wait", 2},
                    TreeCase{"Grandchildren",
                             "sh -c 'sleep 1000 & echo $!; sleep 1000 & echo $!; wait' & wait", 2},
                    // The middle shell exits at once: its child is reached only through the process group.
                    TreeCase{"Orphans", "sh -c 'sleep 1000 & echo $!'; exec sleep 1000", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransferCancellationToken, RegisteringIntoAPausedTokenStopsTheTreeAtOnce)
{
    SpawnedShell shell("sleep 1000 & echo $!; wait", 1);
    TransferCancellationToken token;
    token.pause();
    token.register_(shell.handle());
    for (const auto& process : shell.tree())
        EXPECT_TRUE(reachesState(*process, true));
    token.cancel();
}

TEST(TransferCancellationToken, RegisteringIntoACancelledTokenTerminatesTheTree)
{
    SpawnedShell shell("sleep 1000 & echo $!; wait", 1);
    TransferCancellationToken token;
    token.cancel();
    token.register_(shell.handle());
    for (const auto& process : shell.tree())
        EXPECT_TRUE(ends(*process));
}

TEST(TransferCancellationToken, UnregisteredProcessIsNotSignalled)
{
    SpawnedShell shell("sleep 1000 & echo $!; wait", 1);
    TransferCancellationToken token;
    token.register_(shell.handle());
    token.unregister();
    token.pause();
    token.cancel();
    EXPECT_TRUE(shell.handle()->isRunning());
    EXPECT_NE(stateOf(shell.handle()->pid()), 'T');
}

TEST(TransferCancellationToken, CancelCallsTheCallbackEachTimeAndKeepsIt)
{
    TransferCancellationToken token;
    int calls = 0;
    token.registerCancel([&] { ++calls; });
    token.cancel();
    token.cancel();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(token.isCancelled());
}

TEST(TransferCancellationToken, CallbackMayUseTheToken)
{
    TransferCancellationToken token;
    bool sawCancelled = false;
    // The callback calls back into the token: if cancel held a plain mutex around the call, this
    // test would hang. It also unregisters itself while it runs, so the function being run must
    // outlive its removal from the token.
    token.registerCancel([&] {
        sawCancelled = token.isCancelled();
        token.unregisterCancel();
    });
    token.cancel();
    EXPECT_TRUE(sawCancelled);
}

TEST(TransferCancellationToken, CallbackRegisteredAfterCancelRunsAtOnceAndIsNotKept)
{
    TransferCancellationToken token;
    token.cancel();
    int calls = 0;
    token.registerCancel([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    token.cancel();
    EXPECT_EQ(calls, 1);
}

TEST(TransferCancellationToken, ReplacedOrUnregisteredCallbackIsNotCalled)
{
    TransferCancellationToken token;
    int first = 0;
    int second = 0;
    token.registerCancel([&] { ++first; });
    token.registerCancel([&] { ++second; });
    // Only the second callback is held at this point, so this cancel brings second to 1. The
    // cancel after the unregistering finds none to call.
    token.cancel();
    token.unregisterCancel();
    token.cancel();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(TransferCancellationToken, ResumeCountsOnlyResumesThatEndAPause)
{
    TransferCancellationToken token;
    token.resume();
    EXPECT_EQ(token.resumeCount(), 0);
    // Two pauses in a row are a single one: the first resume ends it and makes the count 1, the
    // next finds nothing to end.
    token.pause();
    token.pause();
    EXPECT_TRUE(token.isPaused());
    token.resume();
    token.resume();
    EXPECT_EQ(token.resumeCount(), 1);
    EXPECT_FALSE(token.isPaused());
}

TEST(TransferCancellationToken, PausedFlagSurvivesCancel)
{
    TransferCancellationToken token;
    token.pause();
    token.cancel();
    EXPECT_TRUE(token.isPaused());
    EXPECT_TRUE(token.isCancelled());
    // Cancelled: the wait ends although the token is still paused.
    token.waitWhilePaused();
}

TEST(TransferCancellationToken, PausedWaitEndsOnResumeOrCancelFromAnotherThread)
{
    for (const bool byCancel : {false, true}) {
        TransferCancellationToken token;
        token.pause();
        // The waiter may begin its wait before or after the token changes, and has to come back in
        // both orders. A missed wake-up would show as a join that never returns.
        std::thread waiter([&] { token.waitWhilePaused(); });
        if (byCancel)
            token.cancel();
        else
            token.resume();
        waiter.join();
        EXPECT_EQ(token.isCancelled(), byCancel);
    }
}

TEST(TransferCancellationToken, WaitForCancellationEndsWhenCancelled)
{
    TransferCancellationToken token;
    // With no time to wait, this only asks for the present state and gives false.
    EXPECT_FALSE(token.waitForCancellation(0ns));
    std::thread canceller([&] { token.cancel(); });
    // The limit is far beyond the length of a test run, so in practice only the other thread's
    // cancel can end this wait.
    EXPECT_TRUE(token.waitForCancellation(std::chrono::hours(24)));
    canceller.join();
}
