#include "TessalCore/local/SafeFileWriter.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/DurableWrite.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalErrorMapper.h"

#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr qsizetype kNameMax = 255;

// A link to an existing item is replaced at its target; a dangling link is
// replaced itself.
QByteArray resolvedTarget(const QByteArray& path)
{
    struct stat status;
    if (::lstat(path.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return path;
    const QByteArray target(resolved);
    std::free(resolved);
    return target;
}

QByteArray temporarySibling(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray tag = ".qm-write-" + QUuid::createUuid().toByteArray(QUuid::Id128).left(8) + '-';
    // A long name is cut so the temporary name stays within NAME_MAX.
    const QByteArray name = target.mid(slash + 1).left(kNameMax - tag.size());
    return target.left(slash + 1) + tag + name;
}

QByteArray attributeValue(const QByteArray& path, const char* name)
{
    const ssize_t size = ::getxattr(path.constData(), name, nullptr, 0);
    if (size < 0)
        return {};
    QByteArray value(size, Qt::Uninitialized);
    const ssize_t read = ::getxattr(path.constData(), name, value.data(), size_t(value.size()));
    value.truncate(std::max<ssize_t>(read, 0));
    return value;
}

// Tags, ACLs and other attributes would otherwise vanish with the old inode.
// Attributes the writer may not set (security labels, say) are left out.
void copyAttributes(const QByteArray& from, int toFd)
{
    const ssize_t size = ::listxattr(from.constData(), nullptr, 0);
    if (size <= 0)
        return;
    QByteArray names(size, '\0');
    const ssize_t filled = ::listxattr(from.constData(), names.data(), size_t(names.size()));
    for (const QByteArray& name : names.left(std::max<ssize_t>(filled, 0)).split('\0')) {
        if (name.isEmpty())
            continue;
        const QByteArray value = attributeValue(from, name.constData());
        ::fsetxattr(toFd, name.constData(), value.constData(), size_t(value.size()), 0);
    }
}

void carryOver(const struct stat& old, const QByteArray& oldPath, int fd)
{
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        // Only root may hand the file back to another owner; anyone else keeps it as their own.
        const int ownerKept = ::fchown(fd, old.st_uid, old.st_gid);
        Q_UNUSED(ownerKept);
    }
    copyAttributes(oldPath, fd);
    ::fchmod(fd, old.st_mode & 07777);
}

// Without overwrite the rename itself refuses an existing item, so one
// created since the caller looked is not replaced.
bool moveIntoPlace(const QByteArray& temporary, const QByteArray& target, bool overwrite)
{
    if (!overwrite) {
        const int result
            = ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        if (result == 0 || errno != EINVAL)
            return result == 0;
        // EINVAL: the file system cannot refuse; fall back to the plain rename.
    }
    return ::rename(temporary.constData(), target.constData()) == 0;
}

// Every piece written, then flushed: 0 or the errno of the failed call.
int writeAllDurably(int fd, const ByteStream::Source& source)
{
    for (QByteArray piece = source(); !piece.isEmpty(); piece = source()) {
        if (const int error = writeAll(fd, piece))
            return error;
    }
    return writeAllDurably(fd, QByteArray());
}

}  // namespace

void SafeFileWriter::write(const QString& path, const QByteArray& data, bool overwrite)
{
    bool given = false;
    write(
        path,
        [&]() -> QByteArray {
            if (given)
                return {};
            given = true;
            return data;
        },
        overwrite);
}

void SafeFileWriter::write(const QString& path, const ByteStream::Source& source, bool overwrite)
{
    const QByteArray target = resolvedTarget(PathCodec::encode(path));
    struct stat existing;
    const bool replacing = ::stat(target.constData(), &existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode))
        throw TessalError::notAFile(path);

    const QByteArray temporary = temporarySibling(target);
    FileDescriptor file(::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.isValid())
        throw LocalErrorMapper::writeError(errno, path);
    if (replacing)
        carryOver(existing, target, file.get());
    int error = 0;
    try {
        error = writeAllDurably(file.get(), source);
    } catch (...) {
        file.reset();
        ::unlink(temporary.constData());
        throw;
    }
    if (error == 0 && ::close(file.release()) != 0)
        error = errno;
    if (error == 0 && !moveIntoPlace(temporary, target, overwrite))
        error = errno;
    if (error != 0) {
        file.reset();
        ::unlink(temporary.constData());
        throw LocalErrorMapper::writeError(error, path);
    }
}
