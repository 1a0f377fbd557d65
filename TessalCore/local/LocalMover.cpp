#include "TessalCore/local/LocalMover.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/DirectoryEntry.h"
#include "TessalCore/local/FileIdentity.h"
#include "TessalCore/local/LocalCopier.h"
#include "TessalCore/local/LocalFailure.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalRename.h"
#include "TessalCore/local/LocalReplace.h"
#include "TessalCore/local/LocalSiblings.h"
#include "TessalCore/local/ReplaceLeftovers.h"
#include "TessalCore/local/TreeRemover.h"
#include "TessalCore/runtime/DiagnosticLog.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kMoverCategory = QStringLiteral("move");

bool pathExists(const QString& path, struct stat* status = nullptr)
{
    struct stat ignored;
    return ::lstat(PathCodec::encode(path).constData(), status ? status : &ignored) == 0;
}

bool isFolderPath(const QString& path)
{
    struct stat status;
    return pathExists(path, &status) && S_ISDIR(status.st_mode);
}

QString describe(const PlatformError& error)
{
    return error.domain + QLatin1Char('#') + QString::number(error.code) + QLatin1Char(' ')
        + error.localizedDescription();
}

// rm(path:recursive:) of the source after its copy.
void removeSource(const QString& source)
{
    struct stat status;
    if (::stat(PathCodec::encode(source).constData(), &status) != 0 && !pathExists(source))
        throw TessalError::notFound(source);
    try {
        TreeRemover::remove(source);
    } catch (const PlatformException& failure) {
        throw TessalError::unknown(failure.error());
    }
}

}  // namespace

LocalMover::LocalMover()
    : LocalMover(LocalCopyEnvironment::shared())
{
}

LocalMover::LocalMover(LocalCopyEnvironment environment)
    : m_environment(std::move(environment))
{
}

void LocalMover::mv(const QString& source, const QString& destination, bool overwrite,
                    const ProgressCallback& progress, std::optional<qint64> sizeHint) const
{
    // The item itself is moved: a link whose target is gone is still one.
    if (!pathExists(source))
        throw TessalError::notFound(source);
    const bool destinationExists = pathExists(destination);
    const bool same = destinationExists && FileIdentity::isSameFile(source, destination);
    if (destinationExists && !same && !overwrite)
        throw TessalError::alreadyExists(destination);

    if (isCrossVolumeMove(source, destination)) {
        log(QStringLiteral("LocalProvider.mv cross-volume detected -> copy+delete: %1 -> %2")
                .arg(source, destination));
        return copyAndDelete(CopyForm::crossVolume, source, destination, overwrite, progress, sizeHint);
    }

    const ReplaceLeftovers folderHold(LocalPath::parent(destination), m_environment, kMoverCategory);
    if (same && moveOntoSameFile(source, destination))
        return;
    if (destinationExists && !same)
        return replaceDestination(source, destination, overwrite, progress, sizeHint);
    // A link and its target are two items: a move must not put one in place
    // of the other without overwrite, so this rename never replaces.
    if (const auto error = LocalRename::withoutReplacing(source, destination))
        return failedRename(*error, source, destination, overwrite, progress, sizeHint);
    log(QStringLiteral("LocalProvider.mv rename OK: %1 -> %2").arg(source, destination));
}

bool LocalMover::isCrossVolumeMove(const QString& source, const QString& destination) const
{
    struct stat sourceStatus;
    struct stat folderStatus;
    const QString folder = LocalPath::parent(destination);
    if (::lstat(PathCodec::encode(source).constData(), &sourceStatus) != 0
        || ::stat(PathCodec::encode(folder).constData(), &folderStatus) != 0)
        return false;
    return sourceStatus.st_dev != folderStatus.st_dev;
}

