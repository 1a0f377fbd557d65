#pragma once

#include <QString>

class CopySession;

// The tree copy of one top item: a file, a symbolic link, or a folder with
// everything below it. Links are copied as links, so a copy never loops and
// never copies what a link points at outside the tree; FIFOs, sockets and
// devices are skipped with a reason. In a controlled session a failing
// entry below the folder is recorded as skipped and the walk goes on: only
// a cancellation stops it. In a plain session the first failure ends it.
//
// The walk runs on the calling thread and hands files to a few worker
// threads: small files cost more in system calls than in bytes, and several
// files in flight at once are what lets a tree copy keep up with `cp -r`.
// Folder dates and modes are applied once everything below them is written.
class LocalTreeCopier
{
public:
    explicit LocalTreeCopier(CopySession& session);

    // Throws TessalError::operationCancelled when cancelled; for a folder,
    // PlatformException when the top folder cannot be created; for a file,
    // what LocalFileCopier throws; TessalError::notAFile for a top item that
    // is no file, link or folder; in a plain session, the first failure.
    void copy(const QString& source, const QString& destination);

    // Whether destination lies in source or is source, both resolved
    // through their links (a destination that does not exist yet through
    // its nearest existing folder). Copying there would copy the copy.
    static bool isInside(const QString& destination, const QString& source);

private:
    void copyFolder(const QString& source, const QString& destination);

    CopySession& m_session;
};
