/*
 * Checks that tools run as children of a guard program, that the caller sees the same arguments,
 * errors and exit status as without it, and that nothing a tool left running outlives the
 * application. Most tests call ProcessRunner in this process. The last one starts a separate
 * program as the application, collects the pids its script prints, kills it and waits for each of
 * those processes to end. The tests read /proc, so they need Linux.
 */
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/process/ApplicationLifeline.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/transfer/ChildProcessHandle.h"
#include "tests/support/ProcessEnd.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

using test::endsWithinPatience;
using test::kProcessEndPatience;

ProcessResult runShell(const QString& script)
{
    ProcessRequest request;
    request.program = QStringLiteral("sh");
    request.arguments = {QStringLiteral("-c"), script};
    return ProcessRunner::run(request);
}

struct Leftover
{
    const char* name;
    // Prints the pid of each process it leaves running, then "ready".
    const char* script;
};

// GoogleTest finds this overload through the namespace of Leftover and uses it to show the
// parameter; without it a failure would print the raw bytes of the struct.
void PrintTo(const Leftover& leftover, std::ostream* out)
{
    *out << leftover.name;
}

class ToolsEndWithTheApplication : public ::testing::TestWithParam<Leftover>
{
};

}  // namespace

TEST(ToolGuard, IsInstalledBesideThePrograms)
{
    EXPECT_TRUE(QFileInfo(ApplicationLifeline::guardProgram()).isExecutable());
    EXPECT_GE(ApplicationLifeline::readEnd(), 0);
}

TEST(ToolGuard, RunsTheToolAsItsChildWithTheToolsOwnArguments)
{
    ProcessRequest request;
    request.program = QStringLiteral("cat");
    request.arguments = {QStringLiteral("/proc/self/cmdline")};
    // The kernel ends each argument with a NUL, so the length is given: 4 bytes for "cat" and 19
    // for the path, 23 in all. Without it the array would end after "cat".
    EXPECT_EQ(ProcessRunner::run(request).standardOutput, QByteArray("cat\0/proc/self/cmdline\0", 23));

    // $PPID is the shell's parent, and its exe link points to the program file that parent runs.
    const ProcessResult parent = runShell(QStringLiteral("readlink /proc/$PPID/exe"));
    EXPECT_EQ(parent.standardOutput.trimmed(),
              QFileInfo(ApplicationLifeline::guardProgram()).canonicalFilePath().toLocal8Bit());
}

TEST(ToolGuard, AToolTheKernelCannotStartFailsTheStartAsWithoutTheGuard)
{
    test::TempDir dir;
    // The file exists and is made executable below, so only the kernel's attempt to start it
    // fails, for want of the interpreter. That failure happens behind the guard and must still
    // reach the caller as an error, not as an exit code.
    const QString tool = dir.file(QStringLiteral("tool"), "#!/nonexistent/interpreter\n");
    ::chmod(PathCodec::encode(tool).constData(), 0755);
    ProcessRequest request;
    request.program = tool;
    try {
        ProcessRunner::run(request);
        ADD_FAILURE() << "the run started";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::notFound);
    }
}

TEST(ToolGuard, HandsOnTheToolsExitStatusAndSignal)
{
    struct Case
    {
        const char* script;
        int exitCode;
        int signal;
    };
    // For a tool ended by a signal the caller must see that signal, although its direct child is
    // the guard and not the tool.
    for (const Case& c : {Case{"exit 0", 0, 0}, Case{"exit 3", 3, 0}, Case{"exit 255", 255, 0},
                          Case{"kill -TERM $$", -1, SIGTERM}, Case{"kill -KILL $$", -1, SIGKILL},
                          Case{"kill -HUP $$", -1, SIGHUP}}) {
        const ProcessResult result = runShell(QString::fromLatin1(c.script));
        EXPECT_EQ(result.exitCode, c.exitCode) << c.script;
        EXPECT_EQ(result.terminatingSignal, c.signal) << c.script;
    }
}

TEST_P(ToolsEndWithTheApplication, WhenItIsKilled)
{
    QProcess application;
    application.start(QStringLiteral(QM_GUARDED_RUN_TOOL), {QString::fromLatin1(GetParam().script)});
    ASSERT_TRUE(application.waitForStarted());
    QByteArray printed;
    // The text may come in pieces. Since "ready" is printed after the pids, seeing it means that
    // they are all there; a wait without new output ends the loop too.
    while (!printed.contains("ready")
           && application.waitForReadyRead(int(std::chrono::milliseconds(kProcessEndPatience).count())))
        printed += application.readAllStandardOutput();
    ASSERT_TRUE(printed.contains("ready")) << printed.constData();

    ::kill(pid_t(application.processId()), SIGKILL);
    ASSERT_TRUE(application.waitForFinished());
    for (const QByteArray& line : printed.split('\n')) {
        // Lines that are no number, such as "ready" and the empty one at the end, are skipped.
        bool isPid = false;
        const pid_t pid = line.trimmed().toInt(&isPid);
        if (isPid)
            EXPECT_TRUE(endsWithinPatience(pid)) << "pid " << pid << " of " << GetParam().name;
    }
}

// With exec the sleep keeps the pid that $$ printed. The orphan has lost its parent because the
// inner shell has already exited, and setsid takes a child out of the tool's session and group. A
// stopped process does not act on SIGTERM until it is continued, but SIGKILL ends it. Test names
// cannot contain spaces, so the cases are named by index.
INSTANTIATE_TEST_SUITE_P(
    ToolGuard, ToolsEndWithTheApplication,
    ::testing::Values(Leftover{"the tool", "echo $$; echo ready; exec sleep 300"},
                      Leftover{"its child", "sleep 300 & echo $!; echo ready; wait"},
                      Leftover{"a child in a session of its own",
                               "setsid sleep 300 & echo $!; echo ready; wait"},
                      Leftover{"an orphan", "sh -c 'sleep 300 & echo $!'; echo ready; sleep 300"},
                      Leftover{"a stopped child", "sleep 300 & kill -STOP $!; echo $!; echo ready; wait"}),
    [](const ::testing::TestParamInfo<Leftover>& info) { return "Case" + std::to_string(info.index); });
