/*
 * Makes the temporary folders that inner archives are copied to and deletes them again, both
 * relying on the same root and name prefix.
 */
#include "Quillmast/model/pane/ArchiveFrame.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>

#include <sys/stat.h>

QString ArchiveFrame::makeTempDir()
{
    const QString root = AppPaths::tempRoot();
    const QString name = tempDirPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString path = root + QLatin1Char('/') + name;
    // Mode 0700 keeps other users out, and mkdir() fails on a name that exists instead of reusing
    // it.
    if (::mkdir(PathCodec::encode(path).constData(), 0700) != 0)
        throw PlatformException(PlatformError::fromErrno(errno, path));
    return path;
}

void ArchiveFrame::removeTempDir(const QString& tempDir)
{
    QString root;
    try {
        root = QFileInfo(AppPaths::tempRoot()).canonicalFilePath();
    } catch (const PlatformException&) {
        return;
    }
    const QFileInfo folder(tempDir);
    // A link is turned away here, before canonicalFilePath() would follow it to its target.
    if (root.isEmpty() || folder.isSymLink() || !folder.isDir())
        return;
    const QString canonical = folder.canonicalFilePath();
    // Both sides are canonical, so a root reached through a link still matches.
    const QString parent = QFileInfo(canonical).path();
    if (parent != root || !QFileInfo(canonical).fileName().startsWith(tempDirPrefix))
        return;
    QDir(canonical).removeRecursively();
}
