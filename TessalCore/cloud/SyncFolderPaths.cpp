/*
 * Translates paths by text alone, without touching the disk, so links are not resolved and the
 * item need not exist. The base loses its trailing slashes once, in the constructor, and both
 * directions rely on that.
 */
#include "TessalCore/cloud/SyncFolderPaths.h"

#include "TessalCore/core/TessalError.h"

#include <QStringList>

SyncFolderPaths::SyncFolderPaths(QString base)
    : m_base(std::move(base))
{
    // Stops at one character so that a base of "/" survives.
    while (m_base.size() > 1 && m_base.endsWith(QLatin1Char('/')))
        m_base.chop(1);
}

QString SyncFolderPaths::inward(const QString& path) const
{
    QStringList kept;
    for (const QString& piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String("."))
            continue;
        if (piece != QLatin1String("..")) {
            kept.append(piece);
            continue;
        }
        // Nothing is left to climb out of: "a/../b" gives "b", but "a/../.." throws here.
        if (kept.isEmpty())
            throw TessalError::invalidPath(path);
        kept.removeLast();
    }
    if (kept.isEmpty())
        return m_base;
    // A base of "/" counts as empty here, or "/a" would come out as "//a".
    return (m_base == QLatin1String("/") ? QString() : m_base) + QLatin1Char('/')
        + kept.join(QLatin1Char('/'));
}

QString SyncFolderPaths::outward(const QString& localPath) const
{
    if (localPath == m_base)
        return QStringLiteral("/");
    if (m_base == QLatin1String("/"))
        return localPath;
    // The slash in the comparison keeps sibling folders out; the cut leaves it in place as the
    // drive path's leading "/".
    if (localPath.startsWith(m_base + QLatin1Char('/')))
        return localPath.mid(m_base.size());
    return localPath;
}

FileItem SyncFolderPaths::rebuilt(const FileItem& local) const
{
    FileItem item;
    item.setName(local.name());
    item.setPath(outward(local.path()));
    item.setDirectory(local.isDirectory());
    item.setSize(local.size());
    item.setModificationDate(local.modificationDate());
    item.setCreationDate(local.creationDate());
    item.setPosixPermissions(local.posixPermissions());
    item.setOwnerUID(local.ownerUID());
    item.setOwnerGID(local.ownerGID());
    item.setUniformType(local.uniformType());
    item.setSymlink(local.isSymlink());
    item.setHidden(local.isHidden());
    item.setPackage(local.isPackage());
    return item;
}
