#pragma once

#include "TessalCore/core/AsyncStream.h"
#include "TessalCore/core/FileItem.h"

#include <QString>

#include <memory>

class FileDescriptor;

// The flat listing of a folder tree (LocalProvider::lsRecursive): depth
// first, each folder before its contents, entries in the order each folder
// is read. Every record carries in relativePath the folder it sits in below
// the root ("" for the root's own entries, "a/b" below that). Links are
// reported and never followed; hidden entries are left out unless asked
// for, so hidden folders are never entered; folders that cannot be read are
// passed over.
class TreeListing
{
public:
    using Continuation = AsyncStream<FileItem>::Continuation;

    // maxDepth 1 lists the root's own entries only; 0 or less means no limit.
    TreeListing(const QString& root, bool includeHidden, bool includeFolders, int maxDepth,
                const Continuation& continuation);

    // Throws TessalError::notFound(root) when the walk cannot start.
    void run() const;

private:
    // Answers false once the consumer has cancelled.
    bool listFolder(const std::shared_ptr<const FileDescriptor>& folder, const QString& folderPath,
                    const QString& relativePath, int level) const;
    bool enter(int parentFd, const QByteArray& entryName, const QString& path, const QString& relativePath,
               int level) const;

    QString m_root;
    bool m_includeHidden;
    bool m_includeFolders;
    int m_maxDepth;
    const Continuation& m_continuation;
};
