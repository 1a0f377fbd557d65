#pragma once

#include <QString>
#include <QStringList>

// Starts a program that lives on its own, such as a compare tool the user
// closes whenever they like: nothing waits for it, it runs in its own
// session with standard input and output on /dev/null, and it is adopted
// by init, so it leaves no zombie behind. The argument vector reaches the
// program exactly, each argument encoded through the path codec; nothing
// goes through a shell.
class DetachedLaunch
{
public:
    DetachedLaunch() = delete;

    // An absolute path, or a bare name looked up in PATH; the program starts
    // in workingDirectory, or in the caller's own folder when it is empty.
    // Throws PlatformException naming the program, or the folder when the
    // program cannot enter it, when it cannot be started.
    static void start(const QString& program, const QStringList& arguments,
                      const QString& workingDirectory = {});
};
