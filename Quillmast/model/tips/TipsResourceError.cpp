/*
 * Carries the path and the problem apart, and joins them into one message only when it is asked
 * for.
 */
#include "Quillmast/model/tips/TipsResourceError.h"

TipsResourceError::TipsResourceError(QString path, QString problem)
    : m_path(std::move(path))
    , m_problem(std::move(problem))
{
}

// The problem follows a full stop, so it has to be a whole sentence, such as “It is missing.”
QString TipsResourceError::errorDescription() const
{
    return QStringLiteral("The tips in “") + m_path + QStringLiteral("” cannot be read. ") + m_problem;
}
