/*
 * Walks a folder tree by descriptor and yields what it finds to a continuation. run() opens the
 * root, and listFolder() hands one folder's names to ParallelItemBuilder, whose sink yields an
 * item and then calls enter(), which opens the subfolder and goes back into listFolder(). A false
 * result passes up through the same calls and ends the walk.
 */
#include "TessalCore/local/TreeListing.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/ParallelItemBuilder.h"
#include "TessalCore/platform/PlatformError.h"

#include <fcntl.h>

// The continuation is kept by reference, so it must outlive this object.
TreeListing::TreeListing(const QString& root, bool includeHidden, bool includeFolders, int maxDepth,
                         const Continuation& continuation)
    : m_root(root)
    , m_includeHidden(includeHidden)
    , m_includeFolders(includeFolders)
    , m_maxDepth(maxDepth)
    , m_continuation(continuation)
{
}

void TreeListing::run() const
{
    // There is no O_NOFOLLOW here, unlike in enter(): a root that is itself a link is opened
    // through it.
    const int fd = ::open(PathCodec::encode(m_root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw TessalError::notFound(m_root);
    listFolder(std::make_shared<const FileDescriptor>(fd), m_root, QString(), 1);
}

bool TreeListing::listFolder(const std::shared_ptr<const FileDescriptor>& folder, const QString& folderPath,
                             const QString& relativePath, int level) const
{
    std::vector<QByteArray> names;
    try {
        names = DirectoryReader::names(folder->get(), folderPath, m_includeHidden);
    } catch (const PlatformException&) {
        // Only an unreadable root is an error; deeper down, true lets the walk go on with the next
        // sibling.
        if (level == 1)
            throw TessalError::notFound(m_root);
        return true;
    }
    ParallelItemBuilder::Sink sink{
        [this] { return m_continuation.isCancelled(); },
        [&](FileItem&& item, const QByteArray& entryName) {
            // With m_maxDepth 2, folders at level 1 are entered (1 < 2) and those at level 2 are
            // just reported.
            const bool descend
                = item.isDirectory() && !item.isSymlink() && (m_maxDepth <= 0 || level < m_maxDepth);
            // Path and name are read before the item is moved into the stream, as enter() needs
            // them afterwards.
            const QString path = item.path();
            const QString below = !descend ? QString()
                : relativePath.isEmpty()   ? item.name()
                                           : relativePath + QLatin1Char('/') + item.name();
            if (m_includeFolders || !item.isDirectory()) {
                item.setRelativePath(relativePath);
                if (!m_continuation.yield(std::move(item)))
                    return false;
            }
            // A folder left out by m_includeFolders is still entered for the files below it.
            return !descend || enter(folder->get(), entryName, path, below, level + 1);
        },
        [](const QString&, const PlatformError&) {},
    };
    return ParallelItemBuilder::run(folder, folderPath, std::move(names), LocalItemFactory::Detail::full,
                                    sink);
}

bool TreeListing::enter(int parentFd, const QByteArray& entryName, const QString& path,
                        const QString& relativePath, int level) const
{
    // O_NOFOLLOW: a folder swapped for a link since its status was read is not entered.
    const int fd = ::openat(parentFd, entryName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return true;
    return listFolder(std::make_shared<const FileDescriptor>(fd), path, relativePath, level);
}
