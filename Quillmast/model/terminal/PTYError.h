#pragma once

#include <QString>

#include <stdexcept>

// The errors of the pipe-based shell session, each with its message.
class PTYError : public std::runtime_error
{
public:
    enum class Kind { shellNotFound, failedToCreatePTY, forkFailed, notRunning, invalidSize, notImplemented };

    explicit PTYError(Kind kind, const QString& path = {});

    Kind kind() const { return m_kind; }
    QString path() const { return m_path; }
    QString message() const;

private:
    Kind m_kind;
    QString m_path;
};
