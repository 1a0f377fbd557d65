/*
 * Copies one regular file through a partial file, continuing at the offset an earlier attempt
 * reached, and gives it the final name only at the end. A PartialFile built from the destination
 * and the source's identity and size supplies the path and offset to which both descriptors are
 * set before FileStreamCopy moves the bytes. Then the identity attribute goes, metadata is
 * applied, the output is closed and finish is called, in that order; an exception before that
 * point skips those steps.
 */
#include "TessalCore/local/PartialFiles.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/FileStreamCopy.h"
#include "TessalCore/local/LocalFailure.h"
#include "TessalCore/local/LocalMetadata.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/PartialFile.h"
#include "TessalCore/local/WrittenFile.h"
#include "TessalCore/runtime/DiagnosticLog.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const QByteArray kIdentityAttributeName = "user." + PartialFiles::identityAttribute.toUtf8();

bool partialExists(const QString& path)
{
    // lstat does not follow links, so a dangling link at path also counts as present.
    struct stat status;
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0;
}

WrittenFile openForWriting(const QString& partialPath)
{
    // Neither O_CREAT nor O_TRUNC: PartialFile must have made the file already, and the bytes to
    // resume from must survive the open.
    return WrittenFile(::open(PathCodec::encode(partialPath).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
}

[[noreturn]] void failUnknown(int errorNumber, const QString& path)
{
    throw LocalFailure::asTessalError(PlatformError::fromErrno(errorNumber, path));
}

double secondsSince1970(const struct timespec& time)
{
    // 5 s and 250000000 ns give 5.25.
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

OperationProgress progressOf(qint64 completed, qint64 total, int filesCompleted, const QString& name)
{
    OperationProgress progress;
    progress.bytesCompleted = completed;
    progress.bytesTotal = total;
    progress.filesCompleted = filesCompleted;
    progress.filesTotal = 1;
    progress.currentFile = name;
    progress.operationType = OperationProgress::OperationType::copy;
    return progress;
}

}  // namespace

PartialFiles::PartialFiles()
    : PartialFiles(LocalCopyEnvironment::shared())
{
}

PartialFiles::PartialFiles(LocalCopyEnvironment environment)
    : m_environment(std::move(environment))
{
}

void PartialFiles::copyFileResumable(const QString& source, const QString& destination,
                                     const ProgressCallback& progress) const
{
    struct stat sourceStatus;
    // stat follows links, so a link to a file is copied as the file it leads to.
    if (::stat(PathCodec::encode(source).constData(), &sourceStatus) != 0 || S_ISDIR(sourceStatus.st_mode))
        throw TessalError::notFound(source);
    if (!S_ISREG(sourceStatus.st_mode))
        throw TessalError::notAFile(source);
    if (partialExists(destination))
        throw TessalError::alreadyExists(destination);
    const qint64 size = sourceStatus.st_size;
    const QString identity = localIdentity(size, secondsSince1970(sourceStatus.st_mtim));

    // Optional so that it can be built inside the try block and still live until finish.
    std::optional<PartialFile> partial;
    try {
        partial.emplace(destination, identity, size, 0);
    } catch (const TessalError& error) {
        if (error.kind() == TessalError::Kind::permissionDenied)
            throw TessalError::permissionDenied(destination);
        throw;
    }
    const qint64 offset = partial->offset();
    if (partial->isTrusted() && m_environment.log)
        m_environment.log->log(QStringLiteral("copy"),
                               QStringLiteral("resuming %1 at %2/%3")
                                   .arg(destination, QString::number(offset), QString::number(size)));
    WrittenFile output = openForWriting(partial->path());
    if (!output.isValid())
        throw TessalError::permissionDenied(destination);

    // The path may lead to something else since the stat above; O_NONBLOCK keeps the open from
    // waiting if that is now a FIFO.
    const FileDescriptor input(
        ::open(PathCodec::encode(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // The status is read again from the open descriptor, so the type check and the metadata
    // applied below describe the file really being read.
    if (!input.isValid() || ::fstat(input.get(), &sourceStatus) != 0)
        throw TessalError::notFound(source);
    if (!S_ISREG(sourceStatus.st_mode))
        throw TessalError::notAFile(source);
    // Both descriptors must start at the same offset, or the resumed bytes would land in the wrong
    // place.
    if (::lseek(input.get(), offset, SEEK_SET) < 0)
        failUnknown(errno, source);
    if (::lseek(output.get(), offset, SEEK_SET) < 0)
        failUnknown(errno, partial->path());

    const QString name = LocalPath::lastComponent(source);
    // Reported before the first byte moves, so a resumed copy starts at its offset and not at
    // zero.
    if (progress)
        progress(progressOf(offset, size, 0, name));
    const FileStreamCopy::Controls controls = FileStreamCopy::Controls::current(m_environment);
    qint64 attemptBytes = 0;
    try {
        FileStreamCopy(controls).run(input.get(), source, output.get(), partial->path(), [&](qint64 bytes) {
            // The callback receives increments. With an offset of 300 and two pieces of 100, the
            // reports say 400 and then 500.
            attemptBytes += bytes;
            if (progress)
                progress(progressOf(offset + attemptBytes, size, 0, name));
        });
    } catch (const PlatformException& failure) {
        throw LocalFailure::asTessalError(failure.error());
    }

    // The identity goes before the close: a file whose close failed is not
    // trusted to hold what was written, and the next attempt starts afresh.
    ::fremovexattr(output.get(), kIdentityAttributeName.constData());
    // Metadata follows the last write, because a write would change the modification time again.
    LocalMetadata::apply(input.get(), sourceStatus, output.get());
    // Some file systems report a failed write only at close, so the file gets its final name only
    // after close succeeds.
    if (const int error = output.close())
        failUnknown(error, partial->path());
    partial->finish(false);
    if (progress)
        progress(progressOf(size, size, 1, name));
}

QString PartialFiles::localIdentity(qint64 size, double modificationSeconds)
{
    // Shortest digits that read back to the same double, in plain notation.
    char digits[400];
    // 400 characters hold any finite double in plain notation; the largest has 309 digits before
    // the point.
    const auto result
        = std::to_chars(digits, digits + sizeof digits, modificationSeconds, std::chars_format::fixed);
    QString seconds = QString::fromLatin1(digits, result.ptr - digits);
    // A whole number comes out without a point: size 5 and 1700000000 seconds become
    // "5:1700000000.0".
    if (!seconds.contains(QLatin1Char('.')))
        seconds += QStringLiteral(".0");
    return QString::number(size) + QLatin1Char(':') + seconds;
}
