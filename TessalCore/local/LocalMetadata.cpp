/*
 * Carries user attributes, permissions and modification time from one item to another. It works by
 * best effort: a call that fails is passed over and nothing is reported, so callers cannot learn
 * what was left out. Files and folders go through two open descriptors, while a link gets only its
 * time.
 */
#include "TessalCore/local/LocalMetadata.h"

#include "TessalCore/core/PathCodec.h"

#include <QByteArray>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr char kUserNamespace[] = "user.";

QByteArray attributeNames(int fd)
{
    // Most files carry no attributes or a few short names: one call answers them.
    QByteArray names(512, Qt::Uninitialized);
    ssize_t length = ::flistxattr(fd, names.data(), names.size());
    // ERANGE means the list is longer than the buffer, so its size is asked and the list read
    // again. Should it grow in between, no attributes are copied.
    if (length < 0 && errno == ERANGE) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size <= 0)
            return {};
        names.resize(size);
        length = ::flistxattr(fd, names.data(), names.size());
    }
    if (length <= 0)
        return {};
    names.truncate(length);
    return names;
}

void copyAttribute(int sourceFd, int destinationFd, const char* name)
{
    const ssize_t size = ::fgetxattr(sourceFd, name, nullptr, 0);
    if (size < 0)
        return;
    QByteArray value(size, Qt::Uninitialized);
    const ssize_t length = ::fgetxattr(sourceFd, name, value.data(), value.size());
    if (length < 0)
        return;
    ::fsetxattr(destinationFd, name, value.constData(), size_t(length), 0);
}

void copyUserAttributes(int sourceFd, int destinationFd)
{
    const QByteArray names = attributeNames(sourceFd);
    // The names lie packed, each ended by a null: "user.a" and "user.bc" take 7 and 8 bytes, so
    // the walk stands at 0, then 7, and stops at 15.
    for (const char* name = names.constData(); name < names.constData() + names.size();
         name += qstrlen(name) + 1) {
        if (qstrncmp(name, kUserNamespace, sizeof kUserNamespace - 1) == 0)
            copyAttribute(sourceFd, destinationFd, name);
    }
}

mode_t permissionsFor(const struct stat& sourceStatus)
{
    const mode_t owner = S_ISDIR(sourceStatus.st_mode) ? S_IRWXU : (S_IRUSR | S_IWUSR);
    // The owner can always read and write the copy, and enter a folder: a file of 0444 becomes
    // 0644, a folder of 0555 becomes 0755. The set-ID bits are dropped, so 04755 becomes 0755.
    return (sourceStatus.st_mode & (S_ISVTX | ACCESSPERMS)) | owner;
}

}  // namespace

void LocalMetadata::applySourceMetadata(const QString& from, const QString& to)
{
    const int sourceFd = ::open(PathCodec::encode(from).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (sourceFd < 0)
        return;
    // Reading access is enough to set mode, times and attributes through the descriptor, and a
    // folder cannot be opened for writing. O_NONBLOCK keeps a FIFO from waiting for its other end.
    const int destinationFd = ::open(PathCodec::encode(to).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status;
    if (destinationFd >= 0 && ::fstat(sourceFd, &status) == 0)
        apply(sourceFd, status, destinationFd);
    if (destinationFd >= 0)
        ::close(destinationFd);
    ::close(sourceFd);
}

void LocalMetadata::apply(int sourceFd, const struct stat& sourceStatus, int destinationFd)
{
    copyUserAttributes(sourceFd, destinationFd);
    ::fchmod(destinationFd, permissionsFor(sourceStatus));
    // UTIME_OMIT leaves the access time as it is.
    const struct timespec times[2] = {{0, UTIME_OMIT}, sourceStatus.st_mtim};
    ::futimens(destinationFd, times);
}

void LocalMetadata::applyToLink(const struct stat& sourceStatus, const QString& to)
{
    // Without AT_SYMLINK_NOFOLLOW the call below would change the time of the link's target.
    const struct timespec times[2] = {{0, UTIME_OMIT}, sourceStatus.st_mtim};
    ::utimensat(AT_FDCWD, PathCodec::encode(to).constData(), times, AT_SYMLINK_NOFOLLOW);
}
