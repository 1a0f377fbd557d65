/*
 * Carries one failure as a kind, a text whose meaning depends on that kind, and the tool's
 * details. The named constructors are the way to make one, and the user's message is composed
 * once, at construction.
 */
#include "Quillmast/model/mounts/MountError.h"

// m_what is built from errorDescription(), which reads m_kind and m_text, so both must stay
// declared before m_what. Keeping the bytes as a member lets what() return a pointer that lives as
// long as the error.
MountError::MountError(Kind kind, QString text, QString details)
    : m_kind(kind)
    , m_text(std::move(text))
    , m_details(std::move(details))
    , m_what(errorDescription().toUtf8())
{
}

MountError MountError::mountFailed(const QString& reason, const QString& details)
{
    return MountError(Kind::mountFailed, reason, details);
}

MountError MountError::unmountFailed(const QString& reason, const QString& details)
{
    return MountError(Kind::unmountFailed, reason, details);
}

MountError MountError::invalidURL(const QString& text)
{
    return MountError(Kind::invalidURL, text);
}

MountError MountError::alreadyMounted(const QString& text)
{
    return MountError(Kind::alreadyMounted, text);
}

MountError MountError::notMounted(const QString& path)
{
    return MountError(Kind::notMounted, path);
}

MountError MountError::mountPointCreationFailed()
{
    return MountError(Kind::mountPointCreationFailed, {});
}

QString MountError::errorDescription() const
{
    switch (m_kind) {
    case Kind::mountFailed: return QStringLiteral("Mount failed: ") + m_text;
    case Kind::unmountFailed: return QStringLiteral("Unmount failed: ") + m_text;
    case Kind::invalidURL: return QStringLiteral("Invalid mount URL: ") + m_text;
    case Kind::alreadyMounted: return QStringLiteral("Already mounted at: ") + m_text;
    case Kind::notMounted: return QStringLiteral("Not mounted: ") + m_text;
    // Carries no text, so it leaves the switch for the fixed message below.
    case Kind::mountPointCreationFailed: break;
    }
    return QStringLiteral("Failed to create mount point");
}

QString MountError::subject() const
{
    if (m_kind == Kind::alreadyMounted || m_kind == Kind::notMounted)
        return m_text;
    return {};
}
