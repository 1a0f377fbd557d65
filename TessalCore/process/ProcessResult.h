#pragma once

#include <QByteArray>

// How a child process ended and everything it wrote.
struct ProcessResult
{
    enum class Stop {
        none,
        // The time-out or the idle time-out ran out.
        timedOut,
        // The thread's transfer token was cancelled.
        cancelled,
        // The standard output reached the request's limit.
        outputLimit,
    };

    // The exit status, or -1 when a signal ended the process.
    int exitCode = -1;
    // The signal that ended the process, or 0.
    int terminatingSignal = 0;
    QByteArray standardOutput;
    QByteArray standardError;
    // Why the runner ended the child, if it did.
    Stop stoppedBy = Stop::none;
    // Whether bytes past the request's streamCap were left out of each stream.
    bool outputDropped = false;
    bool errorDropped = false;

    bool succeeded() const { return terminatingSignal == 0 && exitCode == 0; }
};
