#pragma once

#include "TessalCore/sftp/CommandResult.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class TransferCancellationToken;

// One run of ssh, sftp or scp through ProcessRunner: argument vector,
// drained pipes, the idle time-out and the transfer token. A secret reaches
// the tool only through qm-askpass (see AskpassFile); with none, the caller's
// options hold BatchMode=yes and ssh never asks. Blocking; never on the GUI thread.
struct SSHToolRun
{
    QString program;
    QStringList arguments;

    // With a secret: the askpass program, the private temp folder for its
    // file, and what the prompts must name.
    std::optional<QString> secret;
    QString askpassProgram;
    QString tempFolder;
    QString promptTarget;
    QStringList keyPaths;
    QStringList jumpKeyPaths;

    // The run ends with status 124 once the tool has written nothing for this
    // long (a paused run is not idle). Absent: no limit.
    std::optional<std::chrono::milliseconds> idleTimeout;
    // Run on a pseudo-terminal, so sftp and scp print their progress meters.
    bool terminal = false;
    // The callbacks run on the thread that runs the tool, in output order.
    // Each line of standard output; the output is then kept in the result.
    std::function<void(const QString&)> onLine;
    // Fractions from the tool's percentages, or from the meter's byte count
    // over progressTotalBytes when that is above 0; 1.0 once the tool ended.
    std::function<void(double)> progress;
    qint64 progressTotalBytes = 0;
    // Each non-empty piece of output between line feeds or carriage returns
    // (one meter update each).
    std::function<void(const QString&)> onSegment;
    // Each piece of standard output as it comes, bytes unchanged; the output
    // is then not kept in the result. For a file's content.
    std::function<void(const QByteArray&)> onBytes;
    // Standard input: these bytes, or the pieces the source hands out (see
    // ProcessRequest::inputSource); neither: /dev/null.
    std::optional<QByteArray> input;
    std::function<QByteArray()> inputSource;
    // A conversation (see ProcessRequest::reply): each piece of standard
    // output goes to reply, whose answer is written back; the output is then
    // not kept in the result.
    std::function<std::optional<QByteArray>(const QByteArray&)> reply;
    // See ProcessRequest::outputInterval.
    std::optional<std::chrono::milliseconds> outputInterval;
    // Absent: the thread's current token.
    std::shared_ptr<TransferCancellationToken> token;

    // Never throws: every failure is a CommandResult ("Cancelled" and -1 for
    // a cancel, which drops the output; the start failure and -1 when the tool
    // cannot start). With a terminal, the tool's messages arrive in the
    // output, so an empty error of a failed run is summarised from it.
    CommandResult run() const;
};
