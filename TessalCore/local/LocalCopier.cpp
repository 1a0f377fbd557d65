/*
 * Copies a file, link or folder tree, building the copy under a sibling name when it has to
 * replace an existing item. cp makes its checks and picks a target, then runs copyWithProgress, or
 * copyPlainOrStream, which falls back to the former when a plain copy fails. A failed copy goes
 * through failCopy, which cleans up and throws; cp then puts the destination's path in place of
 * the temporary one. The old item stays where it is until swapIntoPlace runs, after the copy has
 * succeeded.
 */
#include "TessalCore/local/LocalCopier.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/CopySession.h"
#include "TessalCore/local/FileIdentity.h"
#include "TessalCore/local/LocalFailure.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalReplace.h"
#include "TessalCore/local/LocalSiblings.h"
#include "TessalCore/local/LocalTreeCopier.h"
#include "TessalCore/local/ReplaceLeftovers.h"
#include "TessalCore/local/TreeRemover.h"
#include "TessalCore/runtime/DiagnosticLog.h"

#include <QStringList>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kCopyCategory = QStringLiteral("copy");
const QString kMoveCategory = QStringLiteral("move");

// Uses lstat, so a dangling link counts as existing. False covers every lstat failure, such as a
// parent that may not be searched, not just a missing item.
bool exists(const QString& path, struct stat* status = nullptr)
{
    struct stat ignored;
    return ::lstat(PathCodec::encode(path).constData(), status ? status : &ignored) == 0;
}

// Takes ownership of folderFd: closedir closes it through the stream, and the failure path closes
// it directly. Entries that cannot be examined or opened add nothing, so the total is an estimate.
// A folder holding a 10-byte file, a hidden 5-byte file and a subfolder with a 20-byte file gives
// 30.
qint64 folderSize(int folderFd)
{
    DIR* folder = ::fdopendir(folderFd);
    if (!folder) {
        ::close(folderFd);
        return 0;
    }
    qint64 total = 0;
    while (const dirent* entry = ::readdir(folder)) {
        // Hidden items, and all inside hidden folders, are left out (". " and ".." too).
        if (entry->d_name[0] == '.')
            continue;
        struct stat status;
        if (::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(status.st_mode))
            total += status.st_size;
        else if (S_ISDIR(status.st_mode)) {
            // O_NOFOLLOW covers an entry swapped for a link after the fstatat: the open then fails
            // instead of leading the scan out of the tree.
            const int childFd
                = ::openat(::dirfd(folder), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (childFd >= 0)
                total += folderSize(childFd);
        }
    }
    ::closedir(folder);
    return total;
}

// A failure of the copy built under a sibling name is about the destination:
// the user never saw the temporary name.
TessalError aboutDestination(const TessalError& error, const QString& built, const QString& destination)
{
    using Kind = TessalError::Kind;
    // An unknown error carries its path inside the underlying platform error, so a copy of that is
    // changed and wrapped again, keeping its domain and code. Without staging, built equals
    // destination and the path stays the same.
    if (error.kind() == Kind::unknown && error.underlying() && error.underlying()->path == built) {
        PlatformError underlying = *error.underlying();
        underlying.path = destination;
        return TessalError::unknown(underlying);
    }
    if (error.path() != built)
        return error;
    switch (error.kind()) {
    case Kind::notFound: return TessalError::notFound(destination);
    case Kind::permissionDenied: return TessalError::permissionDenied(destination);
    case Kind::notADirectory: return TessalError::notADirectory(destination);
    case Kind::notAFile: return TessalError::notAFile(destination);
    default: return error;
    }
}

}  // namespace

LocalCopier::LocalCopier()
    : LocalCopier(LocalCopyEnvironment::shared())
{
}

LocalCopier::LocalCopier(LocalCopyEnvironment environment)
    : m_environment(std::move(environment))
{
}

void LocalCopier::cp(const QString& source, const QString& destination, bool overwrite,
                     const ProgressCallback& progress, std::optional<qint64> sizeHint) const
{
    // What is copied is the item itself, so a link is looked at as a link,
    // and one whose target is gone is copied as well.
    struct stat sourceStatus;
    if (!exists(source, &sourceStatus))
        throw TessalError::notFound(source);
    const ReplaceLeftovers folderHold(LocalPath::parent(destination), m_environment, kCopyCategory);
    QString target = destination;
    bool staged = false;
    // A link at the destination, even a dangling one, is an item there: it is
    // replaced, never written through.
    if (exists(destination)) {
        // An item is refused as its own replacement even with overwrite set.
        if (!overwrite || FileIdentity::isSameFile(source, destination))
            throw TessalError::alreadyExists(destination);
        target = LocalSiblings::siblingPath(destination, LocalSiblings::replaceTag);
        staged = true;
    }
    // A folder copied into itself would have the walk meet its own output.
    if (S_ISDIR(sourceStatus.st_mode) && LocalTreeCopier::isInside(destination, source))
        throw TessalError::invalidPath(destination);

    // Measured before anything is written, so a failed scan leaves nothing to clean up.
    const qint64 total = progress && !sizeHint ? calculateSize(source) : sizeHint.value_or(0);
    // failCopy ends by throwing, so a failed copy never reaches the swap below. The inner try is
    // there only to translate the path in what it throws.
    try {
        if (progress)
            copyWithProgress(source, target, total, progress);
        else
            copyPlainOrStream(source, target, total);
    } catch (...) {
        try {
            failCopy(std::current_exception(), target, staged);
        } catch (const TessalError& error) {
            throw aboutDestination(error, target, destination);
        }
    }
    if (staged)
        swapIntoPlace(target, destination);
}

