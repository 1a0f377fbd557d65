/*
 * Walks the folders below a root depth first into a flat list of entries, then answers queries on
 * that list with palette rows. A walk reads the mount table first, then opens the root and notes
 * its device; from there listFolder and enter call each other, one listing a folder and the other
 * deciding whether a child folder may be opened. The walk's state lives in one Walk object made
 * for a single build. Queries touch no disk: they search the lowered names of the finished tree
 * and map each hit back to its entry by index.
 */
#include "Quillmast/model/palette/FolderTreeIndex.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/FileDescriptor.h"

#include <QDateTime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace {

// A folder's entries as read: the names in one buffer, so a folder costs one
// allocation however many names it holds.
struct Children
{
    // Holds a position instead of a pointer, because names moves to new memory as it grows.
    struct Entry
    {
        qsizetype offset;
        qsizetype size;
        bool isDirectory;
    };

    QByteArray names;
    std::vector<Entry> entries;

    // The view points into names, so it holds only while this object lives and names is unchanged.
    QByteArrayView name(const Entry& entry) const
    {
        return QByteArrayView(names).sliced(entry.offset, entry.size);
    }
};

// An inode number is unique only within its device, so the two together identify a folder,
// whatever path led to it.
struct Inode
{
    dev_t device;
    ino_t inode;
    bool operator==(const Inode&) const = default;
};

// Within one walk the devices are all equal, since enter checks the device before it inserts; the
// inode number does the spreading.
struct InodeHash
{
    std::size_t operator()(const Inode& key) const { return std::hash<ino_t>()(key.inode) ^ key.device; }
};

// One walk: its root's device, the mount points to keep out of, the folders
// entered so far and what it collected.
class Walk
{
public:
    Walk(const QString& root, int limit, const std::atomic<bool>& cancelled)
        : m_limit(limit)
        , m_cancelled(cancelled)
        , m_mountPoints(FolderTreeIndex::mountPointsBelow(root))
    {
    }

