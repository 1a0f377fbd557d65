#pragma once

#include "Quillmast/model/alerts/QuillmastError.h"

#include <QByteArray>
#include <QString>

// The undo manager's own refusals; every other failure of an undo or redo
// is the file system's error, passed on unchanged.
class UndoError : public QuillmastError
{
public:
    enum class Kind { directoryNotEmpty, fileNotFound, operationFailed };

    static UndoError directoryNotEmpty(const QString& path);
    static UndoError fileNotFound(const QString& path);
    static UndoError operationFailed(const QString& message);

    Kind kind() const { return m_kind; }
    // The path; empty for operationFailed, whose message is in the description.
    QString subject() const override;
    // "Cannot undo: Directory 'name' is not empty" and the like.
    QString errorDescription() const override;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    UndoError(Kind kind, QString subject);

    Kind m_kind;
    QString m_subject;
    QByteArray m_what;
};
