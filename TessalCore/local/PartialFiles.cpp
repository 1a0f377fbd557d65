#include "TessalCore/local/PartialFiles.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/FileStreamCopy.h"
#include "TessalCore/local/LocalFailure.h"
#include "TessalCore/local/LocalMetadata.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalRename.h"
#include "TessalCore/local/WrittenFile.h"
#include "TessalCore/runtime/DiagnosticLog.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const QByteArray kAttributeName = "user." + PartialFiles::identityAttribute.toUtf8();

bool exists(const QString& path)
{
    struct stat status;
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0;
}

// The identity recorded on a partial file; none when absent or empty. A
// link has no user attributes, so a link at the partial path is never trusted.
std::optional<QString> recordedIdentity(const QByteArray& encodedPath)
{
    const ssize_t size = ::lgetxattr(encodedPath.constData(), kAttributeName.constData(), nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    QByteArray value(size, Qt::Uninitialized);
    const ssize_t length
        = ::lgetxattr(encodedPath.constData(), kAttributeName.constData(), value.data(), value.size());
    if (length <= 0)
        return std::nullopt;
    return QString::fromUtf8(value.constData(), length);
}

// The length of a partial file that belongs to identity and is no longer
// than maxSize; none for anything else at the path, or nothing there.
std::optional<qint64> trustedLength(const QString& partialPath, const QString& identity, qint64 maxSize)
{
    const QByteArray encoded = PathCodec::encode(partialPath);
    struct stat status;
    if (::lstat(encoded.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    if (recordedIdentity(encoded) != identity || status.st_size > maxSize)
        return std::nullopt;
    return qint64(status.st_size);
}

// An empty partial file carrying identity, replacing what was there; invalid when it cannot be made.
WrittenFile createFresh(const QString& partialPath, const QString& identity)
{
    const QByteArray encoded = PathCodec::encode(partialPath);
    ::unlink(encoded.constData());
    WrittenFile file(
        ::open(encoded.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.isValid()) {
        const QByteArray value = identity.toUtf8();
        ::fsetxattr(file.get(), kAttributeName.constData(), value.constData(), value.size(), 0);
    }
    return file;
}

WrittenFile openForWriting(const QString& partialPath)
{
    return WrittenFile(::open(PathCodec::encode(partialPath).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
}

[[noreturn]] void failUnknown(int errorNumber, const QString& path)
{
    throw LocalFailure::asTessalError(PlatformError::fromErrno(errorNumber, path));
}

void renameIntoPlace(const QString& partialPath, const QString& destination)
{
    if (const auto error = LocalRename::withoutReplacing(partialPath, destination)) {
        if (error->code == EEXIST)
            throw TessalError::alreadyExists(destination);
        throw LocalFailure::asTessalError(*error);
    }
}

double secondsSince1970(const struct timespec& time)
{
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
    if (::stat(PathCodec::encode(source).constData(), &sourceStatus) != 0 || S_ISDIR(sourceStatus.st_mode))
        throw TessalError::notFound(source);
    if (!S_ISREG(sourceStatus.st_mode))
        throw TessalError::notAFile(source);
    if (exists(destination))
        throw TessalError::alreadyExists(destination);
    const qint64 size = sourceStatus.st_size;
    const QString identity = localIdentity(size, secondsSince1970(sourceStatus.st_mtim));
    const QString partialPath = destination + partialSuffix;

    qint64 offset = 0;
    if (const std::optional<qint64> length = trustedLength(partialPath, identity, size)) {
        if (m_environment.log)
            m_environment.log->log(QStringLiteral("copy"),
                                   QStringLiteral("resuming %1 at %2/%3")
                                       .arg(destination, QString::number(*length), QString::number(size)));
        offset = *length;
    }
    WrittenFile output = offset > 0 ? openForWriting(partialPath) : createFresh(partialPath, identity);
    if (!output.isValid())
        throw TessalError::permissionDenied(destination);

    const FileDescriptor input(
        ::open(PathCodec::encode(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!input.isValid() || ::fstat(input.get(), &sourceStatus) != 0)
        throw TessalError::notFound(source);
    if (!S_ISREG(sourceStatus.st_mode))
        throw TessalError::notAFile(source);
    if (::lseek(input.get(), offset, SEEK_SET) < 0)
        failUnknown(errno, source);
    if (::ftruncate(output.get(), offset) != 0 || ::lseek(output.get(), offset, SEEK_SET) < 0)
        failUnknown(errno, partialPath);

    const QString name = LocalPath::lastComponent(source);
    if (progress)
        progress(progressOf(offset, size, 0, name));
    const FileStreamCopy::Controls controls = FileStreamCopy::Controls::current(m_environment);
    qint64 attemptBytes = 0;
    try {
        FileStreamCopy(controls).run(input.get(), source, output.get(), partialPath, [&](qint64 bytes) {
            attemptBytes += bytes;
            if (progress)
                progress(progressOf(offset + attemptBytes, size, 0, name));
        });
    } catch (const PlatformException& failure) {
        throw LocalFailure::asTessalError(failure.error());
    }

    // The identity goes before the close: a file whose close failed is not
    // trusted to hold what was written, and the next attempt starts afresh.
    ::fremovexattr(output.get(), kAttributeName.constData());
    LocalMetadata::apply(input.get(), sourceStatus, output.get());
    if (const int error = output.close())
        failUnknown(error, partialPath);
    if (exists(destination))
        throw TessalError::alreadyExists(destination);
    renameIntoPlace(partialPath, destination);
    if (progress)
        progress(progressOf(size, size, 1, name));
}

qint64 PartialFiles::preparePartialDownload(const QString& partialPath, const QString& stamp, qint64 maxSize,
                                            qint64 backOff)
{
    if (const std::optional<qint64> length = trustedLength(partialPath, stamp, maxSize)) {
        const qint64 offset = std::max<qint64>(*length - backOff, 0);
        if (offset >= *length)
            return *length;
        const WrittenFile file = openForWriting(partialPath);
        if (!file.isValid())
            throw TessalError::permissionDenied(partialPath);
        if (::ftruncate(file.get(), offset) != 0)
            failUnknown(errno, partialPath);
        return offset;
    }
    if (!createFresh(partialPath, stamp).isValid())
        throw TessalError::permissionDenied(partialPath);
    return 0;
}

void PartialFiles::finishPartialDownload(const QString& partialPath, const QString& destination)
{
    ::lremovexattr(PathCodec::encode(partialPath).constData(), kAttributeName.constData());
    if (exists(destination))
        throw TessalError::alreadyExists(destination);
    renameIntoPlace(partialPath, destination);
}

void PartialFiles::finishPartialDownload(const QString& partialPath, const QString& destination,
                                         bool overwrite)
{
    try {
        finishPartialDownload(partialPath, destination);
    } catch (const TessalError& error) {
        if (error.kind() != TessalError::Kind::alreadyExists || !overwrite)
            throw;
        if (::rename(PathCodec::encode(partialPath).constData(), PathCodec::encode(destination).constData())
            != 0)
            failUnknown(errno, destination);
    }
}

QString PartialFiles::localIdentity(qint64 size, double modificationSeconds)
{
    // Shortest digits that read back to the same double, in plain notation.
    char digits[400];
    const auto result
        = std::to_chars(digits, digits + sizeof digits, modificationSeconds, std::chars_format::fixed);
    QString seconds = QString::fromLatin1(digits, result.ptr - digits);
    if (!seconds.contains(QLatin1Char('.')))
        seconds += QStringLiteral(".0");
    return QString::number(size) + QLatin1Char(':') + seconds;
}
