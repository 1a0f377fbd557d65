#include "Quillmast/model/search/SpotlightFolder.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/search/PoolChunkRun.h"
#include "Quillmast/model/search/SearchLog.h"
#include "Quillmast/model/search/SpotlightPredicate.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/TypedDirectoryReader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace {

// Folders are read side by side; a folder of more entries than this is
// also spread over the cores, so that one large folder is no single thread's.
constexpr std::size_t kSpreadEntries = 256;
// Entries a thread takes at a time in such a folder.
constexpr std::size_t kEntriesPerChunk = 32;

// The entry's hit, if any, and whether it is a folder. A folder or a file
// is known by its listed kind unless a bound needs its status; links and
// the rest always have theirs read.
std::optional<SearchResult> hitOf(int folderFd, const QString& folderPath,
                                  const TypedDirectoryReader::Entry& entry,
                                  const SpotlightPredicate& predicate, char& isFolder)
{
    const QString path = LocalPath::child(folderPath, PathCodec::decode(entry.name));
    if (!predicate.needsStatus() && (entry.type == S_IFDIR || entry.type == S_IFREG)) {
        isFolder = entry.type == S_IFDIR;
        return predicate.hitListed(path, isFolder);
    }
    struct stat status
    {
    };
    if (::fstatat(folderFd, entry.name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    isFolder = S_ISDIR(status.st_mode);
    return predicate.hit(path, status);
}

}  // namespace

SpotlightFolder::SpotlightFolder(QString path)
    : m_path(std::move(path))
{
}

SpotlightFolder::SpotlightFolder(std::shared_ptr<const FileDescriptor> parent, QByteArray name, QString path)
    : m_parent(std::move(parent))
    , m_name(std::move(name))
    , m_path(std::move(path))
{
}

FileDescriptor SpotlightFolder::open() const
{
    if (!m_parent)
        return FileDescriptor(
            ::open(PathCodec::encode(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return FileDescriptor(
        ::openat(m_parent->get(), m_name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool SpotlightFolder::runIfUnclaimed(const SpotlightPredicate& predicate, const StopCheck& mustStop)
{
    if (m_claimed.exchange(true))
        return false;
    if (!mustStop()) {
        FileDescriptor folder = open();
        if (folder.isValid())
            scan(std::move(folder), predicate, mustStop);
    }
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_finished.notify_all();
    return true;
}

void SpotlightFolder::finish(const SpotlightPredicate& predicate, const StopCheck& mustStop)
{
    runIfUnclaimed(predicate, mustStop);
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [this] { return m_done; });
}

std::shared_ptr<SpotlightFolder> SpotlightFolder::takeNextToQueue()
{
    std::lock_guard lock(m_mutex);
    if (m_nextToQueue >= m_folders.size())
        return nullptr;
    std::shared_ptr<SpotlightFolder> next = m_folders[m_nextToQueue++];
    next->m_queued = true;
    return next;
}

void SpotlightFolder::keepUpTo(std::size_t index)
{
    std::lock_guard lock(m_mutex);
    m_nextToQueue = std::max(m_nextToQueue, index + 1);
}

void SpotlightFolder::forgetFolders()
{
    std::lock_guard lock(m_mutex);
    m_folders.clear();
    m_nextToQueue = 0;
}

void SpotlightFolder::scan(FileDescriptor opened, const SpotlightPredicate& predicate,
                           const StopCheck& mustStop)
{
    // Shared with the folders below until they are opened.
    const auto folder = std::make_shared<const FileDescriptor>(std::move(opened));
    std::vector<TypedDirectoryReader::Entry> entries;
    try {
        entries = TypedDirectoryReader::entries(folder->get(), m_path, false);
    } catch (...) {
        qCDebug(lcSearch) << "passed over:" << m_path << UserFacingError::ofCurrent().description;
        // A folder that cannot be read is not in the index either.
        return;
    }
    std::vector<std::optional<SearchResult>> found(entries.size());
    std::vector<char> isFolder(entries.size(), false);
    const auto take = [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end && !mustStop(); ++i)
            found[i] = hitOf(folder->get(), m_path, entries[i], predicate, isFolder[i]);
    };
    if (predicate.searchesContent() && entries.size() > kSpreadEntries)
        PoolChunkRun::run(entries.size(), kEntriesPerChunk, take);
    else
        take(0, entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (found[i])
            m_hits.push_back(std::move(*found[i]));
        if (isFolder[i])
            m_folders.push_back(std::make_shared<SpotlightFolder>(
                folder, entries[i].name, LocalPath::child(m_path, PathCodec::decode(entries[i].name))));
    }
}