// Only names inside a folder are filtered, so a hidden file or folder passed as path itself is
// still measured. Links and special files count as 0, as does a folder that cannot be opened.
qint64 LocalCopier::calculateSize(const QString& path)
{
    struct stat status;
    if (!exists(path, &status))
        throw TessalError::notFound(path);
    if (S_ISREG(status.st_mode))
        return status.st_size;
    if (!S_ISDIR(status.st_mode))
        return 0;
    const int folderFd = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return folderFd < 0 ? 0 : folderSize(folderFd);
}

void LocalCopier::copyWithProgress(const QString& source, const QString& target, qint64 totalSize,
                                   const ProgressCallback& progress) const
{
    CopySession session(totalSize, progress, FileStreamCopy::Controls::current(m_environment));
    LocalTreeCopier(session).copy(source, target);
    const QList<CopySession::SkippedEntry> skipped = session.skippedEntries();
    if (skipped.isEmpty())
        return;
    log(kCopyCategory,
        QStringLiteral("cp completed with %1 skipped entries; first: %2 (%3)")
            .arg(QString::number(skipped.size()), skipped.first().path, skipped.first().reason));
    QStringList paths;
    for (const CopySession::SkippedEntry& entry : skipped)
        paths.append(entry.path);
    // Thrown after the walk has finished, so everything that could be copied is already in target.
    // In cp it is handled like any other failure: a staged copy is discarded and the old
    // destination kept.
    throw TessalError::partiallyCompleted(paths, skipped.first().reason);
}

// Any failure of the plain attempt leads to the retry, so a lasting fault reaches the caller from
// the stream copy while the first one is only logged.
void LocalCopier::copyPlainOrStream(const QString& source, const QString& target, qint64 totalSize) const
{
    try {
        CopySession session = CopySession::plain();
        LocalTreeCopier(session).copy(source, target);
        return;
    } catch (...) {
        log(kMoveCategory,
            QStringLiteral("cp copyItem failed (%1); retrying as stream copy: %2")
                .arg(LocalFailure::domainAndCode(std::current_exception()), target));
    }
    // The first attempt may have left part of its output, which must go so that the second starts
    // afresh.
    if (exists(target))
        TreeRemover::removeQuietly(target);
    copyWithProgress(source, target, totalSize, [](const OperationProgress&) {});
}

void LocalCopier::failCopy(const std::exception_ptr& failure, const QString& target, bool staged) const
{
    // A staged or cancelled copy is removed whole, folders included. Any other failure leaves a
    // partial folder in place and deletes only a partial file or link.
    if (staged || LocalFailure::isCancellation(failure))
        TreeRemover::removeQuietly(target);
    else
        cleanupFailedCopy(target);
    throw LocalFailure::asTessalError(failure);
}

void LocalCopier::swapIntoPlace(const QString& staged, const QString& destination) const
{
    // This runs outside cp's try block, so it has to remove the staged copy itself; failCopy does
    // not see this error.
    if (const auto error = LocalReplace(m_environment, kCopyCategory).replace(staged, destination)) {
        TreeRemover::removeQuietly(staged);
        throw LocalFailure::asTessalError(*error);
    }
}

void LocalCopier::cleanupFailedCopy(const QString& destination) const
{
    struct stat status;
    if (!exists(destination, &status))
        return;
    if (S_ISDIR(status.st_mode)) {
        log(kCopyCategory, QStringLiteral("cp failed mid-tree; keeping partial destination: ") + destination);
        return;
    }
    // A failed unlink is only logged, so that the copy's own error is the one thrown.
    if (::unlink(PathCodec::encode(destination).constData()) != 0)
        log(kCopyCategory,
            QStringLiteral("cp cleanup could not remove partial file %1: %2")
                .arg(destination, PlatformError::fromErrno(errno, destination).localizedDescription()));
}

void LocalCopier::log(const QString& category, const QString& message) const
{
    if (m_environment.log)
        m_environment.log->log(category, message);
}
