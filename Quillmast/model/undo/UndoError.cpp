/*
 * Builds the undo errors through three factories and words them for display. The stored subject is
 * a path for two of the kinds and a finished message for operationFailed, so whatever reads it has
 * to look at the kind first.
 */
#include "Quillmast/model/undo/UndoError.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"

// m_what is built from m_kind and m_subject, so both must stay declared before it.
UndoError::UndoError(Kind kind, QString subject)
    : m_kind(kind)
    , m_subject(std::move(subject))
    , m_what(errorDescription().toUtf8())
{
}

UndoError UndoError::directoryNotEmpty(const QString& path)
{
    return UndoError(Kind::directoryNotEmpty, path);
}

UndoError UndoError::fileNotFound(const QString& path)
{
    return UndoError(Kind::fileNotFound, path);
}

UndoError UndoError::operationFailed(const QString& message)
{
    return UndoError(Kind::operationFailed, message);
}

QString UndoError::errorDescription() const
{
    const QString name = PathCodec::displayText(LocalPath::lastComponent(m_subject));
    switch (m_kind) {
    case Kind::directoryNotEmpty:
        return QStringLiteral("Cannot undo: Directory '") + name + QStringLiteral("' is not empty");
    case Kind::fileNotFound:
        return QStringLiteral("Cannot undo: File '") + name + QStringLiteral("' not found");
    case Kind::operationFailed: break;
    }
    return QStringLiteral("Undo failed: ") + m_subject;
}

QString UndoError::subject() const
{
    return m_kind == Kind::operationFailed ? QString() : m_subject;
}
