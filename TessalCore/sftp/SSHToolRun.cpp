/*
 * Turns the fields of an SSHToolRun into one ProcessRequest, runs it to its end and folds the
 * outcome into a CommandResult. Output passes through a chain of callbacks built here: the askpass
 * wrapper outermost, then the caller's handlers for bytes, lines, segments and progress. These
 * closures refer to local variables, which is sound because the run blocks until the tool has
 * ended.
 */
#include "TessalCore/sftp/SSHToolRun.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/StrictUtf8.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/sftp/AskpassFile.h"
#include "TessalCore/sftp/FailureText.h"
#include "TessalCore/sftp/LineSplitter.h"
#include "TessalCore/sftp/ProgressMeter.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/transfer/TransferThrottle.h"

namespace {

const QString kCancelledText = QStringLiteral("Cancelled");

CommandResult failedRun(const QString& reason)
{
    return CommandResult{std::nullopt, reason, -1};
}

}  // namespace

CommandResult SSHToolRun::run() const
{
    const auto runToken = token ? token : TransferCancellationToken::current();
    // Checked before the askpass file is made, so a run already cancelled never writes the secret
    // out.
    if (runToken && runToken->isCancelled())
        return failedRun(kCancelledText);

    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.idleTimeout = idleTimeout;
    request.terminal = terminal;
    request.input = input;
    request.inputSource = inputSource;
    request.reply = reply;
    request.outputInterval = outputInterval;
    if (reply)
        request.keepOutput = false;

    // Declared outside the block below because the output callback refers to it until the run has
    // ended.
    std::unique_ptr<AskpassFile> askpass;
    if (secret) {
        if (askpassProgram.isEmpty())
            return failedRun(
                QStringLiteral("The password helper qm-askpass is missing beside the application"));
        try {
            askpass
                = std::make_unique<AskpassFile>(tempFolder, *secret, promptTarget, keyPaths, jumpKeyPaths);
        } catch (const TessalError& error) {
            return failedRun(error.errorDescription());
        }
        request.environment = askpass->environment(askpassProgram);
        // The options go in front, since ssh expects them ahead of the destination and the remote
        // command.
        request.arguments = askpass->removalOptions() + request.arguments;
    }

    LineSplitter lines;
    LineSplitter segments(true);
    // keepOutput is turned off below, so a run with onLine collects its own copy for the result.
    QByteArray kept;
    if (onLine || progress || onSegment || onBytes) {
        request.keepOutput = false;
        request.onOutput = [&](const QByteArray& chunk) {
            if (onBytes)
                onBytes(chunk);
            if (onLine) {
                kept.append(chunk);
                for (const QString& line : lines.append(chunk))
                    onLine(line);
            }
            if (onSegment) {
                for (const QString& segment : segments.append(chunk)) {
                    if (!segment.isEmpty())
                        onSegment(segment);
                }
            }
            if (progress) {
                for (double fraction : ProgressMeter::fractions(chunk, progressTotalBytes))
                    progress(fraction);
            }
        };
    }

    if (askpass) {
        // The server's first words (sftp's echo of its first command, the
        // subsystem's version, a command's output) come after the login.
        request.onOutput = [&askpass, inner = std::move(request.onOutput)](const QByteArray& chunk) {
            // Called again with each later chunk, so remove() has to bear repeated calls.
            askpass->remove();
            if (inner)
                inner(chunk);
        };
    }

    ProcessResult finished;
    try {
        TransferScope scope(runToken, TransferThrottle::current());
        finished = ProcessRunner::runToEnd(request);
    } catch (const TessalError& error) {
        return failedRun(error.errorDescription());
    }
    if (onLine) {
        // A last line without a line feed is still held in the splitter and is handed over here,
        // also after a cancel or a time-out.
        if (const std::optional<QString> rest = lines.flush(); rest && !rest->isEmpty())
            onLine(*rest);
    }
    if (progress)
        progress(1.0);
    if (finished.stoppedBy == ProcessResult::Stop::cancelled)
        return failedRun(kCancelledText);

    CommandResult result;
    const QByteArray& output = onLine ? kept : finished.standardOutput;
    // Output carries file names, which are bytes; the codec keeps them.
    result.output = PathCodec::decode(output);
    result.error = decodeStrictUtf8(finished.standardError);
    result.status = finished.terminatingSignal != 0 ? -1 : finished.exitCode;
    // Comes after the signal check, so a timed-out tool reports 124 even if a signal ended it.
    if (finished.stoppedBy == ProcessResult::Stop::timedOut)
        result.status = 124;
    // error is also absent when standard error was not valid UTF-8; the summary then replaces it.
    // With onBytes alone no output was kept, so the summary has only empty text to work from.
    if (result.status != 0 && (!result.error || result.error->trimmed().isEmpty()))
        result.error = FailureText::summarizeSSHFailure(result.output);
    return result;
}
