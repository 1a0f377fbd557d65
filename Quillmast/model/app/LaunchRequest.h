#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// What one launch of the program asks to open, from its arguments: the
// desktop entry passes quillmast: links and folders ("file:" URLs or paths).
struct LaunchRequest
{
    QList<QUrl> links;
    // Absolute local paths, in argument order.
    QStringList paths;

    // A relative path is taken from workingDir; without one (arguments that
    // came from another process) it is refused, as are options, empty
    // arguments and links of other schemes. Every refusal is logged.
    static LaunchRequest fromArguments(const QStringList& arguments, const QString& workingDir = {});

    // Arguments that name the same links and paths from any folder.
    QStringList toArguments() const;

    bool isEmpty() const { return links.isEmpty() && paths.isEmpty(); }
};
