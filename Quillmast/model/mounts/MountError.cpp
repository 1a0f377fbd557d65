#include "Quillmast/model/mounts/MountError.h"

MountError::MountError(Kind kind, QString text)
    : m_kind(kind)
    , m_text(std::move(text))
    , m_what(errorDescription().toUtf8())
{
}

MountError MountError::mountFailed(const QString& reason)
{
    return MountError(Kind::mountFailed, reason);
}

MountError MountError::unmountFailed(const QString& reason)
{
    return MountError(Kind::unmountFailed, reason);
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
    case Kind::mountPointCreationFailed: break;
    }
    return QStringLiteral("Failed to create mount point");
}
