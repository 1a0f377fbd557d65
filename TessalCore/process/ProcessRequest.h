#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// A program to run with its argument vector. Nothing goes through a shell:
// every argument reaches the program exactly as it is here.
struct ProcessRequest
{
    // An absolute path, or a bare name looked up in PATH.
    QString program;
    QStringList arguments;
    // Empty: the caller's own working folder.
    QString workingDirectory;
    // Set on top of the caller's environment, replacing variables of the same name.
    QList<QPair<QString, QString>> environment;
    // Bytes for standard input; absent: standard input is /dev/null.
    std::optional<QByteArray> input;
    // Absent: the process may run as long as it likes.
    std::optional<std::chrono::milliseconds> timeout;
};
