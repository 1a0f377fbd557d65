/*
 * Runs small shell scripts through ProcessRunner to check terminal output, streaming, idle
 * time-outs and cancelling. Each test fills a ProcessRequest and compares the ProcessResult. The
 * two entry points differ in how they report a stopped child: run() throws on a time-out, while
 * runToEnd() returns normally and says why in stoppedBy.
 */
#include "TessalCore/core/TessalError.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

ProcessRequest shell(const QString& script)
{
    ProcessRequest request;
    request.program = QStringLiteral("/bin/sh");
    request.arguments = {QStringLiteral("-c"), script};
    return request;
}

TEST(ProcessRunnerTerminal, ChildHasTheTerminalAsStandardOutputAndControllingTerminal)
{
    // Field 7 of the stat file is the controlling terminal's device number, 0 when there is none.
    // The exit code comes from the second check alone, so a failure of the first shows only as a
    // missing tty line in the output.
    ProcessRequest request
        = shell(QStringLiteral("test -t 0 && test -t 1 && ! test -t 2 && echo tty; "
                               "test \"$(cut -d' ' -f7 /proc/$$/stat)\" != 0 && echo controlling"));
    request.terminal = true;
    const ProcessResult result = ProcessRunner::run(request);
    EXPECT_EQ(result.exitCode, 0);
    // The terminal writes its own line endings.
    EXPECT_EQ(result.standardOutput, QByteArray("tty\r\ncontrolling\r\n"));
}

TEST(ProcessRunnerTerminal, ErrorsStayOnTheirOwnPipe)
{
    ProcessRequest request = shell(QStringLiteral("echo out; echo err >&2; exit 3"));
    request.terminal = true;
    const ProcessResult result = ProcessRunner::run(request);
    EXPECT_EQ(result.exitCode, 3);
    // Only the terminal turns a line feed into CR LF; the error text went through a pipe and keeps
    // its bare one.
    EXPECT_EQ(result.standardOutput, QByteArray("out\r\n"));
    EXPECT_EQ(result.standardError, QByteArray("err\n"));
}

TEST(ProcessRunnerStreaming, OutputArrivesPieceByPieceAndNeedNotBeKept)
{
    ProcessRequest request = shell(QStringLiteral("printf 'a\\nb\\n'; printf c"));
    QByteArray seen;
    // Captures seen by reference, so it must outlive the run. The pieces are joined because where
    // one ends is not fixed, and the last has no line break.
    request.onOutput = [&](const QByteArray& chunk) { seen += chunk; };
    request.keepOutput = false;
    const ProcessResult result = ProcessRunner::run(request);
    EXPECT_EQ(seen, QByteArray("a\nb\nc"));
    EXPECT_TRUE(result.standardOutput.isEmpty());
}

// A child that keeps writing outlives its idle time-out; one that goes
// quiet ends with it, and runToEnd hands back what it wrote until then.
TEST(ProcessRunnerIdleTimeout, OutputKeepsARunAliveAndSilenceEndsIt)
{
    ProcessRequest busy = shell(QStringLiteral("for i in 1 2 3 4 5 6; do echo $i; sleep 0.1; done"));
    busy.idleTimeout = 2s;
    EXPECT_EQ(ProcessRunner::run(busy).exitCode, 0);

    // With exec, sleep takes over the shell's process, so stopping the child leaves no separate
    // sleep behind holding the output pipe open.
    ProcessRequest quiet = shell(QStringLiteral("echo started; exec sleep 60"));
    quiet.idleTimeout = 200ms;
    const ProcessResult result = ProcessRunner::runToEnd(quiet);
    EXPECT_EQ(result.stoppedBy, ProcessResult::Stop::timedOut);
    EXPECT_EQ(result.standardOutput, QByteArray("started\n"));
    // The same request through run() must throw instead, with the kind that tells a time-out from
    // other errors.
    try {
        ProcessRunner::run(quiet);
        ADD_FAILURE() << "no time-out";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::timeout);
    }
}

TEST(ProcessRunnerCancel, RunToEndReportsTheCancelInsteadOfThrowing)
{
    auto token = std::make_shared<TransferCancellationToken>();
    // Cancelled before the start, so the outcome does not depend on timing. The request carries no
    // token; the scope around the call is what links the two.
    token->cancel();
    TransferScope scope(token, nullptr);
    EXPECT_EQ(ProcessRunner::runToEnd(shell(QStringLiteral("true"))).stoppedBy,
              ProcessResult::Stop::cancelled);
}

}  // namespace
