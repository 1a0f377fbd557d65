#include "TessalCore/local/LocalMover.h"

#include "TessalCore/core/DiagnosticLog.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/FileIdentity.h"
#include "TessalCore/local/LocalCopier.h"
#include "TessalCore/local/LocalFailure.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalRename.h"
#include "TessalCore/local/LocalSiblings.h"
#include "TessalCore/local/TreeRemover.h"

#include <QDir>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kMoveCategory = QStringLiteral("move");

std::optional<FileIdentity> entryIdentity(const QString& path)
{
    struct stat status;
    if (::lstat(PathCodec::encode(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
}

bool folderHoldsExactly(const QString& folder, const QString& name)
{
    DIR* listing = ::opendir(PathCodec::encode(folder).constData());
    if (!listing)
        return false;
    const QByteArray encodedName = PathCodec::encode(name);
    bool found = false;
    while (const dirent* entry = ::readdir(listing)) {
        if (encodedName == entry->d_name) {
            found = true;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

// Whether two paths are two directory entries rather than one entry
// spelled two ways (a case-insensitive volume, "." in a path, a bind mount).
bool areDistinctEntries(const QString& first, const QString& second)
{
    const QString firstClean = QDir::cleanPath(first);
    const QString secondClean = QDir::cleanPath(second);
    const QString firstFolder = LocalPath::parent(firstClean);
    const QString secondFolder = LocalPath::parent(secondClean);
    if (entryIdentity(firstFolder) != entryIdentity(secondFolder))
        return true;
    const QString firstName = LocalPath::lastComponent(firstClean);
    const QString secondName = LocalPath::lastComponent(secondClean);
    return firstName != secondName && folderHoldsExactly(firstFolder, firstName)
        && folderHoldsExactly(secondFolder, secondName);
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
    if (::stat(PathCodec::encode(source).constData(), &status) != 0
        && ::lstat(PathCodec::encode(source).constData(), &status) != 0)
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
    struct stat status;
    if (::stat(PathCodec::encode(source).constData(), &status) != 0)
        throw TessalError::notFound(source);
    const std::optional<FileIdentity> destinationEntry = entryIdentity(destination);
    const bool same = destinationEntry && FileIdentity::isSameFile(source, destination);
    if (destinationEntry && !same && !overwrite)
        throw TessalError::alreadyExists(destination);

    if (isCrossVolumeMove(source, destination)) {
        log(QStringLiteral("LocalProvider.mv cross-volume detected -> copy+delete: %1 -> %2")
                .arg(source, destination));
        return copyAndDelete(CopyForm::crossVolume, source, destination, overwrite, progress, sizeHint);
    }

    QString parked;
    if (destinationEntry && !same) {
        parked = LocalSiblings::siblingPath(destination, LocalSiblings::oldTag);
        if (const auto error = LocalRename::withoutReplacing(destination, parked))
            throw TessalError::unknown(*error);
    }
    // Only two names of one file may meet in a replacing rename (which then
    // does nothing); a link and its target are two items, and a move must
    // not put one in place of the other without overwrite and parking.
    const bool sameEntry = same && entryIdentity(source) == destinationEntry;
    const auto renameError = sameEntry ? LocalRename::replacing(source, destination)
                                       : LocalRename::withoutReplacing(source, destination);
    if (!renameError) {
        log(QStringLiteral("LocalProvider.mv rename OK: %1 -> %2").arg(source, destination));
        if (sameEntry)
            finishRenameOfSameFile(source, destination);
        if (!parked.isEmpty()) {
            try {
                TreeRemover::remove(parked);
            } catch (const PlatformException& failure) {
                log(QStringLiteral("replace: could not remove previous item %1: %2")
                        .arg(parked, failure.error().localizedDescription()));
            }
        }
        return;
    }
    if (renameError->code == EXDEV) {
        log(QStringLiteral("LocalProvider.mv rename hit EXDEV -> copy+delete fallback: %1 -> %2")
                .arg(source, destination));
        // A refused rename created nothing: whatever is at the destination
        // now is not ours to remove (it may be the source itself, seen
        // through a bind mount).
        if (!parked.isEmpty())
            restoreParked(parked, destination);
        return copyAndDelete(CopyForm::fallback, source, destination, overwrite, progress, sizeHint);
    }
    log(QStringLiteral("LocalProvider.mv rename FAILED (non-EXDEV): ") + describe(*renameError));
    if (!parked.isEmpty())
        restoreParked(parked, destination);
    throw TessalError::unknown(*renameError);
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

void LocalMover::restoreParked(const QString& parked, const QString& destination) const
{
    // Never over something that took the destination's place meanwhile: the
    // old item then stays safe under its sibling name.
    if (const auto error = LocalRename::withoutReplacing(parked, destination))
        log(QStringLiteral("could not restore %1 from %2: %3").arg(destination, parked, describe(*error)));
}

void LocalMover::finishRenameOfSameFile(const QString& source, const QString& destination) const
{
    // rename() between two hard links of one file succeeds and changes
    // nothing. The move is complete once the source name is gone, but only a
    // true second entry may go: the same entry under another spelling is the
    // destination itself.
    const std::optional<FileIdentity> sourceEntry = entryIdentity(source);
    if (!sourceEntry || sourceEntry != entryIdentity(destination) || !areDistinctEntries(source, destination))
        return;
    if (::unlink(PathCodec::encode(source).constData()) != 0)
        throw TessalError::unknown(PlatformError::fromErrno(errno, source));
    log(QStringLiteral("LocalProvider.mv removed the second link %1 of %2").arg(source, destination));
}

void LocalMover::log(const QString& message) const
{
    if (m_environment.log)
        m_environment.log->log(kMoveCategory, message);
}
