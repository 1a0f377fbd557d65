/*
 * Does file work on absolute paths with Linux descriptor calls, refusing symbolic links along the
 * way. Reading, stat and listing open the item itself through openResolved; writing and trashing
 * go through openParent, which pins the containing folder and then names the item relative to it.
 * Later calls work on the open descriptor rather than on the path's text, so checks and I/O
 * concern the same object. Failures leave as PluginFileError, mostly built by fail from errno. No
 * state is shared between calls.
 */
#include "Quillmast/model/plugins/PluginFileAccess.h"

#include "Quillmast/model/plugins/PluginFileError.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/trash/Trash.h"

#include <QRandomGenerator>
#include <QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Puts the reason before the path, so ENOENT on /a/b reads "No such file or directory: /a/b" in an
// English locale.
PluginFileError PluginFileError::system(int code, const QString& path)
{
    return PluginFileError(QString::fromLocal8Bit(std::strerror(code)) + QStringLiteral(": ") + path);
}

namespace PluginFileAccess {

namespace {

// Reads errno, so it must come straight after the failed call, before anything else can overwrite
// it.
[[noreturn]] void fail(const QString& path)
{
    throw PluginFileError::system(errno, path);
}

// Returns the raw descriptor, or -1 with errno set, so that exists can tell a missing item from
// other failures. It goes through syscall because openat2 takes its resolve rules in a struct. The
// struct starts zeroed because the kernel rejects a non-zero mode when no file is being created.
int openWithoutLinks(const QString& path, int flags)
{
    open_how how{};
    how.flags = quint64(flags | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const QByteArray bytes = PathCodec::encode(path);
    return int(::syscall(SYS_openat2, AT_FDCWD, bytes.constData(), &how, sizeof how));
}

// Opens path without following a link anywhere along it.
FileDescriptor openResolved(const QString& path, int flags)
{
    const int fd = openWithoutLinks(path, flags);
    if (fd < 0)
        fail(path);
    return FileDescriptor(fd);
}

// "/a/b" gives "b", a path without a slash gives itself, and a trailing slash gives an empty name,
// which openParent refuses.
QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// "/a/b" gives "/a". For "/a" the slash is at 0 and the root is returned, since left(0) would be
// empty.
QString parentPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The folder holding path, opened as it stands now, and the item's name in it.
struct Parent
{
    FileDescriptor folder;
    QByteArray name;
};

// O_PATH is enough here: the folder only serves as the base for the *at calls and is never read. A
// path ending in a slash names no item inside a folder and fails as EISDIR.
Parent openParent(const QString& path)
{
    const QString name = lastComponent(path);
    if (name.isEmpty())
        throw PluginFileError::system(EISDIR, path);
    return {openResolved(parentPath(path), O_PATH | O_DIRECTORY), PathCodec::encode(name)};
}

// A folder gets the system's own wording; FIFOs, sockets, devices and links get the fixed text.
void requireRegular(const struct stat& status, const QString& path)
{
    if (S_ISDIR(status.st_mode))
        throw PluginFileError::system(EISDIR, path);
    if (!S_ISREG(status.st_mode))
        throw PluginFileError(QStringLiteral("Not a regular file: ") + path);
}

// write may accept fewer bytes than it was offered, so the loop goes on from the count done so
// far. A signal before any byte was written only repeats the call.
void writeAll(int fd, const QByteArray& bytes, const QString& path)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(path);
        }
        done += written;
    }
}

double milliseconds(const struct statx_timestamp& time)
{
    return double(time.tv_sec) * 1000.0 + double(time.tv_nsec) / 1e6;
}

}  // namespace