bool LocalMover::moveOntoSameFile(const QString& source, const QString& destination) const
{
    // Decided on the folders' identities, never on the spelled paths: with
    // "view" a link to "real", real/f and view/f are one entry, and removing
    // "the other name" would remove the only one.
    const std::optional<DirectoryEntry> sourceEntry = DirectoryEntry::of(source);
    const std::optional<DirectoryEntry> destinationEntry = DirectoryEntry::of(destination);
    if (!sourceEntry || !destinationEntry)
        return false;
    if (sourceEntry->isSameEntry(*destinationEntry)) {
        if (sourceEntry->name() == destinationEntry->name()) {
            log(QStringLiteral("LocalProvider.mv %1 and %2 are one entry; nothing to move")
                    .arg(source, destination));
            return true;
        }
        // Another spelling on a volume that ignores letter case: the rename
        // changes the name's letters and nothing else.
        if (const auto error = LocalRename::replacing(source, destination))
            throw TessalError::unknown(*error);
        log(QStringLiteral("LocalProvider.mv rename OK: %1 -> %2").arg(source, destination));
        return true;
    }
    if (!sourceEntry->isOtherLinkOf(*destinationEntry))
        return false;
    // rename() between two names of one file does nothing; the move is
    // complete once the source name is gone, and the file keeps the other.
    if (::unlink(PathCodec::encode(source).constData()) != 0)
        throw TessalError::unknown(PlatformError::fromErrno(errno, source));
    log(QStringLiteral("LocalProvider.mv removed the second link %1 of %2").arg(source, destination));
    return true;
}

void LocalMover::replaceDestination(const QString& source, const QString& destination, bool overwrite,
                                    const ProgressCallback& progress, std::optional<qint64> sizeHint) const
{
    // A folder is exchanged with the destination from beside it, so the old
    // item comes out under a sibling name of the destination's folder.
    QString item = source;
    if (isFolderPath(source) || isFolderPath(destination)) {
        item = LocalSiblings::siblingPath(destination, LocalSiblings::movingTag);
        if (const auto error = LocalRename::withoutReplacing(source, item))
            return failedRename(*error, source, destination, overwrite, progress, sizeHint);
    }
    if (const auto error = LocalReplace(m_environment, kMoverCategory).replace(item, destination)) {
        if (item != source) {
            if (const auto backError = LocalRename::withoutReplacing(item, source))
                log(QStringLiteral("could not put %1 back from %2: %3")
                        .arg(source, item, describe(*backError)));
        }
        return failedRename(*error, source, destination, overwrite, progress, sizeHint);
    }
    log(QStringLiteral("LocalProvider.mv rename OK: %1 -> %2").arg(source, destination));
}

void LocalMover::failedRename(const PlatformError& error, const QString& source, const QString& destination,
                              bool overwrite, const ProgressCallback& progress,
                              std::optional<qint64> sizeHint) const
{
    if (error.code == EXDEV) {
        // A refused rename created nothing: whatever is at the destination
        // now is not ours to remove (it may be the source itself, seen
        // through a bind mount).
        log(QStringLiteral("LocalProvider.mv rename hit EXDEV -> copy+delete fallback: %1 -> %2")
                .arg(source, destination));
        return copyAndDelete(CopyForm::fallback, source, destination, overwrite, progress, sizeHint);
    }
    log(QStringLiteral("LocalProvider.mv rename FAILED (non-EXDEV): ") + describe(error));
    throw LocalFailure::asTessalError(error);
}

void LocalMover::copyAndDelete(CopyForm form, const QString& source, const QString& destination,
                               bool overwrite, const ProgressCallback& progress,
                               std::optional<qint64> sizeHint) const
{
    const bool crossVolume = form == CopyForm::crossVolume;
    try {
        LocalCopier(m_environment).cp(source, destination, overwrite, progress, sizeHint);
        removeSource(source);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        log((crossVolume ? QStringLiteral("LocalProvider.mv copy+delete FAILED: ")
                         : QStringLiteral("LocalProvider.mv EXDEV fallback FAILED: "))
            + LocalFailure::domainAndCode(failure) + QLatin1Char(' ') + LocalFailure::description(failure));
        throw;
    }
    log((crossVolume ? QStringLiteral("LocalProvider.mv copy+delete OK: ")
                     : QStringLiteral("LocalProvider.mv EXDEV fallback OK: "))
        + destination);
}

void LocalMover::log(const QString& message) const
{
    if (m_environment.log)
        m_environment.log->log(kMoverCategory, message);
}