    std::vector<TreeEntry> run(const QString& root)
    {
        // Opened without O_NOFOLLOW, unlike the folders below it: a root that is itself a link is
        // walked.
        FileDescriptor folder(
            ::open(PathCodec::encode(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat status = {};
        // A root that cannot be opened gives the same empty list as one with nothing to offer.
        if (!folder.isValid() || ::fstat(folder.get(), &status) != 0)
            return {};
        m_device = status.st_dev;
        m_entries.reserve(std::min(m_limit, FolderTreeIndex::entryLimit));
        // The root counts as entered from the start, so a second way back to it further down is
        // refused.
        m_entered.insert({status.st_dev, status.st_ino});
        // "/" goes in as an empty path because listFolder puts a slash before each name: "/usr"
        // results, not "//usr", which would match no path from the mount table.
        listFolder(std::move(folder), root == QLatin1String("/") ? QString() : root, QString(), 1);
        return std::move(m_entries);
    }

private:
    // Relaxed order is enough: the flag publishes no other data, and seeing it one entry late does
    // no harm.
    bool isDone() const
    {
        return m_cancelled.load(std::memory_order_relaxed) || int(m_entries.size()) >= m_limit;
    }

    // Reads the whole folder before going down, so one descriptor is open at a time.
    static Children children(FileDescriptor folder)
    {
        Children children;
        DIR* stream = ::fdopendir(folder.get());
        if (!stream)
            return children;
        // From here the stream owns the descriptor and closedir closes it; keeping it in folder as
        // well would close it twice. When fdopendir fails, folder still owns it.
        folder.release();
        while (const dirent* entry = ::readdir(stream)) {
            const char* name = entry->d_name;
            if (name[0] == '.')
                continue;  // hidden, ".", ".."
            bool isDirectory = entry->d_type == DT_DIR;
            // Some file systems do not report the type. The fallback does not follow links, so a
            // link to a folder counts as no folder, just as DT_LNK does above.
            if (entry->d_type == DT_UNKNOWN) {
                struct stat status = {};
                isDirectory = ::fstatat(::dirfd(stream), name, &status, AT_SYMLINK_NOFOLLOW) == 0
                    && S_ISDIR(status.st_mode);
            }
            const auto size = qsizetype(std::strlen(name));
            children.entries.push_back({children.names.size(), size, isDirectory});
            children.names.append(name, size);
        }
        ::closedir(stream);
        return children;
    }

    // relative is this folder's path below the root, empty for the root itself, and level is the
    // depth of its children. With root "/w", the child "lib" has level 1 and is entered but not
    // recorded; "a.c" inside it has level 2 and is recorded with path "/w/lib/a.c" and parent
    // "lib".
    void listFolder(FileDescriptor folder, const QString& folderPath, const QString& relative, int level)
    {
        const Children read = children(std::move(folder));
        for (const Children::Entry& child : read.entries) {
            if (isDone())
                return;
            const QString name = PathCodec::decode(read.name(child));
            const QString path = folderPath + QLatin1Char('/') + name;
            if (level >= 2)
                m_entries.push_back({name, path, relative, child.isDirectory});
            if (child.isDirectory)
                enter(path, relative.isEmpty() ? name : relative + QLatin1Char('/') + name, level + 1);
        }
    }

    void enter(const QString& path, const QString& relative, int level)
    {
        // Must come before open, which could itself block on a hung mount. The device check below
        // can only act once the folder is open.
        if (m_mountPoints.contains(path))
            return;
        // O_NOFOLLOW: a folder swapped for a link since it was read is not entered.
        FileDescriptor folder(
            ::open(PathCodec::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // Device and inode are read from the open descriptor, so they describe the very folder
        // that is listed next.
        struct stat status = {};
        if (!folder.isValid() || ::fstat(folder.get(), &status) != 0 || status.st_dev != m_device)
            return;
        if (!m_entered.insert({status.st_dev, status.st_ino}).second)
            return;
        listFolder(std::move(folder), path, relative, level);
    }

    const int m_limit;
    // A reference: the caller's flag has to outlive the walk.
    const std::atomic<bool>& m_cancelled;
    const QSet<QString> m_mountPoints;
    dev_t m_device = 0;
    std::unordered_set<Inode, InodeHash> m_entered;
    std::vector<TreeEntry> m_entries;
};

// Mount points are written with space, tab, newline and backslash as \ooo.
QByteArray unescapeMountPoint(const QByteArray& field)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Needs three characters after the backslash. In "my\040disk" the digits 040 are octal for
        // 32, a space; the loop then steps over them. A backslash without three octal digits is
        // copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                bytes.append(char(value));
                i += 3;
                continue;
            }
        }
        bytes.append(field[i]);
    }
    return bytes;
}

// Reads until read returns 0 or fails, since files in /proc do not tell their size beforehand. A
// table that cannot be opened gives no bytes, hence no mount points.
QByteArray readMountTable()
{
    FileDescriptor file(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    QByteArray table;
    if (!file.isValid())
        return table;
    char buffer[16384];
    for (ssize_t count; (count = ::read(file.get(), buffer, sizeof buffer)) > 0;)
        table.append(buffer, count);
    return table;
}

}  // namespace

std::vector<TreeEntry> FolderTreeIndex::build(const QString& root, int limit,
                                              const std::atomic<bool>& cancelled)
{
    return Walk(root, limit, cancelled).run(root);
}

QSet<QString> FolderTreeIndex::mountPointsBelow(const QString& root)
{
    // The closing slash keeps siblings out: for "/home/u", "/home/u/nas" matches but "/home/user2"
    // does not.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    QSet<QString> below;
    for (const QByteArray& line : readMountTable().split('\n')) {
        // "id parent major:minor root mount-point options ..."
        const QList<QByteArray> fields = line.split(' ');
        // Also drops the empty piece that split leaves after the last newline.
        if (fields.size() < 5)
            continue;
        // Unescaped as bytes first, then decoded with the codec the walk uses, so that the two
        // paths compare equal.
        const QString mountPoint = PathCodec::decode(unescapeMountPoint(fields[4]));
        if (mountPoint.startsWith(prefix))
            below.insert(mountPoint);
    }
    return below;
}

// The query is compared as it stands with lowered names, so the caller passes it lowered already.
QList<QuickOpenItem> FolderTreeIndex::matches(const FolderTree& index, const QString& query)
{
    // No name holds a slash, so no name can hold such a query.
    if (query.size() < minimumQueryLength || query.contains(QLatin1Char('/')))
        return {};
    QList<const TreeEntry*> prefixed;
    QList<const TreeEntry*> containing;
    const std::vector<TreeEntry>& entries = index.entries();
    // A full containing group does not end the search, because a later name that begins with the
    // query still ranks above it. With 200 containing and 5 prefixed hits, the result is the 5
    // followed by the first 195. Only 200 prefixed hits leave no room for others.
    index.names().search(query, [&](size_t entry, bool atStart) {
        if (atStart)
            prefixed.append(&entries[entry]);
        else if (containing.size() < matchLimit)
            containing.append(&entries[entry]);
        return prefixed.size() < matchLimit;
    });
    QList<QuickOpenItem> items;
    // In UTC: a local time would read the time zone file for every row.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QList<const TreeEntry*>* group : {&prefixed, &containing}) {
        for (const TreeEntry* entry : *group) {
            if (items.size() == matchLimit)
                return items;
            items.append(itemFor(*entry, now));
        }
    }
    return items;
}

// A tree entry carries no dates or permissions. Both dates get the time of the query and the
// permissions are fixed, which spares a stat for each row.
QuickOpenItem FolderTreeIndex::itemFor(const TreeEntry& entry, const QDateTime& now)
{
    FileItem file;
    file.setName(entry.name);
    file.setPath(entry.path);
    file.setDirectory(entry.isDirectory);
    file.setModificationDate(now);
    file.setCreationDate(now);
    file.setPosixPermissions(0644);

    QuickOpenItem item;
    item.id = QStringLiteral("tree_") + entry.path;
    item.title = entry.name;
    item.subtitle = entry.relativeParent;
    item.type = QuickOpenItem::Type::file;
    item.category = QStringLiteral("Below This Folder");
    item.item = file;
    return item;
}
