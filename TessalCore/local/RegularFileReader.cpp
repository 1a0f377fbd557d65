#include "TessalCore/local/RegularFileReader.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalErrorMapper.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace {

// Files that report no size (those of /proc, say) still have content.
constexpr qsizetype kMinimumCapacity = 64 * 1024;

// The status flags the descriptor reads with once it is known to be a file.
constexpr int kReadFlags = O_RDONLY | O_NOCTTY;

}  // namespace

FileDescriptor RegularFileReader::open(const QString& path, struct stat& status)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    FileDescriptor file(::open(PathCodec::encode(path).constData(), kReadFlags | O_NONBLOCK | O_CLOEXEC));
    if (!file.isValid())
        throw errno == ENXIO ? TessalError::notAFile(path) : LocalErrorMapper::lookupError(errno, path);
    if (::fstat(file.get(), &status) != 0)
        throw LocalErrorMapper::lookupError(errno, path);
    if (!S_ISREG(status.st_mode))
        throw TessalError::notAFile(path);
    // Some network and FUSE file systems pass the flag on to their servers.
    // Only the flags open set can be changed, so setting them without asking
    // first keeps every other one.
    ::fcntl(file.get(), F_SETFL, kReadFlags);
    return file;
}

FileDescriptor RegularFileReader::open(const QString& path)
{
    struct stat status;
    return open(path, status);
}

void RegularFileReader::readInPieces(const QString& path, const ByteStream::Sink& sink)
{
    struct stat status;
    const FileDescriptor file = open(path, status);
    QByteArray piece;
    for (;;) {
        piece.resize(ByteStream::chunkBytes);
        const ssize_t count = ::read(file.get(), piece.data(), size_t(piece.size()));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw TessalError::unknown(PlatformError::fromErrno(errno, path));
        if (count == 0)
            return;
        piece.truncate(count);
        sink(piece);
    }
}

ByteStream::Source RegularFileReader::openSource(const QString& path)
{
    struct stat status;
    auto file = std::make_shared<FileDescriptor>(open(path, status));
    return [file, path]() -> QByteArray {
        QByteArray piece(ByteStream::chunkBytes, Qt::Uninitialized);
        for (;;) {
            const ssize_t count = ::read(file->get(), piece.data(), size_t(piece.size()));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                throw TessalError::unknown(PlatformError::fromErrno(errno, path));
            piece.truncate(count);
            return piece;
        }
    };
}

std::optional<QByteArray> RegularFileReader::readSmall(const QString& path, qint64 largest)
{
    try {
        struct stat status;
        const FileDescriptor file = open(path, status);
        QFile reader;
        if (status.st_size > largest || !reader.open(file.get(), QIODevice::ReadOnly))
            return std::nullopt;
        return reader.read(largest);
    } catch (const TessalError&) {
        return std::nullopt;
    }
}

QByteArray RegularFileReader::read(const QString& path)
{
    struct stat status;
    const FileDescriptor file = open(path, status);

    // One byte more than the size, so the read that finds the end needs no growth.
    const qsizetype capacity = status.st_size > 0 ? qsizetype(status.st_size) + 1 : kMinimumCapacity;
    QByteArray contents(capacity, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == contents.size())
            contents.resize(contents.size() * 2);
        const ssize_t count = ::read(file.get(), contents.data() + filled, size_t(contents.size() - filled));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw TessalError::unknown(PlatformError::fromErrno(errno, path));
        if (count == 0)
            break;
        filled += count;
    }
    contents.truncate(filled);
    contents.squeeze();
    return contents;
}
