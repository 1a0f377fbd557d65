/*
 * Helps writers that replace a file by rename: target finds the path to write at, temporarySibling
 * names the new file in the same folder, and carryOver copies ownership, attributes and mode from
 * the old file to the new descriptor. carryOver reads attributes by path, so it must run while the
 * old file is still there.
 */
#include "TessalCore/local/ReplacedFile.h"

#include <QByteArrayList>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr qsizetype kNameMax = 255;

QByteArray attributeValue(const QByteArray& path, const char* name)
{
    // A call with size 0 only asks how long the value is.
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
    // The list is a run of names each ended by a NUL: "user.a\0user.b\0" splits into two names and
    // an empty last part, which is skipped.
    for (const QByteArray& name : names.left(std::max<ssize_t>(filled, 0)).split('\0')) {
        if (name.isEmpty())
            continue;
        const QByteArray value = attributeValue(from, name.constData());
        ::fsetxattr(toFd, name.constData(), value.constData(), size_t(value.size()), 0);
    }
}

}  // namespace

QByteArray ReplacedFile::target(const QByteArray& path)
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

QByteArray ReplacedFile::temporarySibling(const QByteArray& target, const QByteArray& tag)
{
    // Without a slash the index is -1, so the folder part is empty and the whole path is the name.
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray prefix
        = ".qm-" + tag + '-' + QUuid::createUuid().toByteArray(QUuid::Id128).left(8) + '-';
    // The limit counts bytes. With the tag "write" the prefix takes 19, leaving the last 236 of
    // the name.
    const QByteArray name = target.mid(slash + 1).right(kNameMax - prefix.size());
    return target.left(slash + 1) + prefix + name;
}

void ReplacedFile::carryOver(const struct stat& old, const QByteArray& oldPath, int fd)
{
    // The mode is set last because a change of owner can clear the set-user-ID and set-group-ID
    // bits.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        // Only root may hand the file back to another owner; anyone else keeps it as their own.
        const int ownerKept = ::fchown(fd, old.st_uid, old.st_gid);
        Q_UNUSED(ownerKept);
    }
    copyAttributes(oldPath, fd);
    ::fchmod(fd, old.st_mode & 07777);
}
