#pragma once

#include "Quillmast/model/alerts/QuillmastError.h"

#include <QByteArray>
#include <QString>

// The errors of the pipe-based shell session, each with its message.
class PTYError : public QuillmastError
{
public:
    enum class Kind { shellNotFound, failedToCreatePTY, forkFailed, notRunning, invalidSize, notImplemented };

    explicit PTYError(Kind kind, const QString& path = {});

    Kind kind() const { return m_kind; }
    QString path() const { return m_path; }
    QString message() const;
    QString errorDescription() const override { return message(); }
    // The shell or program the session was to run; empty when none is known.
    QString subject() const override { return m_path; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_path;
    QByteArray m_what;
};
