#include "TessalCore/local/LocalFileCopier.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/CopySession.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalMetadata.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/local/WrittenFile.h"
#include "TessalCore/platform/PlatformError.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

LocalFileCopier::LocalFileCopier(CopySession& session)
    : m_session(session)
{
}

void LocalFileCopier::copyFile(const QString& source, const QString& destination) const
{
    if (m_session.isCancelled())
        throw TessalError::operationCancelled();
    struct stat status;
    const FileDescriptor input = RegularFileReader::open(source, status);
    WrittenFile output(::open(PathCodec::encode(destination).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (output.get() < 0)
        throw TessalError::permissionDenied(destination);

    const QString name = lastComponent(source);
    const FileStreamCopy stream
        = m_session.isControlled() ? FileStreamCopy(*m_session.controls()) : FileStreamCopy();
    try {
        stream.run(input.get(), source, output.get(), destination,
                   [&](qint64 bytes) { m_session.addBytes(bytes, name); });
    } catch (const PlatformException& failure) {
        throw TessalError::unknown(failure.error());
    }
    LocalMetadata::apply(input.get(), status, output.get());
    // A network file system may report a failed write only here.
    if (const int error = output.close())
        throw TessalError::unknown(PlatformError::fromErrno(error, destination));
    m_session.finishFile(name);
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
    target.truncate(length);
    if (::symlink(target.constData(), PathCodec::encode(destination).constData()) != 0)
        throw PlatformException(PlatformError::fromErrno(errno, destination));
    LocalMetadata::applyToLink(status, destination);
    m_session.finishFile(lastComponent(source));
}
