#pragma once

#include <QString>

#include <optional>

// Guards for file names that come from a server: a listing line or a folder
// walked for download. Pure functions, callable from any thread.
class RemoteNames
{
public:
    RemoteNames() = delete;

    // One path component that cannot climb or split: not empty, not "." or
    // "..", and free of control characters, "/" and DEL. Blanks, leading
    // dots, backslashes and non-ASCII letters are fine.
    static bool isSafeComponent(const QString& name);
    // folder + "/" + name; throws TessalError::invalidPath(name) for an
    // unsafe name.
    static QString localChild(const QString& folder, const QString& name);
    // The rest of a long-format listing line after `fields` blank-separated
    // fields and their one separator blank, with the name's own blanks kept
    // and trailing CR/LF removed; nothing when the line is too short.
    static std::optional<QString> trailingField(const QString& line, int fields);
};
