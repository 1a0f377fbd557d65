/*
 * Answers file operations on the local disk by handing the work to helper classes and turning
 * several of their platform failures into TessalError. Listings are queued on the I/O pool with
 * copies of their arguments and, where needed, a pointer to the log, so the queued work never
 * reaches back into the provider. Removal, reading and writing run in the caller's thread, and a
 * write first passes prepareWrite. Streamed reads and writes stop at transferCheckpoint for each
 * piece. Watches are kept in one shared member, which disconnect empties.
 */
#include "TessalCore/local/LocalProvider.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/FileIdentity.h"
#include "TessalCore/local/FolderListing.h"
#include "TessalCore/local/FolderMaker.h"
#include "TessalCore/local/LocalCopier.h"
#include "TessalCore/local/LocalErrorMapper.h"
#include "TessalCore/local/LocalMover.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalSearch.h"
#include "TessalCore/local/LocalSiblings.h"
#include "TessalCore/local/PartialFiles.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/local/SafeFileWriter.h"
#include "TessalCore/local/TreeListing.h"
#include "TessalCore/local/TreeRemover.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

namespace {

bool isFolderFollowingLinks(const QByteArray& path)
{
    struct stat status;
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A folder that cannot be read counts as empty: its removal then decides.
bool hasEntries(const QString& path)
{
    // Without O_NOFOLLOW a link to a folder opens the folder it leads to, which is how rm can
    // refuse a link to a folder with entries. O_DIRECTORY makes the open fail for anything else.
    const FileDescriptor folder(
        ::open(PathCodec::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isValid())
        return false;
    try {
        return !DirectoryReader::names(folder.get(), path, true).empty();
    } catch (const PlatformException&) {
        return false;
    }
}

// own must come from lstat: a link to a folder then goes to unlink, which removes the link, while
// rmdir would refuse it. rmdir itself refuses a folder with entries, so one that fills up after
// the hasEntries check is still kept.
void removeOne(const QString& path, const struct stat& own)
{
    const QByteArray encoded = PathCodec::encode(path);
    const int result = S_ISDIR(own.st_mode) ? ::rmdir(encoded.constData()) : ::unlink(encoded.constData());
    if (result != 0)
        throw PlatformException(PlatformError::fromErrno(errno, path));
}

}  // namespace

LocalProvider::LocalProvider(const QString& rootPath, DiagnosticLog& log)
    : ProviderBase(kProviderID, QStringLiteral("Local"), rootPath, true)
    , m_log(log)
{
}

DiagnosticLog& LocalProvider::defaultLog()
{
    return DiagnosticLog::shared();
}

ProviderTraits LocalProvider::traits() const
{
    ProviderTraits traits;
    traits.usesLocalPaths = true;
    // A provider built on this one (a sync folder) is not the local disk itself.
    traits.isLocalDisk = typeid(*this) == typeid(LocalProvider);
    traits.setsPermissions = traits.isLocalDisk;
    return traits;
}

bool LocalProvider::sharesStorageWith(const TessalProvider& other) const
{
    // typeid compares the exact classes. A dynamic_cast would also accept a provider derived from
    // this one, which traits() does not count as the local disk.
    return typeid(*this) == typeid(LocalProvider) && typeid(other) == typeid(LocalProvider);
}

void LocalProvider::connect()
{
    setConnected(true);
}

void LocalProvider::disconnect()
{
    setConnected(false);
    m_watch.unwatchAll();
}

AsyncStream<FileItem> LocalProvider::ls(const QString& path, bool includeHidden)
{
    // The log outlives the provider: the shared one lives as long as the process.
    return AsyncStream<FileItem>::run(ioPool(),
                                      [path, includeHidden, log = &m_log](const auto& continuation) {
                                          FolderListing::listFull(path, includeHidden, *log, continuation);
                                      });
}

AsyncStream<FileItem> LocalProvider::lsInOrder(const QString& path, bool includeHidden, EntryOrder order)
{
    return AsyncStream<FileItem>::run(
        ioPool(), [path, includeHidden, order = std::move(order), log = &m_log](const auto& continuation) {
            FolderListing::listFull(path, includeHidden, *log, continuation, order);
        });
}

AsyncStream<FileItem> LocalProvider::lsFast(const QString& path, bool includeHidden)
{
    return AsyncStream<FileItem>::run(ioPool(), [path, includeHidden](const auto& continuation) {
        FolderListing::listLight(path, includeHidden, continuation);
    });
}

AsyncStream<FileItem> LocalProvider::lsRecursive(const QString& path, bool includeHidden, bool includeFolders,
                                                 int maxDepth)
{
    // The function is static, so [=] copies the arguments and no this. The copies are needed
    // because the pool may run the listing after the caller's strings are gone.
    return AsyncStream<FileItem>::run(ioPool(), [=](const auto& continuation) {
        TreeListing(path, includeHidden, includeFolders, maxDepth, continuation).run();
    });
}

TessalError LocalProvider::listingError(const PlatformError& error, const QString& path)
{
    return LocalErrorMapper::listingError(error, path);
}

void LocalProvider::mkdir(const QString& path, bool recursive)
{
    try {
        FolderMaker::make(path, recursive);
    } catch (const PlatformException& failure) {
        // The error names the folder that was asked for, not the path stored in the failure. Only
        // EEXIST is singled out; all other codes become unknown with the platform error kept
        // inside.
        if (failure.error().code == EEXIST)
            throw TessalError::alreadyExists(path);
        throw TessalError::unknown(failure.error());
    }
}

void LocalProvider::cp(const QString& source, const QString& destination, bool overwrite,
                       const ProgressCallback& progress)
{
    // The fifth argument picks the overload that takes a size hint; without it this method would
    // call itself without end.
    cp(source, destination, overwrite, progress, std::nullopt);
}

void LocalProvider::cp(const QString& source, const QString& destination, bool overwrite,
                       const ProgressCallback& progress, std::optional<qint64> sizeHint)
{
    LocalCopier().cp(source, destination, overwrite, progress, sizeHint);
}

void LocalProvider::mv(const QString& source, const QString& destination, bool overwrite,
                       const ProgressCallback& progress)
{
    mv(source, destination, overwrite, progress, std::nullopt);
}

void LocalProvider::mv(const QString& source, const QString& destination, bool overwrite,
                       const ProgressCallback& progress, std::optional<qint64> sizeHint)
{
    // The mover is built with the shared copy environment, so its log lines go to that
    // environment's log and not to m_log.
    LocalMover().mv(source, destination, overwrite, progress, sizeHint);
}

void LocalProvider::copyFileResumable(const QString& source, const QString& destination,
                                      const ProgressCallback& progress)
{
    PartialFiles().copyFileResumable(source, destination, progress);
}

QString LocalProvider::siblingPath(const QString& path, const QString& tag)
{
    return LocalSiblings::siblingPath(path, tag);
}

bool LocalProvider::isSameFile(const QString& first, const QString& second)
{
    return FileIdentity::isSameFile(first, second);
}

void LocalProvider::rm(const QString& path, bool recursive)
{
    const QByteArray encoded = PathCodec::encode(path);
    // The item itself: a dangling link exists and can be removed.
    struct stat own;
    if (::lstat(encoded.constData(), &own) != 0)
        throw LocalErrorMapper::lookupError(errno, path);
    // A link to a folder counts as a folder only for the check that follows. With "view" linking
    // to a folder of three entries, a plain rm throws notAFile; once that folder is empty, the
    // same call unlinks "view" and leaves the folder. hasEntries comes last in the check, so a
    // recursive removal never opens the folder here.
    const bool isFolder = S_ISDIR(own.st_mode) || (S_ISLNK(own.st_mode) && isFolderFollowingLinks(encoded));
    if (isFolder && !recursive && hasEntries(path))
        throw TessalError::notAFile(path);
    try {
        if (recursive)
            TreeRemover::remove(path);
        else
            removeOne(path, own);
    } catch (const PlatformException& failure) {
        throw TessalError::unknown(failure.error());
    }
}

QByteArray LocalProvider::read(const QString& path)
{
    return RegularFileReader::read(path);
}

namespace {

// Between pieces of a streamed file: holds while the bound transfer is
// paused and ends it once cancelled.
void transferCheckpoint()
{
    if (const std::shared_ptr<TransferCancellationToken> token = TransferCancellationToken::current())
        token->checkpoint();
}

}  // namespace

void LocalProvider::readStream(const QString& path, const ByteStream::Sink& sink)
{
    // The checkpoint stands before the sink, so a piece already read is held back while the
    // transfer is paused instead of being handed on.
    RegularFileReader::readInPieces(path, [&](const QByteArray& piece) {
        transferCheckpoint();
        sink(piece);
    });
}

void LocalProvider::write(const QString& path, const QByteArray& data, bool overwrite)
{
    // The check for an existing item describes only the moment it runs, so overwrite is passed on
    // to the writer as well.
    prepareWrite(path, overwrite);
    SafeFileWriter::write(path, data, overwrite);
}

void LocalProvider::writeStream(const QString& path, const ByteStream::Source& source, bool overwrite)
{
    // This runs before source is first called, so a refused write takes no data from it.
    prepareWrite(path, overwrite);
    SafeFileWriter::write(
        path,
        [&] {
            transferCheckpoint();
            return source();
        },
        overwrite);
}

void LocalProvider::prepareWrite(const QString& path, bool overwrite)
{
    struct stat status;
    // stat follows links, so a link whose target is gone does not count as an existing item here.
    if (!overwrite && ::stat(PathCodec::encode(path).constData(), &status) == 0)
        throw TessalError::alreadyExists(path);
    const QString parent = LocalPath::parent(path);
    // For "/a/b/c.txt" with only "/a" present, the parent "/a/b" is missing and gets created. A
    // name such as "c.txt" has an empty parent and needs no folder.
    if (!parent.isEmpty() && ::stat(PathCodec::encode(parent).constData(), &status) != 0) {
        try {
            FolderMaker::make(parent, true);
        } catch (const PlatformException& failure) {
            // Uses the path carried by the failure, so the error can name the folder that could
            // not be made and not the file to be written.
            throw LocalErrorMapper::writeError(int(failure.error().code), failure.error().path);
        }
    }
}

FileItem LocalProvider::stat(const QString& path)
{
    // Inside this class the name stat means the member function, so the type needs the word struct
    // and the system call needs the leading "::". The call comes first so that a missing item gets
    // the lookup error; a later failure to build the record becomes unknown.
    struct stat status;
    if (::stat(PathCodec::encode(path).constData(), &status) != 0)
        throw LocalErrorMapper::lookupError(errno, path);
    try {
        return FileItem::from(path);
    } catch (const PlatformException& failure) {
        throw TessalError::unknown(failure.error());
    }
}

bool LocalProvider::exists(const QString& path)
{
    struct stat status;
    // Every failure reads as absent, even a folder on the way that may not be searched. Callers
    // that must tell "missing" from "could not look" need existence().
    return ::stat(PathCodec::encode(path).constData(), &status) == 0;
}

Existence LocalProvider::existence(const QString& path)
{
    struct stat status;
    if (::lstat(PathCodec::encode(path).constData(), &status) == 0)
        return Existence::yes();
    // Only ENOENT counts as proof of absence. A refusal such as EACCES says nothing about the
    // item, so it comes back as unknown together with its error.
    if (errno == ENOENT)
        return Existence::no();
    return Existence::unknown(LocalErrorMapper::lookupError(errno, path));
}

AsyncStream<FileItem> LocalProvider::search(const QString& query, const QString& in,
                                            const SearchOptions& options)
{
    return LocalSearch::start(query, in, options);
}

AsyncStream<FileSystemEvent> LocalProvider::watch(const QString& path)
{
    return m_watch.watch(path);
}

void LocalProvider::unwatch(const QString& path)
{
    m_watch.unwatch(path);
}
