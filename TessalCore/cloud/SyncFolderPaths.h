#pragma once

#include "TessalCore/core/FileItem.h"

#include <QString>

// The translation between a drive's paths, whose "/" is its sync folder,
// and absolute local paths below that folder.
class SyncFolderPaths
{
public:
    explicit SyncFolderPaths(QString base);

    const QString& base() const { return m_base; }

    // The local path of a drive path, with or without its leading "/";
    // throws invalidPath(path) for one whose ".." would climb above the
    // sync folder.
    QString inward(const QString& path) const;
    // The drive path of a local path inside the folder ("/" for the folder
    // itself); any other path unchanged. "Dropbox2" is not inside "Dropbox".
    QString outward(const QString& localPath) const;
    // A new record of a local item: a fresh id, the drive path and the
    // local item's name, kind, size, dates, mode, owner, type and flags;
    // nothing else.
    FileItem rebuilt(const FileItem& local) const;

private:
    QString m_base;
};
