#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads what `gio` writes (run with LC_ALL=C.UTF-8, so its labels are the
// untranslated ones and paths come as their bytes).
class GioOutput
{
public:
    // The prompt gio waits at when output (everything since the last
    // answer) ends in one, such as "User [root]: " or "Password: ": its
    // label ("User"); nothing otherwise.
    static std::optional<QString> promptLabel(const QByteArray& output);
    // The folder of `gio info`'s "local path:" line: an absolute path
    // without NUL; nothing without one.
    static std::optional<QString> localPath(const QByteArray& infoOutput);
    // Whether `gio mount` failed because the location is mounted already.
    static bool saysAlreadyMounted(const QByteArray& errorOutput);
    // Whether `gio mount -u` failed because nothing is mounted there.
    static bool saysNotMounted(const QByteArray& errorOutput);
    // Whether gio asked for the login again (its "Authentication Required"
    // or its password prompt a second time): the server refused the first.
    static bool askedForLoginAgain(const QByteArray& output);
    // The line that says why gio failed on address: the first one that is
    // not GLib's own warning or message, without "gio: " and the location
    // gio names in front; nothing for text that is not UTF-8 or holds no
    // such line.
    static std::optional<QString> failureLine(const QByteArray& errorOutput, const QString& address);
};
