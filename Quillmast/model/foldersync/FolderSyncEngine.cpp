#include "Quillmast/model/foldersync/FolderSyncEngine.h"

#include "Quillmast/model/foldersync/FolderSyncError.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/CopySession.h"
#include "TessalCore/local/FolderMaker.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalRename.h"
#include "TessalCore/local/LocalTreeCopier.h"
#include "TessalCore/local/TreeRemover.h"
#include "TessalCore/local/VolumeCaseSensitivity.h"
#include "TessalCore/platform/PlatformException.h"
#include "TessalCore/trash/Trash.h"

#include <QSet>
#include <QUuid>

#include <algorithm>
#include <future>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Entry
{
    QString relativePath;
    FileItem item;
    mode_t type;
    // The key rows match by; set when the side is indexed.
    QString key = {};
};

QString joined(const QString& root, const QString& relative)
{
    if (relative.isEmpty())
        return root;
    return root.endsWith(QLatin1Char('/')) ? root + relative : root + QLatin1Char('/') + relative;
}

qint64 msecsOf(const struct timespec& time)
{
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

FileItem snapshot(const QString& root, const QString& relative, const QString& name,
                  const struct stat& status)
{
    FileItem item;
    item.setName(name);
    item.setPath(joined(root, relative));
    item.setDirectory(S_ISDIR(status.st_mode));
    item.setSymlink(S_ISLNK(status.st_mode));
    item.setSize(qint64(status.st_size));
    item.setModificationDate(QDateTime::fromMSecsSinceEpoch(msecsOf(status.st_mtim), Qt::UTC));
    item.setPosixPermissions(quint16(status.st_mode & 07777));
    item.setOwnerUID(status.st_uid);
    item.setOwnerGID(status.st_gid);
    return item;
}

// Every entry below root, depth first, each read once with lstat relative
// to its folder's descriptor. A folder that cannot be opened gives nothing
// below it. Each subfolder is opened only when its turn comes, so the walk
// holds one descriptor per level, never one per subfolder: a folder of
// thousands would otherwise run out of them and lose what they hold.
void walk(const QString& root, int folderFd, const QString& prefix, std::vector<Entry>& entries)
{
    DIR* folder = ::fdopendir(folderFd);
    if (!folder) {
        ::close(folderFd);
        return;
    }
    std::vector<std::pair<QByteArray, QString>> subfolders;
    while (const dirent* entry = ::readdir(folder)) {
        const char* raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        struct stat status
        {
        };
        if (::fstatat(folderFd, raw, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QString name = PathCodec::decode(raw);
        const QString relative = prefix.isEmpty() ? name : prefix + QLatin1Char('/') + name;
        entries.push_back(
            {relative, snapshot(root, relative, name, status), mode_t(status.st_mode & S_IFMT)});
        if (S_ISDIR(status.st_mode))
            subfolders.emplace_back(QByteArray(raw), relative);
    }
    for (const auto& [raw, relative] : subfolders) {
        const int child
            = ::openat(folderFd, raw.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0)
            walk(root, child, relative, entries);
    }
    ::closedir(folder);
}

std::vector<Entry> walkRoot(const QString& root)
{
    std::vector<Entry> entries;
    const int fd = ::open(PathCodec::encode(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        walk(root, fd, QString(), entries);
    return entries;
}

bool isAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

QString composed(const QString& text)
{
    return isAscii(text) ? text : text.normalized(QString::NormalizationForm_C);
}

QString parentOf(const QString& relative)
{
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relative.left(slash);
}

QString lastComponent(const QString& relative)
{
    return relative.mid(relative.lastIndexOf(QLatin1Char('/')) + 1);
}

// Rows are matched by a key of each relative path: its composed Unicode
// form, case-folded where a volume ignores case.
QString keyOf(const QString& relative, bool foldCase)
{
    const QString form = composed(relative);
    return foldCase ? form.toCaseFolded() : form;
}

// One side's entries in the order of their keys, each key made once, so
// the two sides match in one pass over both instead of a lookup per entry.
class SideIndex
{
public:
    SideIndex(std::vector<Entry> entries, bool foldCase)
        : m_foldCase(foldCase)
        , m_entries(std::move(entries))
    {
        for (Entry& entry : m_entries)
            entry.key = keyOf(entry.relativePath, foldCase);
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const Entry& a, const Entry& b) { return a.key < b.key; });
    }

    size_t size() const { return m_entries.size(); }
    const QString& keyAt(size_t index) const { return m_entries[index].key; }
    const Entry& at(size_t index) const { return m_entries[index]; }
    // The end of the run of entries from begin that share its key.
    size_t runEnd(size_t begin) const
    {
        size_t end = begin;
        while (end < size() && keyAt(end) == keyAt(begin))
            ++end;
        return end;
    }

    // Where an entry of the other side at relative lands here: below the
    // folder this side already has for its parent, under its own name.
    QString placeFor(const QString& relative) const
    {
        const QString parent = parentOf(relative);
        if (parent.isEmpty())
            return relative;
        const auto [first, last]
            = std::equal_range(m_entries.cbegin(), m_entries.cend(), keyOf(parent, m_foldCase), KeyOrder());
        const QString place = last - first == 1 ? first->relativePath : placeFor(parent);
        return place + QLatin1Char('/') + lastComponent(relative);
    }

private:
    struct KeyOrder
    {
        bool operator()(const Entry& entry, const QString& key) const { return entry.key < key; }
        bool operator()(const QString& key, const Entry& entry) const { return key < entry.key; }
    };

    bool m_foldCase;
    std::vector<Entry> m_entries;
};

// The entries of both sides that share one key: [leftBegin, leftEnd) of
// the left side, [rightBegin, rightEnd) of the right.
struct KeyRun
{
    const QString* key;
    size_t leftBegin, leftEnd, rightBegin, rightEnd;

    bool isShared() const { return leftEnd - leftBegin > 1 || rightEnd - rightBegin > 1; }
};

// Every key of either side once, in key order.
std::vector<KeyRun> keyRuns(const SideIndex& left, const SideIndex& right)
{
    std::vector<KeyRun> runs;
    runs.reserve(std::max(left.size(), right.size()));
    size_t l = 0;
    size_t r = 0;
    while (l < left.size() || r < right.size()) {
        const bool fromLeft = r == right.size() || (l < left.size() && left.keyAt(l) <= right.keyAt(r));
        const QString& key = fromLeft ? left.keyAt(l) : right.keyAt(r);
        const size_t leftEnd = l < left.size() && left.keyAt(l) == key ? left.runEnd(l) : l;
        const size_t rightEnd = r < right.size() && right.keyAt(r) == key ? right.runEnd(r) : r;
        runs.push_back({&key, l, leftEnd, r, rightEnd});
        l = leftEnd;
        r = rightEnd;
    }
    return runs;
}

SyncStatus classify(const FileItem* left, const FileItem* right)
{
    if (!right)
        return SyncStatus::leftOnly;
    if (!left)
        return SyncStatus::rightOnly;
    if (left->isDirectory() && right->isDirectory())
        return SyncStatus::equal;
    const qint64 leftTime = left->modificationDate().toMSecsSinceEpoch();
    const qint64 rightTime = right->modificationDate().toMSecsSinceEpoch();
    // Two seconds: FAT keeps modification times to even seconds.
    if (left->size() == right->size() && std::abs(leftTime - rightTime) < 2000)
        return SyncStatus::equal;
    if (leftTime > rightTime)
        return SyncStatus::leftNewer;
    if (rightTime > leftTime)
        return SyncStatus::rightNewer;
    return SyncStatus::different;
}

bool isIgnoringCase(const QString& root)
{
    return VolumeCaseSensitivity::of(root) == std::optional<bool>(false);
}

// Whether key or a folder above it is held by two entries of one side.
bool isInConflict(const QString& key, const QSet<QString>& conflictingKeys)
{
    if (conflictingKeys.isEmpty())
        return false;
    for (QString prefix = key; !prefix.isEmpty(); prefix = parentOf(prefix)) {
        if (conflictingKeys.contains(prefix))
            return true;
    }
    return false;
}

SyncItem makeRow(const Entry* left, const Entry* right, const SideIndex& leftSide, const SideIndex& rightSide,
                 bool conflict)
{
    SyncItem row;
    row.relativePath = left ? left->relativePath : right->relativePath;
    row.name = lastComponent(row.relativePath);
    if (left)
        row.leftItem = left->item;
    if (right)
        row.rightItem = right->item;
    row.isDirectory = left ? left->item.isDirectory() : right->item.isDirectory();
    row.leftRelativePath = left ? left->relativePath : leftSide.placeFor(right->relativePath);
    row.rightRelativePath = right ? right->relativePath : rightSide.placeFor(left->relativePath);
    row.status = conflict ? SyncStatus::conflict
                          : classify(left ? &left->item : nullptr, right ? &right->item : nullptr);
    row.action = SyncItem::defaultAction(row.status);
    return row;
}

// --- applying a row ---

using ItemStatus = std::optional<LocalFileInfo::Status>;

// Milliseconds as the walk counts them from a timespec: rounded down, before
// 1970 too.
qint64 msecsOf(qint64 nanoseconds)
{
    return nanoseconds / 1000000 - (nanoseconds % 1000000 < 0 ? 1 : 0);
}

bool readsAsCompared(const std::optional<FileItem>& compared, const ItemStatus& now)
{
    if (!compared || !now)
        return !compared && !now;
    const FileItem& item = *compared;
    if (item.isDirectory() != now->isFolder || item.isSymlink() != now->isSymLink)
        return false;
    if (item.isDirectory())
        return true;
    return item.size() == now->size
        && item.modificationDate().toMSecsSinceEpoch() == msecsOf(now->modifiedNs);
}

// Whether a folder between root and the entry at relative is a link: the
// walks never enter one, and acting on the row would reach through it to
// whatever it leads to, outside both roots.
bool liesBelowLink(const QString& root, const QString& relative)
{
    for (QString folder = parentOf(relative); !folder.isEmpty(); folder = parentOf(folder)) {
        const ItemStatus status = LocalFileInfo::itemStatus(joined(root, folder));
        if (status && status->isSymLink)
            return true;
    }
    return false;
}

// Out of the way for good: to the Trash where the volume keeps one, else
// deleted. An old version set aside under a temporary name is recorded under
// the name it had.
void dispose(const QString& path, const std::optional<QString>& recordedAs = {})
{
    if (Trash::volumeSupportsTrash(path))
        Trash::moveToTrash(path, recordedAs);
    else
        TreeRemover::remove(path);
}

void step(const FolderSyncEngine::Hooks& hooks, FolderSyncEngine::ReplaceStep reached,
          const QString& destination)
{
    if (hooks.replaceStep)
        hooks.replaceStep(reached, destination);
}

bool cannotExchange(const PlatformError& error)
{
    return error.code == EINVAL || error.code == ENOSYS || error.code == EOPNOTSUPP;
}

// The copy takes the old version's owner where we may set it; its mode and
// dates are the source's, so the two sides compare equal afterwards.
void keepOwner(const QString& copy, const LocalFileInfo::Status& old)
{
    const ItemStatus status = LocalFileInfo::itemStatus(copy);
    if (status && (status->owner != old.owner || status->group != old.group))
        (void)::lchown(PathCodec::encode(copy).constData(), old.owner, old.group);
}

void copyInto(const QString& source, const QString& destination, const FolderSyncEngine::Hooks& hooks)
{
    const QString parent = parentOf(destination);
    FolderMaker::make(parent, true);
    const QString temporary
        = joined(parent,
                 QLatin1Char('.') + lastComponent(destination) + QStringLiteral(".qmsync-")
                     + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper());
    try {
        CopySession session = CopySession::plain();
        LocalTreeCopier(session).copy(source, temporary);
        step(hooks, FolderSyncEngine::ReplaceStep::staged, destination);
    } catch (...) {
        TreeRemover::removeQuietly(temporary);
        throw;
    }
    const ItemStatus old = LocalFileInfo::itemStatus(destination);
    if (!old) {
        if (const auto failure = LocalRename::withoutReplacing(temporary, destination)) {
            TreeRemover::removeQuietly(temporary);
            if (failure->code == EEXIST)
                throw FolderSyncError::changedSinceComparison(destination);
            throw PlatformException(*failure);
        }
        return;
    }
    if (!old->isSymLink)
        keepOwner(temporary, *old);
    if (const auto failure = LocalRename::exchanging(temporary, destination)) {
        if (!cannotExchange(*failure)) {
            TreeRemover::removeQuietly(temporary);
            throw PlatformException(*failure);
        }
        // Without exchange the name stands empty for a moment: old out, new in.
        try {
            dispose(destination);
        } catch (...) {
            TreeRemover::removeQuietly(temporary);
            throw;
        }
        if (const auto moved = LocalRename::withoutReplacing(temporary, destination))
            throw PlatformException(*moved);
        step(hooks, FolderSyncEngine::ReplaceStep::trashed, destination);
        return;
    }
    // The new version holds the name; the old one, under the temporary name,
    // goes to the Trash. Should that fail, the two change places again.
    try {
        step(hooks, FolderSyncEngine::ReplaceStep::exchanged, destination);
        dispose(temporary, destination);
    } catch (...) {
        if (!LocalRename::exchanging(temporary, destination))
            TreeRemover::removeQuietly(temporary);
        throw;
    }
    step(hooks, FolderSyncEngine::ReplaceStep::trashed, destination);
}

}  // namespace

SyncAction SyncItem::defaultAction(SyncStatus status)
{
    switch (status) {
    case SyncStatus::leftOnly:
    case SyncStatus::leftNewer: return SyncAction::copyToRight;
    case SyncStatus::rightOnly:
    case SyncStatus::rightNewer: return SyncAction::copyToLeft;
    case SyncStatus::equal:
    case SyncStatus::conflict:
    case SyncStatus::different: return SyncAction::skip;
    }
    return SyncAction::skip;
}

std::vector<SyncItem> FolderSyncEngine::compare(const QString& leftPath, const QString& rightPath)
{
    const bool foldCase = isIgnoringCase(leftPath) || isIgnoringCase(rightPath);
    // The two sides are read side by side: each walk mostly waits for its
    // own volume's answers.
    auto rightIndex
        = std::async(std::launch::async, [&] { return SideIndex(walkRoot(rightPath), foldCase); });
    const SideIndex left(walkRoot(leftPath), foldCase);
    const SideIndex right = rightIndex.get();
    const std::vector<KeyRun> runs = keyRuns(left, right);
    QSet<QString> conflictingKeys;
    for (const KeyRun& run : runs) {
        if (run.isShared())
            conflictingKeys.insert(*run.key);
    }
    std::vector<SyncItem> rows;
    rows.reserve(runs.size());
    for (const KeyRun& run : runs) {
        if (!run.isShared()) {
            const Entry* l = run.leftEnd > run.leftBegin ? &left.at(run.leftBegin) : nullptr;
            const Entry* r = run.rightEnd > run.rightBegin ? &right.at(run.rightBegin) : nullptr;
            rows.push_back(makeRow(l, r, left, right, isInConflict(*run.key, conflictingKeys)));
            continue;
        }
        // Look-alike names: one row per exact name, each side's entry where
        // it has that very name; shown, never written.
        QStringList names;
        for (size_t i = run.leftBegin; i < run.leftEnd; ++i)
            names.append(left.at(i).relativePath);
        for (size_t i = run.rightBegin; i < run.rightEnd; ++i) {
            if (!names.contains(right.at(i).relativePath))
                names.append(right.at(i).relativePath);
        }
        for (const QString& name : names) {
            const auto exact = [&name](const SideIndex& side, size_t begin, size_t end) -> const Entry* {
                for (size_t i = begin; i < end; ++i) {
                    if (side.at(i).relativePath == name)
                        return &side.at(i);
                }
                return nullptr;
            };
            rows.push_back(makeRow(exact(left, run.leftBegin, run.leftEnd),
                                   exact(right, run.rightBegin, run.rightEnd), left, right, true));
        }
    }
    // Code-point order of the composed form: a folder's row comes before
    // the rows of what it holds.
    std::vector<std::pair<QString, size_t>> order;
    order.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        order.emplace_back(composed(rows[i].relativePath), i);
    // Look-alike names that compose alike keep an order of their exact names.
    const auto before = [&rows](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return rows[a.second].relativePath < rows[b.second].relativePath;
    };
    // Matched in key order, the rows mostly stand in this order already.
    if (std::is_sorted(order.begin(), order.end(), before))
        return rows;
    std::sort(order.begin(), order.end(), before);
    std::vector<SyncItem> sorted;
    sorted.reserve(rows.size());
    for (const auto& [key, index] : order)
        sorted.push_back(std::move(rows[index]));
    return sorted;
}

void FolderSyncEngine::apply(const SyncItem& item, const QString& leftRoot, const QString& rightRoot,
                             const Hooks& hooks)
{
    const QString left = joined(leftRoot, item.leftRelativePath);
    const QString right = joined(rightRoot, item.rightRelativePath);
    if (liesBelowLink(leftRoot, item.leftRelativePath))
        throw FolderSyncError::changedSinceComparison(left);
    if (liesBelowLink(rightRoot, item.rightRelativePath))
        throw FolderSyncError::changedSinceComparison(right);
    const ItemStatus leftNow = LocalFileInfo::itemStatus(left);
    const ItemStatus rightNow = LocalFileInfo::itemStatus(right);
    const bool deleting = item.action == SyncAction::deleteLeft || item.action == SyncAction::deleteRight;
    const bool fromLeft = item.action == SyncAction::deleteLeft;
    const QString& target = fromLeft ? left : right;
    // Already gone: nothing left to delete.
    if (deleting && !(fromLeft ? leftNow : rightNow))
        return;
    if (!readsAsCompared(item.leftItem, leftNow))
        throw FolderSyncError::changedSinceComparison(left);
    if (!readsAsCompared(item.rightItem, rightNow))
        throw FolderSyncError::changedSinceComparison(right);
    switch (item.action) {
    case SyncAction::skip: return;
    case SyncAction::copyToRight: copyInto(left, right, hooks); return;
    case SyncAction::copyToLeft: copyInto(right, left, hooks); return;
    case SyncAction::deleteLeft:
    case SyncAction::deleteRight: dispose(target); return;
    }
}
