/*
 * Claims the partial file of a resumable transfer, or falls back to a staged sibling, and later
 * renames the finished bytes onto the destination. The constructor repeats take() until the file
 * is held, another holder is found or the attempts run out. An extended attribute on the file
 * records which source its bytes came from, and a flock on the open descriptor marks it as in use.
 * finish() comes last, once all bytes are written, and follows whichever route the constructor
 * chose.
 */
#include "TessalCore/local/PartialFile.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalErrorMapper.h"
#include "TessalCore/local/LocalFailure.h"
#include "TessalCore/local/LocalRename.h"
#include "TessalCore/local/PartialFiles.h"
#include "TessalCore/local/StagedFileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const QByteArray kAttributeName = "user." + PartialFiles::identityAttribute.toUtf8();

// A holder that took the file may have removed it since; then another
// file, or none, is at the path, and the look starts again.
constexpr int kAttempts = 8;

std::optional<QString> identityOf(int fd)
{
    // The call with no buffer only asks for the length. Should the value grow before the second
    // call, that one fails and the file counts as having no identity.
    const ssize_t size = ::fgetxattr(fd, kAttributeName.constData(), nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    QByteArray value(size, Qt::Uninitialized);
    const ssize_t length = ::fgetxattr(fd, kAttributeName.constData(), value.data(), value.size());
    if (length <= 0)
        return std::nullopt;
    return QString::fromUtf8(value.constData(), length);
}

bool isAtPath(int fd, const QByteArray& path)
{
    // The lock belongs to the opened inode, not to the path, so device and inode are compared to
    // notice a rename or removal in between. lstat keeps a link at the path from passing as its
    // target.
    struct stat held;
    struct stat there;
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &there) == 0 && held.st_dev == there.st_dev
        && held.st_ino == there.st_ino;
}

// Whether another holds the file; a file system without flock holds nothing.
bool isHeldElsewhere(int fd)
{
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result != 0 && errno == EWOULDBLOCK;
}

}  // namespace

PartialFile::PartialFile(const QString& destination, const QString& stamp, qint64 maxSize, qint64 backOff)
    : m_destination(destination)
    , m_path(destination + PartialFiles::partialSuffix)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const Take taken = take(stamp, maxSize, backOff);
        if (taken == Take::held)
            return;
        if (taken == Take::busy)
            break;
    }
    m_staged = std::make_unique<StagedFileWriter>(destination);
    m_path = m_staged->path();
    m_offset = 0;
    m_trusted = false;
}

PartialFile::~PartialFile() = default;

PartialFile::Take PartialFile::take(const QString& stamp, qint64 maxSize, qint64 backOff)
{
    const QByteArray encoded = PathCodec::encode(m_path);
    bool created = false;
    int fd = ::open(encoded.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL lets just one of two racing creators win; the loser gets EEXIST and starts again
        // with the winner's file.
        fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            return Take::again;
        created = fd >= 0;
    }
    if (fd < 0) {
        // A link planted at the partial path has no identity: removed.
        if (errno == ELOOP && ::unlink(encoded.constData()) == 0)
            return Take::again;
        throw LocalErrorMapper::openForWritingError(errno, m_path);
    }
    FileDescriptor file(fd);
    if (isHeldElsewhere(fd))
        return Take::busy;
    if (!isAtPath(fd, encoded))
        return Take::again;
    if (created) {
        const QByteArray value = stamp.toUtf8();
        ::fsetxattr(fd, kAttributeName.constData(), value.constData(), value.size(), 0);
        m_held = std::move(file);
        return Take::held;
    }
    struct stat status;
    // A missing identity is an empty optional, which equals no stamp, so such a file is discarded
    // too.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || identityOf(fd) != stamp
        || status.st_size > maxSize) {
        // Another source's, or nobody's: removed while held, so no transfer
        // is writing it.
        ::unlink(encoded.constData());
        return Take::again;
    }
    m_trusted = true;
    // With 1000 bytes present and a back-off of 300, the file is cut to 700 and appending starts
    // there; with 200 present it is cut to 0.
    m_offset = std::max<qint64>(status.st_size - backOff, 0);
    if (m_offset < status.st_size && ::ftruncate(fd, m_offset) != 0)
        throw LocalFailure::asTessalError(PlatformError::fromErrno(errno, m_path));
    // Keeping the descriptor open in the member keeps the lock beyond this call.
    m_held = std::move(file);
    return Take::held;
}

void PartialFile::finish(bool overwrite)
{
    if (m_staged) {
        m_staged->commit(overwrite);
        return;
    }
    ::fremovexattr(m_held.get(), kAttributeName.constData());
    // The lock is still held during the rename.
    const std::optional<PlatformError> failure = overwrite
        ? LocalRename::replacing(m_path, m_destination)
        : LocalRename::withoutReplacing(m_path, m_destination);
    if (failure && failure->code == EEXIST)
        throw TessalError::alreadyExists(m_destination);
    if (failure)
        throw LocalFailure::asTessalError(*failure);
}
