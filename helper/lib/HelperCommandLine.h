#pragma once

#include <QStringList>

// What the helper does with its arguments; the answer is the exit code and
// the text printed to standard output or standard error.
struct HelperCommandLine
{
    int exitCode = 0;
    QString output;
    QString errorOutput;

    static HelperCommandLine run(const QStringList& arguments);
};
