/*
 * Builds a file copy in a fixed order: open the source, create the sibling, stream the content,
 * set the metadata, close, rename. Any exception after the creation removes the built file and
 * travels on. The session is shared by all steps: it answers whether the copy is cancelled, lends
 * its controls to the stream and counts bytes and finished items. Links skip the sibling, since
 * one symlink call creates them whole.
 */
#include "TessalCore/local/LocalFileCopier.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/CopySession.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalErrorMapper.h"
#include "TessalCore/local/LocalFailure.h"
#include "TessalCore/local/LocalMetadata.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalRename.h"
#include "TessalCore/local/LocalSiblings.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/local/ReplaceLeftovers.h"
#include "TessalCore/local/WrittenFile.h"
#include "TessalCore/platform/PlatformError.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

LocalFileCopier::LocalFileCopier(CopySession& session)
    : m_session(session)
{
}

void LocalFileCopier::copyFile(const QString& source, const QString& destination) const
{
    if (m_session.isCancelled())
        throw TessalError::operationCancelled();
    struct stat status;
    // Opened before anything is created, so a missing or unreadable source leaves nothing to
    // remove.
    const FileDescriptor input = RegularFileReader::open(source, status);
    // The sibling is held with its folder, so no tidier takes it for a
    // leftover while it grows.
    const FileDescriptor folderHold = ReplaceLeftovers::holdWithoutTidying(LocalPath::parent(destination));
    const QString built = builtPathFor(destination);
    // O_EXCL refuses a name already in use, which also protects the destination when no sibling
    // name fits. Mode 0600 keeps the content to its owner until the metadata step sets the final
    // permissions.
    WrittenFile output(::open(PathCodec::encode(built).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    // Thrown outside the try block, so an item that already held this name is not unlinked.
    if (!output.isValid())
        throw LocalErrorMapper::openForWritingError(errno, destination);
    try {
        writeContent(input.get(), status, source, std::move(output), destination);
        place(built, destination);
    } catch (...) {
        ::unlink(PathCodec::encode(built).constData());
        throw;
    }
    // Counted only after the rename, so a failed file is never reported as finished.
    m_session.finishFile(LocalPath::lastComponent(source));
}

void LocalFileCopier::writeContent(int input, const struct stat& status, const QString& source,
                                   WrittenFile output, const QString& destination) const
{
    const QString name = LocalPath::lastComponent(source);
    const FileStreamCopy stream
        = m_session.isControlled() ? FileStreamCopy(*m_session.controls()) : FileStreamCopy();
    try {
        stream.run(input, source, output.get(), destination,
                   [&](qint64 bytes) { m_session.addBytes(bytes, name); });
    } catch (const PlatformException& failure) {
        // Only platform errors are converted; a TessalError from the stream passes through
        // unchanged.
        throw LocalFailure::asTessalError(failure.error());
    }
    // Must follow the content, since a later write would move the modification time again.
    LocalMetadata::apply(input, status, output.get());
    // A network file system may report a failed write only here.
    if (const int error = output.close())
        throw LocalFailure::asTessalError(PlatformError::fromErrno(error, destination));
}

void LocalFileCopier::place(const QString& built, const QString& destination)
{
    if (built == destination)
        return;
    if (const std::optional<PlatformError> failure
        = LocalRename::newFileWithoutReplacing(built, destination)) {
        // With a sibling, an item at destination is noticed only here, after the whole content was
        // written.
        if (failure->code == EEXIST)
            throw TessalError::alreadyExists(destination);
        throw LocalErrorMapper::writeError(int(failure->code), destination);
    }
}

QString LocalFileCopier::builtPathFor(const QString& destination)
{
    // NAME_MAX counts bytes, 255 on Linux, so the encoded name is measured: 130 characters of two
    // bytes each already make 260.
    const QString sibling = LocalSiblings::siblingPath(destination, LocalSiblings::replaceTag);
    // A name too long for a sibling is written at its place, as before.
    return PathCodec::encode(LocalPath::lastComponent(sibling)).size() <= NAME_MAX ? sibling : destination;
}

void LocalFileCopier::copyLink(const QString& source, const QString& destination) const
{
    const QByteArray encodedSource = PathCodec::encode(source);
    struct stat status;
    if (::lstat(encodedSource.constData(), &status) != 0)
        throw PlatformException(PlatformError::fromErrno(errno, source));
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(encodedSource.constData(), target.data(), target.size());
    if (length < 0)
        throw PlatformException(PlatformError::fromErrno(errno, source));
    // readlink writes no terminating null; truncating to the length gives the text the end symlink
    // needs.
    target.truncate(length);
    // symlink fails with EEXIST when the name is taken, so nothing is replaced.
    if (::symlink(target.constData(), PathCodec::encode(destination).constData()) != 0)
        throw PlatformException(PlatformError::fromErrno(errno, destination));
    LocalMetadata::applyToLink(status, destination);
    m_session.finishFile(LocalPath::lastComponent(source));
}
