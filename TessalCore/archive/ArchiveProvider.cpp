/*
 * Supplies what archive formats share: refusing changes, gathering streamed reads, guarding the
 * password and copying one member to disk. Reads and member copies both take their bytes piece by
 * piece through a sink, so a format needs to supply only the streaming. The password is the state
 * guarded here by a mutex, and callers receive a copy of it rather than a reference.
 */
#include "TessalCore/archive/ArchiveProvider.h"

#include "TessalCore/archive/MemberFolder.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/PlatformError.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes the whole piece or throws. One write may take fewer bytes than asked: if 4 of 10 go out,
// the next call starts at offset 4 with 6 left. An interrupted call is repeated from the same
// offset, and an empty piece makes no call.
void writeAll(int fd, const QByteArray& piece, const QString& path)
{
    for (qsizetype written = 0; written < piece.size();) {
        const ssize_t count = ::write(fd, piece.constData() + written, size_t(piece.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw TessalError::unknown(PlatformError::fromErrno(errno, path));
        written += count;
    }
}

}  // namespace

ArchiveProvider::ArchiveProvider(QString providerID, QString displayName, QString archivePath,
                                 std::optional<QString> password)
    : ProviderBase(std::move(providerID), std::move(displayName), QStringLiteral("/"))
    , m_archivePath(std::move(archivePath))
    , m_password(std::move(password))
{
}

std::optional<QString> ArchiveProvider::password() const
{
    // The lock covers the copy made for the return value, so a concurrent setPassword cannot
    // change the string while it is being copied.
    std::lock_guard lock(m_passwordMutex);
    return m_password;
}

void ArchiveProvider::setPassword(std::optional<QString> password)
{
    std::lock_guard lock(m_passwordMutex);
    m_password = std::move(password);
}

void ArchiveProvider::mkdir(const QString& path, bool)
{
    throw TessalError::permissionDenied(path);
}

void ArchiveProvider::cp(const QString& source, const QString&, bool, const ProgressCallback&)
{
    throw TessalError::permissionDenied(source);
}

void ArchiveProvider::mv(const QString& source, const QString&, bool, const ProgressCallback&)
{
    throw TessalError::permissionDenied(source);
}

void ArchiveProvider::rm(const QString& path, bool)
{
    throw TessalError::permissionDenied(path);
}

void ArchiveProvider::write(const QString& path, const QByteArray&, bool)
{
    throw TessalError::permissionDenied(path);
}

QByteArray ArchiveProvider::read(const QString& path)
{
    QByteArray content;
    readStream(path, [&content](const QByteArray& piece) { content.append(piece); });
    return content;
}

AsyncStream<FileSystemEvent> ArchiveProvider::watch(const QString&)
{
    auto [stream, continuation] = AsyncStream<FileSystemEvent>::make();
    // Finished before it is handed out, so a consumer is not left waiting for events that nothing
    // here would send.
    continuation.finish();
    return stream;
}

void ArchiveProvider::requireArchiveFile() const
{
    // The tools would wait for ever on a FIFO or read a device without end.
    RegularFileReader::open(m_archivePath);
}

QString ArchiveProvider::absoluteArchivePath() const
{
    if (m_archivePath.startsWith(QLatin1Char('/')))
        return m_archivePath;
    // A relative path is resolved against the current folder at the time of the call: "-x.zip" in
    // "/work" becomes "/work/-x.zip".
    return AppPaths::currentFolder() + QLatin1Char('/') + m_archivePath;
}

QString ArchiveProvider::titled(const QString& label, const QString& archivePath)
{
    return label + QStringLiteral(": ") + LocalPath::lastComponent(archivePath);
}

QString ArchiveProvider::extractThroughStream(const QString& key,
                                              const std::function<void(const ByteStream::Sink&)>& read) const
{
    // "docs/a.txt" gives "a.txt". Without a slash lastIndexOf returns -1, so the whole key is the
    // name; a key ending in a slash gives an empty name and is refused below.
    const QString name = key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
    // The file is named after the member's last component alone; one that
    // names no file of its own could place it outside the folder.
    if (name.isEmpty() || name == QStringLiteral("..") || name == QStringLiteral("."))
        throw TessalError::notFound(key);
    MemberFolder folder(QStringLiteral("member_"));
    const QString file = folder.path() + QLatin1Char('/') + name;
    // O_EXCL makes the open fail if the name already exists, and mode 0600 gives access to the
    // owner only.
    const FileDescriptor output(::open(PathCodec::encode(file).constData(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!output.isValid())
        throw TessalError::unknown(PlatformError::fromErrno(errno, file));
    read([&](const QByteArray& piece) { writeAll(output.get(), piece, file); });
    // Reached only once read has returned normally; an exception from it or from writeAll leaves
    // the folder without this call.
    folder.keep();
    return file;
}
