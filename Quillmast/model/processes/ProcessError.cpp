/*
 * Carries a failed kill as an exception whose message is built once, so that what() can return a
 * pointer that lives as long as the error.
 */
#include "Quillmast/model/processes/ProcessError.h"

#include <cstring>

ProcessError ProcessError::killFailed(pid_t pid, int error)
{
    return ProcessError(pid, error);
}

// The text is built last because errorDescription() reads m_pid and m_errno, so m_what must stay
// declared after both.
ProcessError::ProcessError(pid_t pid, int error)
    : m_pid(pid)
    , m_errno(error)
    , m_what(errorDescription().toUtf8())
{
}

QString ProcessError::errorDescription() const
{
    return QStringLiteral("Failed to kill process %1: %2").arg(m_pid).arg(QString::fromLocal8Bit(std::strerror(m_errno)));
}