QByteArray read(const QString& path)
{
    // Without blocking: a FIFO with no writer would hold the reader for good.
    const FileDescriptor fd = openResolved(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    // Taken from the open descriptor, so the type and size checked belong to the very file that is
    // read.
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        fail(path);
    requireRegular(status, path);
    if (status.st_size > maxReadBytes)
        throw PluginFileError(QStringLiteral("File too large: ") + path);
    QByteArray content;
    content.reserve(qsizetype(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(path);
        }
        if (got == 0)
            break;
        // Checked again while reading, because a file can grow after fstat or report a size of 0
        // and still have content. A file of exactly maxReadBytes passes both checks.
        if (content.size() + got > maxReadBytes)
            throw PluginFileError(QStringLiteral("File too large: ") + path);
        content.append(buffer, got);
    }
    return content;
}

QString readText(const QString& path)
{
    const QByteArray bytes = read(path);
    // Stateless makes a sequence cut off at the end of the file an error instead of a state kept
    // for a next block.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The type must be QString: the decoder returns a lazy result that is only decoded on this
    // conversion, and hasError means nothing before it.
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw PluginFileError(QStringLiteral("The file is not UTF-8 text: ") + path);
    return text;
}

// Writes a hidden sibling first and renames it over the target, so a reader sees the old text or
// the new one, never a part. A link at the target is not followed and is refused as not regular.
void writeText(const QString& path, const QString& text)
{
    const Parent parent = openParent(path);
    struct stat existing {};
    const bool replacing = ::fstatat(parent.folder.get(), parent.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing)
        requireRegular(existing, path);
    else if (errno != ENOENT)
        fail(path);
    // At most 10 + 8 + 1 + 64 = 83 bytes, so a long target name cannot push the temporary one past
    // the usual 255-byte limit.
    const QByteArray temporary = ".qm-write-" + QByteArray::number(QRandomGenerator::global()->generate(), 16) + '-'
        + parent.name.left(64);
    const FileDescriptor fd(
        ::openat(parent.folder.get(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    // Checked outside the try: O_EXCL fails when the name is already taken, and the cleanup below
    // would then remove a file this call did not create.
    if (!fd.isValid())
        fail(path);
    try {
        writeAll(fd.get(), text.toUtf8(), path);
        if (replacing) {
            ::fchmod(fd.get(), existing.st_mode & 07777);
            // Only root may give a file away; for others it already is theirs.
            [[maybe_unused]] const int owned = ::fchown(fd.get(), existing.st_uid, existing.st_gid);
        }
        // The data is flushed before the rename gives it the target's name.
        if (::fsync(fd.get()) != 0)
            fail(path);
        if (::renameat(parent.folder.get(), temporary.constData(), parent.folder.get(), parent.name.constData()) != 0)
            fail(path);
    } catch (...) {
        ::unlinkat(parent.folder.get(), temporary.constData(), 0);
        // The exception already holds the text made from errno, so the unlinkat above cannot
        // change what is reported.
        throw;
    }
}

// Unlike writeText, this keeps the same inode. A link passes the first check on purpose, and
// O_NOFOLLOW then makes the open fail with the system's own error.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    const Parent parent = openParent(path);
    // Checked before opening too: a FIFO without a reader refuses a
    // non-blocking open with a text that would not say what it is.
    struct stat existing {};
    if (::fstatat(parent.folder.get(), parent.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0
        && !S_ISLNK(existing.st_mode))
        requireRegular(existing, path);
    const FileDescriptor fd(::openat(parent.folder.get(), parent.name.constData(),
                                     O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!fd.isValid())
        fail(path);
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        fail(path);
    requireRegular(status, path);
    // Truncated only now, not with O_TRUNC at the open, so nothing is emptied before the
    // descriptor is known to be a regular file.
    if (::ftruncate(fd.get(), 0) != 0)
        fail(path);
    writeAll(fd.get(), bytes, path);
}

Status stat(const QString& path)
{
    const FileDescriptor fd = openResolved(path, O_PATH);
    struct statx status {};
    // The empty name with AT_EMPTY_PATH asks about the descriptor itself. O_PATH opened it without
    // needing read permission on the item.
    if (::statx(fd.get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        fail(path);
    Status result;
    result.name = lastComponent(path);
    result.path = path;
    result.isDirectory = S_ISDIR(status.stx_mode);
    result.size = qint64(status.stx_size);
    result.modificationDate = milliseconds(status.stx_mtime);
    // A file system without birth times leaves the mask bit clear, and the date stays 0.
    result.creationDate = (status.stx_mask & STATX_BTIME) ? milliseconds(status.stx_btime) : 0;
    // The mask drops the file type and keeps the special bits: 0100644 gives "644", a sticky
    // shared folder "1777".
    result.permissions = QString::number(status.stx_mode & 07777, 8);
    return result;
}

QList<Entry> list(const QString& path)
{
    FileDescriptor folder = openResolved(path, O_RDONLY | O_DIRECTORY);
    // fdopendir takes over the descriptor it is given and closedir closes it. The duplicate leaves
    // folder open for the fstatat calls.
    const int listed = ::dup(folder.get());
    if (listed < 0)
        fail(path);
    DIR* stream = ::fdopendir(listed);
    if (!stream) {
        ::close(listed);
        fail(path);
    }
    QList<Entry> entries;
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        Entry item;
        item.name = PathCodec::decode(entry->d_name);
        // Listing "/" gives "/etc", not "//etc".
        item.path = path.endsWith(QLatin1Char('/')) ? path + item.name : path + QLatin1Char('/') + item.name;
        struct stat own {};
        if (::fstatat(folder.get(), entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0)
            item.size = qint64(own.st_size);
        struct stat target {};
        // Follows a link, unlike the size above; a broken link counts as no folder.
        item.isDirectory = ::fstatat(folder.get(), entry->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        entries.append(item);
        // readdir returns null both at the end and on error, and only errno tells them apart. The
        // fstatat calls may have set it, so it is cleared before each next read.
        errno = 0;
    }
    const int readError = errno;
    ::closedir(stream);
    if (readError != 0)
        throw PluginFileError::system(readError, path);
    return entries;
}

bool exists(const QString& path)
{
    const FileDescriptor fd(openWithoutLinks(path, O_PATH));
    if (fd.isValid())
        return true;
    // ENOTDIR means that a parent is a plain file, so nothing can exist below it. Other errors,
    // such as a denied folder or a link on the way, leave the question open and throw.
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    fail(path);
}

// Walks down from the root, making and then opening one component at a time relative to the folder
// before it. "/a//b/" gives the steps a and b; "/" has none and succeeds.
void makeFolder(const QString& path)
{
    FileDescriptor folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isValid())
        fail(path);
    for (const QString& component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QByteArray name = PathCodec::encode(component);
        if (::mkdirat(folder.get(), name.constData(), 0777) != 0 && errno != EEXIST)
            fail(path);
        // EEXIST was let through without knowing what is there. This open settles it: a plain file
        // or a link under that name fails here.
        FileDescriptor next(::openat(folder.get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.isValid())
            fail(path);
        folder = std::move(next);
    }
}

// The parent must stay open until the move is done, since the path handed over names its
// descriptor: with descriptor 7 and notes.txt it is /proc/self/fd/7/notes.txt.
void trash(const QString& path)
{
    const Parent parent = openParent(path);
    // The rename goes through the folder opened above, not through the
    // path's text again; the Trash records the canonical path.
    const QString throughFolder = QStringLiteral("/proc/self/fd/%1/").arg(parent.folder.get())
        + PathCodec::decode(parent.name);
    try {
        Trash::moveToTrash(throughFolder, path);
    } catch (const TessalError& error) {
        // Puts the caller's path back into the message in place of the /proc one, which would mean
        // nothing to a plug-in.
        throw PluginFileError(error.errorDescription().replace(throughFolder, path));
    }
}

}  // namespace PluginFileAccess
