#pragma once

#include "Quillmast/model/alerts/QuillmastError.h"

#include <QByteArray>

#include <sys/types.h>

// A force quit that could not send its signal.
class ProcessError : public QuillmastError
{
public:
    static ProcessError killFailed(pid_t pid, int error);

    pid_t pid() const { return m_pid; }
    int errorNumber() const { return m_errno; }
    // "Failed to kill process 42: Operation not permitted".
    QString errorDescription() const override;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    ProcessError(pid_t pid, int error);

    pid_t m_pid;
    int m_errno;
    QByteArray m_what;
};
