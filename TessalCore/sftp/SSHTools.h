#pragma once

#include <QString>
#include <QStringList>

// The ssh tools a provider runs and the options every run of them starts
// with. Tests pass their own "-F <config>" here: ssh takes ~/.ssh from the
// account database, not from $HOME, so nothing else keeps it off the real one.
struct SSHTools
{
    QString ssh = QStringLiteral("/usr/bin/ssh");
    QString sftp = QStringLiteral("/usr/bin/sftp");
    QString scp = QStringLiteral("/usr/bin/scp");
    // The program ssh asks for a secret; empty: the one beside the executable.
    QString askpass;
    // Placed before every other option of ssh, sftp and scp.
    QStringList leadingOptions;

    // libexec/quillmast/qm-askpass beside the folder of the running
    // executable (bin/ of the application, tests/ of the test programs), when
    // it is executable; else empty.
    static QString bundledAskpass();
};
