/*
 * Turns an error kind and an optional path into readable text, built once as UTF-8 for what() and
 * afresh on each message() call.
 */
#include "Quillmast/model/terminal/PTYError.h"

namespace {

QString messageFor(PTYError::Kind kind, const QString& path)
{
    switch (kind) {
    case PTYError::Kind::shellNotFound: return QStringLiteral("Shell not found at: ") + path;
    case PTYError::Kind::failedToCreatePTY: return QStringLiteral("Failed to create pseudo-terminal pair");
    case PTYError::Kind::forkFailed: return QStringLiteral("Failed to fork child process");
    case PTYError::Kind::notRunning: return QStringLiteral("Terminal is not running");
    case PTYError::Kind::invalidSize: return QStringLiteral("Invalid terminal size");
    case PTYError::Kind::notImplemented: return QStringLiteral("PTY functionality not yet implemented");
    }
    return {};
}

} // namespace

// m_what holds the bytes because what() returns a bare pointer, which must stay valid for as long
// as the exception lives.
PTYError::PTYError(Kind kind, const QString& path)
    : m_kind(kind)
    , m_path(path)
    , m_what(messageFor(kind, path).toUtf8())
{
}

QString PTYError::message() const
{
    return messageFor(m_kind, m_path);
}
