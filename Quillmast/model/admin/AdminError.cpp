/*
 * Builds the helper's errors through one named function for each kind, while the private
 * constructor composes the message once. errorDescription() joins kind and text into one sentence,
 * and the same sentence, stored as UTF-8, backs what().
 */
#include "Quillmast/model/admin/AdminError.h"

// errorDescription() reads m_kind and m_text, so both must stay declared before m_what.
AdminError::AdminError(Kind kind, QString text)
    : m_kind(kind)
    , m_text(std::move(text))
    , m_what(errorDescription().toUtf8())
{
}

AdminError AdminError::authorizationFailed(const QString& text)
{
    return {Kind::authorizationFailed, text};
}

AdminError AdminError::installationFailed(const QString& text)
{
    return {Kind::installationFailed, text};
}

AdminError AdminError::operationFailed(const QString& text)
{
    return {Kind::operationFailed, text};
}

AdminError AdminError::userCancelled()
{
    return {Kind::userCancelled, {}};
}

AdminError AdminError::connectionFailed()
{
    return {Kind::connectionFailed, {}};
}

QString AdminError::errorDescription() const
{
    // There is no default case, so a compiler can warn when a new kind is not handled.
    switch (m_kind) {
    case Kind::authorizationFailed: return QStringLiteral("Authorization failed: ") + m_text;
    case Kind::installationFailed:
        return QStringLiteral("Helper installation failed: ") + m_text;
    case Kind::operationFailed: return QStringLiteral("Operation failed: ") + m_text;
    case Kind::userCancelled: return QStringLiteral("Authorization was cancelled");
    case Kind::connectionFailed: return QStringLiteral("Failed to connect to privileged helper");
    }
    return {};
}
