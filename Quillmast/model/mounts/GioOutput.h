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
};
