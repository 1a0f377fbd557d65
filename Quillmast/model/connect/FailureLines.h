#pragma once

#include <QString>

// A failure as the user first reads it: the first line that says
// something, with everything the message said behind "Details...". A
// provider puts its reason first (ssh's deciding line, a share's own line);
// a message of one line is the line alone.
struct FailureLines
{
    QString line;
    // The whole message; empty when it is no more than the line.
    QString details;

    static FailureLines of(const QString& message);
};
