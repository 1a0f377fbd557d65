/*
 * Works out where a trashed item came from, and notes that place on items when they are trashed.
 * originalPath asks one record after the other and stops at the first answer. Text from the
 * attribute and from the Finder's records is checked for plain components before it is used as a
 * path. A Finder record is relative, so it is joined to the mount point of the Trash's volume, and
 * the result must still lie there once links are resolved.
 */
#include "TessalCore/trash/TrashPutBack.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/trash/FinderPutBackCache.h"
#include "TessalCore/trash/MountTable.h"
#include "TessalCore/trash/Trash.h"

#include <cstdlib>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

// The Finder notes folders of the boot volume below its data volume.
const QStringList kDataVolumePrefix
    = {QStringLiteral("System"), QStringLiteral("Volumes"), QStringLiteral("Data")};

bool isPlainComponent(const QString& name)
{
    // A slash would turn one name into several components, and a null character would end the path
    // early in a system call, so another path than the checked one would be used.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool isPlainAbsolute(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return false;
    // Empty parts are skipped, so "/a//b/" passes, and so does "/", which has no parts to fail.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::all_of(parts.cbegin(), parts.cend(), isPlainComponent);
}

bool exists(const QString& path)
{
    struct stat status
    {
    };
    // With lstat a dangling link counts as existing. staysOnVolume relies on this: it stops at
    // such a link, realPath then fails, and the path is refused.
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0;
}

std::optional<QString> realPath(const QString& path)
{
    char* resolved = ::realpath(PathCodec::encode(path).constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    const QString result = PathCodec::decode(resolved);
    std::free(resolved);
    return result;
}

bool liesIn(const QString& path, const QString& root)
{
    // The slash is added before comparing so that "/mnt/usb2" does not count as lying in
    // "/mnt/usb".
    return root == QLatin1String("/") || path == root || path.startsWith(root + QLatin1Char('/'));
}

// The folders that exist on the way to path still lie on the volume at
// root: a link among them must not carry the item somewhere else.
bool staysOnVolume(QString path, const QString& root)
{
    // Climbs to the nearest entry that exists, at most up to root, since missing folders cannot
    // redirect anything. With root /mnt/usb and /mnt/usb/a a link to /home, the path
    // /mnt/usb/a/b/c resolves to somewhere in /home and is refused, unless b is missing, in which
    // case a itself is resolved and refused too.
    while (!exists(path) && path != root)
        path = LocalPath::parent(path);
    const auto resolved = realPath(path);
    return resolved && liesIn(*resolved, root);
}

}  // namespace

void TrashPutBack::recordOriginalPath(const QString& original, const QString& trashPath)
{
    // The path is stored as its raw bytes without a terminator, so names that are not UTF-8 can be
    // kept. Flags of 0 create the attribute or replace an earlier one.
    const QByteArray value = PathCodec::encode(original);
    ::lsetxattr(PathCodec::encode(trashPath).constData(), attributeName.constData(), value.constData(),
                std::size_t(value.size()), 0);
}

std::optional<QString> TrashPutBack::recordedOriginalPath(const QString& itemPath)
{
    const QByteArray item = PathCodec::encode(itemPath);
    // The first call, with no buffer, only asks for the size. If the value grows before the second
    // call, that call fails and nothing is returned; if it shrinks, truncate drops the unused end.
    const ssize_t size = ::lgetxattr(item.constData(), attributeName.constData(), nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    QByteArray value(size, Qt::Uninitialized);
    const ssize_t read = ::lgetxattr(item.constData(), attributeName.constData(), value.data(), value.size());
    if (read <= 0)
        return std::nullopt;
    value.truncate(read);
    const QString path = PathCodec::decode(value);
    if (!isPlainAbsolute(path))
        return std::nullopt;
    return path;
}

std::optional<QString> TrashPutBack::finderOriginalPath(const QString& itemPath)
{
    return finderOriginalPath(itemPath, FinderPutBackCache::shared());
}

std::optional<QString> TrashPutBack::finderOriginalPath(const QString& itemPath, FinderPutBackCache& cache)
{
    const QString folder = LocalPath::parent(itemPath);
    const QString current = LocalPath::lastComponent(itemPath);
    const auto record = cache.records(folder).value(current);
    if (!record.parent)
        return std::nullopt;
    // The record may carry a name of its own, because the item can have been renamed on its way
    // into the Trash. Without one, the present name is used.
    const QString name = record.name.value_or(current);
    QString parent = *record.parent;
    while (parent.startsWith(QLatin1Char('/')))
        parent.remove(0, 1);
    while (parent.endsWith(QLatin1Char('/')))
        parent.chop(1);
    const QStringList parts = parent.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The name comes from the record as well, so it is checked as strictly as the folders; a ".."
    // in either place gives nothing.
    if (!isPlainComponent(name) || !std::all_of(parts.cbegin(), parts.cend(), isPlainComponent))
        return std::nullopt;

    // The records are relative to the root of the Trash's own volume.
    const auto resolvedFolder = realPath(folder);
    const auto mount = resolvedFolder ? MountTable::current().mountOf(*resolvedFolder) : std::nullopt;
    if (!mount)
        return std::nullopt;
    const QString root = mount->mountPoint;
    // A record without folder parts means the volume's root itself.
    QString target = parts.isEmpty() ? root : LocalPath::child(root, parts.join(QLatin1Char('/')));
    // With root "/", System/Volumes/Data/Users/a becomes /Users/a if that exists; otherwise the
    // long form stays. More than three parts are required, so the bare prefix is never shortened
    // to nothing.
    if (parts.size() > 3 && parts.mid(0, 3) == kDataVolumePrefix) {
        const QString shorter = LocalPath::child(root, parts.mid(3).join(QLatin1Char('/')));
        if (exists(shorter))
            target = shorter;
    }
    const QString original = LocalPath::child(target, name);
    // Only the folder is tested, as the item itself is not expected at its old place. The folder
    // may be missing too, in which case its nearest existing ancestor decides.
    if (!staysOnVolume(LocalPath::parent(original), root))
        return std::nullopt;
    return original;
}

std::optional<QString> TrashPutBack::originalPath(const QString& itemPath)
{
    // The order matters when records disagree: the Trash's own record wins, and the Finder's is
    // consulted only when the other two give nothing.
    if (auto path = Trash::originalPath(itemPath))
        return path;
    if (auto path = recordedOriginalPath(itemPath))
        return path;
    return finderOriginalPath(itemPath);
}

bool TrashPutBack::isInTrash(const QString& path)
{
    // Starts with the path itself, so a Trash folder counts as being in the Trash. The walk
    // follows the path as written and resolves no links.
    for (QString folder = path; !folder.isEmpty(); folder = LocalPath::parent(folder)) {
        if (Trash::isTrashRoot(folder))
            return true;
        if (folder == QLatin1String("/"))
            break;
    }
    return false;
}
