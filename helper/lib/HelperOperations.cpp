/*
 * Turns a request into either a finished reply or work to run later. prepare() picks the
 * operation; its function opens the path as a HelperPath, which holds the parent folder open, and
 * looks at the item. What can be refused without changing anything comes back through ready(), the
 * rest as a function through runs(). Where that function needs descriptors it shares their
 * ownership, so it acts in the folder, and often on the very item, seen at preparation even when
 * the path leads elsewhere by then.
 */
#include "helper/lib/HelperOperations.h"

#include "helper/lib/HelperConstants.h"
#include "helper/lib/HelperPath.h"
#include "helper/lib/HelperReplies.h"
#include "helper/lib/HelperRequestReader.h"
#include "helper/lib/HelperTransfer.h"

#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace {

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The item itself, opened without following it.
struct OpenItem
{
    UniqueFd fd;
    struct stat status
    {
    };
    // An errno value, 0 when the item is open and not a link. After ELOOP the descriptor is open
    // as well, so test this and not the descriptor.
    int error = 0;

    QByteArray procPath() const { return HelperPaths::procPath(fd.get()); }
};

OpenItem openItem(const HelperPath& path)
{
    OpenItem item;
    if (!path.isOpen()) {
        // A refused path may carry no error number; EINVAL keeps it from passing for success.
        item.error = path.error ? path.error : EINVAL;
        return item;
    }
    // O_PATH needs no read permission and neither waits on a FIFO nor opens a device. O_NOFOLLOW
    // gives a link itself, which is then turned down with ELOOP.
    item.fd.reset(openat(path.parent.get(), path.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!item.fd.isValid() || fstat(item.fd.get(), &item.status) != 0)
        item.error = errno;
    else if (S_ISLNK(item.status.st_mode))
        item.error = ELOOP;
    return item;
}

// Whether the item exists, its link followed, as the pre-checks ask.
bool exists(const HelperPath& path)
{
    struct stat status
    {
    };
    return path.isOpen() && fstatat(path.parent.get(), path.name.constData(), &status, 0) == 0;
}

// The reply of a path refused or missing before any work: the refusal, the
// pre-check's text, or the folder's failure.
std::optional<QCborArray> precheck(const HelperPath& path, const QString& missingText)
{
    // The refusal comes first, then the missing item, then the folder: a path whose folder is
    // missing thus reads "File not found" where a text is given. A null text skips the look at the
    // item, for operations that create it.
    if (!path.refusal.isEmpty())
        return HelperReplies::failed(path.refusal);
    if (!missingText.isNull() && !exists(path))
        return HelperReplies::failed(missingText + path.text());
    if (path.error)
        return HelperReplies::failed(path.failure(path.error));
    return std::nullopt;
}

const QString notFound = QStringLiteral("File not found: ");

QCborArray linesReply(const QStringList& failures)
{
    if (failures.isEmpty())
        return {true, QString()};
    return {false, failures.join(QLatin1Char('\n')) + QLatin1Char('\n')};
}

QCborArray getStatus()
{
    const QCborMap status{{QStringLiteral("version"), HelperConstants::helperVersion},
                          {QStringLiteral("running"), true},
                          {QStringLiteral("uid"), qint64(getuid())},
                          {QStringLiteral("euid"), qint64(geteuid())},
                          {QStringLiteral("pid"), qint64(getpid())}};
    return {status};
}

using Prepared = HelperPreparedRequest;
using Cancelled = HelperTree::Cancelled;

Prepared ready(const QCborArray& reply)
{
    return {reply, {}};
}

Prepared runs(std::function<QCborArray()> work)
{
    // The cancel signal is dropped here, so such work runs to its end once begun.
    return {std::nullopt, [work = std::move(work)](const Cancelled&) { return work(); }};
}

Prepared changeOwner(const QByteArray& rawPath, uid_t uid, gid_t gid, bool recursive)
{
    auto path = std::make_shared<HelperPath>(HelperPath::open(rawPath));
    if (const auto refused = precheck(*path, notFound))
        return ready(*refused);
    if (!recursive) {
        return runs([path, uid, gid] {
            // Changes a link's own owner and leaves its target alone. The name is looked up again
            // in the held folder when the work runs.
            if (fchownat(path->parent.get(), path->name.constData(), uid, gid, AT_SYMLINK_NOFOLLOW) != 0)
                return HelperReplies::failed(errorText(errno));
            return HelperReplies::done();
        });
    }
    // Asked before any work, as running out of descriptors midway would leave the tree half
    // changed.
    if (!HelperTree::fitsDescriptors(path->parent.get(), path->name, HelperTree::changeDescriptorsPerLevel))
        return ready(HelperReplies::failed(HelperOperations::tooDeep(path->path, QStringLiteral("changed"))));
    return runs([path, uid, gid] {
        return linesReply(
            HelperTree::change(path->parent.get(), path->name, path->path, [&](int fd, const struct stat&) {
                // The empty name with AT_EMPTY_PATH means the descriptor's own item, so no name is
                // looked up again.
                return fchownat(fd, "", uid, gid, AT_EMPTY_PATH) == 0 ? 0 : errno;
            }));
    });
}

int changeMode(int fd, const struct stat& status, mode_t mode)
{
    // A link has no mode of its own; the tools leave the links in a tree.
    if (S_ISLNK(status.st_mode))
        return 0;
    // By the proc path, since fchmod() fails with EBADF on an O_PATH descriptor.
    return chmod(HelperPaths::procPath(fd).constData(), mode) == 0 ? 0 : errno;
}

Prepared changeMode(const QByteArray& rawPath, mode_t mode, bool recursive)
{
    auto path = std::make_shared<HelperPath>(HelperPath::open(rawPath));
    if (const auto refused = precheck(*path, notFound))
        return ready(*refused);
    // For a single item this stays open until the work runs, so the mode lands on the item seen
    // now. A link given as the path itself ends in ELOOP, whereas links inside a tree are passed
    // over.
    auto item = std::make_shared<OpenItem>(openItem(*path));
    if (!recursive) {
        if (item->error)
            return ready(HelperReplies::failed(errorText(item->error)));
        return runs([item, mode] {
            if (chmod(item->procPath().constData(), mode) != 0)
                return HelperReplies::failed(errorText(errno));
            return HelperReplies::done();
        });
    }
    if (item->error)
        return ready(linesReply({path->failure(item->error)}));
    if (!HelperTree::fitsDescriptors(path->parent.get(), path->name, HelperTree::changeDescriptorsPerLevel))
        return ready(HelperReplies::failed(HelperOperations::tooDeep(path->path, QStringLiteral("changed"))));
    return runs([path, mode] {
        return linesReply(HelperTree::change(
            path->parent.get(), path->name, path->path,
            [&](int fd, const struct stat& status) { return changeMode(fd, status, mode); }));
    });
}

Prepared removeItem(const QByteArray& rawPath)
{
    auto path = std::make_shared<HelperPath>(HelperPath::open(rawPath));
    if (const auto refused = precheck(*path, notFound))
        return ready(*refused);
    // Looked for before the work starts, so a tree with a mount inside is refused whole with EBUSY
    // and not left half removed.
    const QByteArray mountPoint = HelperTree::findMountPoint(path->parent.get(), path->name, path->path);
    if (!mountPoint.isEmpty())
        return ready(HelperReplies::failed(HelperPaths::failure(mountPoint, EBUSY)));
    if (!HelperTree::fitsDescriptors(path->parent.get(), path->name, HelperTree::removeDescriptorsPerLevel))
        return ready(HelperReplies::failed(HelperOperations::tooDeep(path->path, QStringLiteral("removed"))));
    return runs([path] {
        const QString failure = HelperTree::remove(path->parent.get(), path->name, path->path);
        return failure.isEmpty() ? HelperReplies::done() : HelperReplies::failed(failure);
    });
}

// Makes one folder; an existing folder counts when `existingIsFine`.
int makeFolder(const HelperPath& path, mode_t permissions, bool existingIsFine)
{
    if (!path.isOpen())
        return path.error;
    // Permissions of 0 mean none were asked for: the folder gets 0777 less the umask.
    if (mkdirat(path.parent.get(), path.name.constData(), permissions ? permissions : 0777) != 0) {
        struct stat status
        {
        };
        const int error = errno;
        // A link is followed here, so a link to a folder counts as one. An existing folder keeps
        // its mode.
        const bool isFolder
            = fstatat(path.parent.get(), path.name.constData(), &status, 0) == 0 && S_ISDIR(status.st_mode);
        return error == EEXIST && existingIsFine && isFolder ? 0 : error;
    }
    if (!permissions)
        return 0;
    // The umask narrowed the mode; the caller asked for these bits exactly.
    const UniqueFd folder(
        openat(path.parent.get(), path.name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW));
    // With a umask of 022, a request for 0775 made 0755; this sets 0775. The descriptor ensures
    // that it reaches a folder and not a link put in its place.
    if (!folder.isValid() || chmod(HelperPaths::procPath(folder.get()).constData(), permissions) != 0)
        return errno;
    return 0;
}

// Makes the folders of a path one after the other, each opened afresh once
// the one above it exists; an existing folder at the end counts as made.
QCborArray makeFolders(const QByteArray& rawPath, mode_t permissions)
{
    // For /a/b/c the turns are /a, /a/b and, once no slash is left, the whole path. The search
    // starts at 1 to pass the leading slash.
    for (qsizetype slash = rawPath.indexOf('/', 1);; slash = rawPath.indexOf('/', slash + 1)) {
        const HelperPath folder = HelperPath::open(slash > 0 ? rawPath.left(slash) : rawPath);
        if (!folder.refusal.isEmpty())
            return HelperReplies::failed(folder.refusal);
        // Folders on the way get the default mode; only the last gets the one asked for. After a
        // failure those already made stay.
        if (const int error = makeFolder(folder, slash > 0 ? 0 : permissions, true))
            return HelperReplies::failed(folder.failure(error));
        if (slash < 0)
            return HelperReplies::done();
    }
}

Prepared createDirectory(const QByteArray& rawPath, mode_t permissions, bool recursive)
{
    auto path = std::make_shared<HelperPath>(HelperPath::open(rawPath));
    // ENOENT means that a folder above is missing, which the recursive form is about to make; any
    // other failure ends here.
    if (const auto refused = precheck(*path, {}); refused && (!recursive || path->error != ENOENT))
        return ready(*refused);
    if (recursive && !path->isOpen())
        return runs([rawPath, permissions] { return makeFolders(rawPath, permissions); });
    return runs([path, permissions, recursive] {
        const int error = makeFolder(*path, permissions, recursive);
        return error ? HelperReplies::failed(path->failure(error)) : HelperReplies::done();
    });
}

Prepared createSymlink(const QByteArray& target, const QByteArray& rawPath)
{
    auto path = std::make_shared<HelperPath>(HelperPath::open(rawPath));
    if (const auto refused = precheck(*path, {}))
        return ready(*refused);
    // symlinkat() ends the target at its first NUL, so "a\0b" would quietly become a link to "a".
    // Whether the target exists is not asked.
    if (target.isEmpty() || target.contains('\0'))
        return ready(HelperReplies::failed(path->failure(EINVAL)));
    return runs([path, target] {
        if (symlinkat(target.constData(), path->parent.get(), path->name.constData()) != 0)
            return HelperReplies::failed(path->failure(errno));
        return HelperReplies::done();
    });
}

QCborArray readAll(int fd, const QString& pathText, const HelperPath& path)
{
    // One byte past the limit tells a file that grew since the look.
    QByteArray content(HelperOperations::maxReadSize + 1, Qt::Uninitialized);
    qsizetype size = 0;
    // Repeats because read() may return less than asked. Exactly maxReadSize bytes end with a read
    // of 0 and pass; one more fills the buffer and is refused below.
    while (size < content.size()) {
        const ssize_t got = read(fd, content.data() + size, content.size() - size);
        if (got < 0)
            return HelperReplies::noValue(path.failure(errno));
        if (got == 0)
            break;
        size += got;
    }
    if (size > HelperOperations::maxReadSize)
        return HelperReplies::noValue(QStringLiteral("File too large for the helper: ") + pathText);
    content.truncate(size);
    return HelperReplies::value(content);
}

Prepared readFile(const QByteArray& rawPath)
{
    auto path = std::make_shared<HelperPath>(HelperPath::open(rawPath));
    // precheck() answers in the form of a change, so its text is moved into the no-value form a
    // read gives.
    if (const auto refused = precheck(*path, notFound))
        return ready(HelperReplies::noValue(refused->at(1).toString()));
    const OpenItem item = openItem(*path);
    if (item.error)
        return ready(HelperReplies::noValue(path->failure(item.error)));
    if (S_ISDIR(item.status.st_mode))
        return ready(HelperReplies::noValue(path->failure(EISDIR)));
    // Settled before the real open, which could wait on a FIFO or act on a device.
    if (!S_ISREG(item.status.st_mode))
        return ready(HelperReplies::noValue(QStringLiteral("Only files can be read: ") + path->text()));
    if (item.status.st_size > HelperOperations::maxReadSize)
        return ready(
            HelperReplies::noValue(QStringLiteral("File too large for the helper: ") + path->text()));
    // An O_PATH descriptor cannot be read. Reopening it by the proc path gives a readable one for
    // the same file, whatever its name now leads to.
    auto file = std::make_shared<UniqueFd>(open(item.procPath().constData(), O_RDONLY | O_CLOEXEC));
    if (!file->isValid())
        return ready(HelperReplies::noValue(path->failure(errno)));
    return runs([path, file] { return readAll(file->get(), path->text(), *path); });
}

int writeAll(int fd, const QByteArray& data)
{
    // write() may take less than offered. Empty data writes nothing and succeeds, which leaves an
    // existing file empty after the open with O_TRUNC.
    for (qsizetype written = 0; written < data.size();) {
        const ssize_t step = write(fd, data.constData() + written, data.size() - written);
        if (step < 0)
            return errno;
        written += step;
    }
    return 0;
}

// The file to write: the existing one, opened when the work runs (its
// content stays until then), or a new one made in its folder.
UniqueFd openForWriting(const HelperPath& path, const OpenItem& item, QString& failure)
{
    if (item.error == ENOENT) {
        // O_EXCL makes this fail with EEXIST when a file or link appeared since the look, so it is
        // not overwritten.
        UniqueFd created(openat(path.parent.get(), path.name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!created.isValid())
            failure = path.failure(errno);
        return created;
    }
    // Writes into the same file in place, so its owner and hard links stay.
    UniqueFd file(open(item.procPath().constData(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!file.isValid())
        failure = path.failure(errno);
    return file;
}

Prepared writeFile(const QByteArray& rawPath, const QByteArray& data, mode_t permissions)
{
    auto path = std::make_shared<HelperPath>(HelperPath::open(rawPath));
    if (const auto refused = precheck(*path, {}))
        return ready(*refused);
    auto item = std::make_shared<OpenItem>(openItem(*path));
    // ENOENT alone goes on, for the work then makes the file. A link stops here with ELOOP.
    if ((item->error && item->error != ENOENT) || (!item->error && S_ISDIR(item->status.st_mode)))
        return ready(HelperReplies::failed(path->failure(item->error ? item->error : EISDIR)));
    if (!item->error && !S_ISREG(item->status.st_mode))
        return ready(HelperReplies::failed(QStringLiteral("Only files can be written: ") + path->text()));
    return runs([path, item, data, permissions] {
        QString failure;
        const UniqueFd file = openForWriting(*path, *item, failure);
        if (!file.isValid())
            return HelperReplies::failed(failure);
        if (const int error = writeAll(file.get(), data))
            return HelperReplies::failed(path->failure(error));
        // Permissions of 0 leave the mode: the old one of an existing file, or 0666 less the umask
        // for a new one. A failure here comes after the content was written.
        if (permissions && fchmod(file.get(), permissions) != 0)
            return HelperReplies::failed(path->failure(errno));
        return HelperReplies::done();
    });
}

// The item whose attributes or ACL are read or changed, opened without
// following it; `failure` tells why it could not be.
std::shared_ptr<OpenItem> openForMetadata(const QByteArray& rawPath, QString& failure)
{
    const HelperPath path = HelperPath::open(rawPath);
    auto item = std::make_shared<OpenItem>(openItem(path));
    if (!path.refusal.isEmpty())
        failure = path.refusal;
    else if (item->error)
        failure = errorText(item->error);
    return item;
}

QByteArray attributeName(const QString& name)
{
    // The prefix keeps callers to the user namespace: "security.capability" becomes
    // "user.security.capability".
    return "user." + name.toUtf8();
}

Prepared getAttribute(const QByteArray& rawPath, const QString& name)
{
    QString failure;
    const auto item = openForMetadata(rawPath, failure);
    if (!failure.isEmpty())
        return ready(HelperReplies::noValue(failure));
    return runs([item, name] {
        const QByteArray file = item->procPath();
        const QByteArray key = attributeName(name);
        // The first call asks for the size only. A value that shrank before the second is cut to
        // what was read.
        const ssize_t size = getxattr(file.constData(), key.constData(), nullptr, 0);
        if (size < 0)
            return HelperReplies::noValue(errorText(errno));
        QByteArray value(size, '\0');
        const ssize_t read = getxattr(file.constData(), key.constData(), value.data(), value.size());
        if (read < 0)
            return HelperReplies::noValue(errorText(errno));
        value.truncate(read);
        return HelperReplies::value(value);
    });
}

// Sets (or with no value removes) a user attribute of the item itself.
Prepared changeAttribute(const QByteArray& rawPath, const QString& name,
                         const std::optional<QByteArray>& value)
{
    QString failure;
    const auto item = openForMetadata(rawPath, failure);
    if (!failure.isEmpty())
        return ready(HelperReplies::failed(failure));
    return runs([item, name, value] {
        const QByteArray file = item->procPath();
        const QByteArray key = attributeName(name);
        // An empty value still sets the attribute; only a missing one removes it. Flags of 0
        // create or replace, while removing an absent attribute fails with ENODATA.
        const int result = value
            ? setxattr(file.constData(), key.constData(), value->constData(), value->size(), 0)
            : removexattr(file.constData(), key.constData());
        return result == 0 ? HelperReplies::done() : HelperReplies::failed(errorText(errno));
    });
}

Prepared getACL(const QByteArray& rawPath)
{
    QString failure;
    const auto item = openForMetadata(rawPath, failure);
    if (!failure.isEmpty())
        return ready(HelperReplies::noValue(failure));
    return runs([item] {
        // A file without an extended ACL yields one made from its mode bits.
        const acl_t acl = acl_get_file(item->procPath().constData(), ACL_TYPE_ACCESS);
        if (!acl)
            return HelperReplies::noValue(errorText(errno));
        char* text = acl_to_text(acl, nullptr);
        const QCborArray reply = text
            ? HelperReplies::value(QString::fromUtf8(text))
            : HelperReplies::noValue(QStringLiteral("Failed to convert ACL to text"));
        acl_free(text);
        acl_free(acl);
        return reply;
    });
}

Prepared setACL(const QByteArray& rawPath, const QString& aclText)
{
    // Parsed before the path is opened, so bad text is refused at once. The shared pointer calls
    // acl_free when the last copy of the work goes.
    const std::shared_ptr<void> acl(acl_from_text(aclText.toUtf8().constData()), acl_free);
    if (!acl)
        return ready(HelperReplies::failed(QStringLiteral("Invalid ACL string")));
    QString failure;
    const auto item = openForMetadata(rawPath, failure);
    if (!failure.isEmpty())
        return ready(HelperReplies::failed(failure));
    return runs([item, acl] {
        // Replaces the access ACL alone; a folder's default ACL stays.
        if (acl_set_file(item->procPath().constData(), ACL_TYPE_ACCESS, acl_t(acl.get())) != 0)
            return HelperReplies::failed(errorText(errno));
        return HelperReplies::done();
    });
}

}  // namespace

QString HelperOperations::tooDeep(const QByteArray& path, const QString& done)
{
    // Reads like "/srv/a is nested too deeply: nothing was removed", which holds because the
    // checks here run before any work.
    return QString::fromUtf8(path) + QStringLiteral(" is nested too deeply: nothing was ") + done;
}

HelperPreparedRequest HelperOperations::prepare(const HelperRequest& request)
{
    const HelperRequest& r = request;
    // The numbers are positions in the request's arguments, so they must follow the order in which
    // the operation declares them. With no default case the compiler can warn of an operation left
    // out.
    switch (request.op) {
    case HelperOp::getVersion: return ready({HelperConstants::helperVersion});
    case HelperOp::getStatus: return ready(getStatus());
    case HelperOp::chown: return changeOwner(r.path(0), r.number(1), r.number(2), r.flag(3));
    case HelperOp::chmod: return changeMode(r.path(0), mode_t(r.number(1)), r.flag(2));
    case HelperOp::copyItem: return HelperTransfer::prepareCopy(r.path(0), r.path(1), r.flag(2));
    case HelperOp::moveItem: return HelperTransfer::prepareMove(r.path(0), r.path(1), r.flag(2));
    case HelperOp::removeItem: return removeItem(r.path(0));
    case HelperOp::createDirectory: return createDirectory(r.path(0), mode_t(r.number(1)), r.flag(2));
    case HelperOp::createSymlink: return createSymlink(r.bytes(0), r.path(1));
    case HelperOp::readFile: return readFile(r.path(0));
    case HelperOp::writeFile: return writeFile(r.path(0), r.bytes(1), mode_t(r.number(2)));
    case HelperOp::getExtendedAttribute: return getAttribute(r.path(0), r.text(1));
    case HelperOp::setExtendedAttribute: return changeAttribute(r.path(0), r.text(1), r.bytes(2));
    case HelperOp::removeExtendedAttribute: return changeAttribute(r.path(0), r.text(1), std::nullopt);
    case HelperOp::getACL: return getACL(r.path(0));
    case HelperOp::setACL: return setACL(r.path(0), r.text(1));
    }
    return ready(HelperReplies::failed(QStringLiteral("Unknown operation")));
}
