#pragma once

#include <QByteArray>

// How a child process ended and everything it wrote.
struct ProcessResult
{
    // The exit status, or -1 when a signal ended the process.
    int exitCode = -1;
    // The signal that ended the process, or 0.
    int terminatingSignal = 0;
    QByteArray standardOutput;
    QByteArray standardError;

    bool succeeded() const { return terminatingSignal == 0 && exitCode == 0; }
};
