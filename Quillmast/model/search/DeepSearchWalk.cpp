/*
 * Walks a folder tree depth first and yields results for matching names and, with content search,
 * for matches in file text. visit handles one entry at a time, and files to be read are gathered
 * into batches that the pool works on while the walk goes on. Candidates wait in m_pending in walk
 * order and reportPending yields from its front, so results keep that order whichever batch
 * finishes first. A false from a visiting or reporting method means stop and travels up to run,
 * which abandons what is still waiting.
 */
#include "Quillmast/model/search/DeepSearchWalk.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/search/ContentSearch.h"
#include "Quillmast/model/search/ListedItem.h"
#include "Quillmast/model/search/SearchLog.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/TypedDirectoryReader.h"
#include "TessalCore/runtime/IoPool.h"

#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kResultsPerFile = 5;
constexpr double kFolderNamedLikeQuery = 2.0;
constexpr double kNameOnly = 1.0;
constexpr double kContentAndName = 1.5;
constexpr double kContentOnly = 1.0;

// Handing a batch to the pool wakes a thread; at 32 files those wakes were
// an eighth of the walk's own work.
constexpr std::size_t kFilesPerBatch = 64;

// Entries the walk runs ahead of its oldest unreported one: batches enough
// to keep every core busy while the walk waits for the oldest.
std::size_t readAhead()
{
    // With an ideal thread count of 8 this gives 64 * 16 = 1024 entries.
    return kFilesPerBatch * std::size_t(2 * std::max(2, QThread::idealThreadCount()));
}

}  // namespace

DeepSearchWalk::DeepSearchWalk(QString query, ExtendedSearchOptions options,
                               std::shared_ptr<std::atomic_bool> cancelled, Continuation continuation)
    : m_options(std::move(options))
    , m_matcher(std::make_shared<const SearchQueryMatcher>(query, m_options))
    , m_readAhead(readAhead())
    , m_needsStatus(m_options.minFileSize || m_options.maxFileSize || m_options.modifiedAfter
                    || m_options.modifiedBefore)
    , m_lowerQuery(query.toLower())
    , m_cancelled(std::move(cancelled))
    , m_continuation(std::move(continuation))
{
}

void DeepSearchWalk::run(const QString& folder)
{
    const FileDescriptor root(
        ::open(PathCodec::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.isValid())
        return;
    if (m_options.respectIgnoreFiles)
        m_ignoreRules.emplace(folder);
    // Only a walk that was not stopped reports what is left; after a stop the pending entries are
    // dropped unreported.
    if (walkFolder(root.get(), folder))
        reportPending(true);
    abandonPending();
}

bool DeepSearchWalk::shouldStop() const
{
    return *m_cancelled || m_count >= m_options.maxResults || m_continuation.isCancelled();
}

bool DeepSearchWalk::walkFolder(int folderFd, const QString& folderPath)
{
    std::vector<TypedDirectoryReader::Entry> entries;
    try {
        entries = TypedDirectoryReader::entries(folderFd, folderPath, m_options.includeHidden);
    } catch (...) {
        qCDebug(lcSearch) << "passed over:" << folderPath << UserFacingError::ofCurrent().description;
        // A folder that cannot be read is passed over.
        return !shouldStop();
    }
    for (const TypedDirectoryReader::Entry& listed : entries) {
        if (!visit(folderFd, listed, folderPath))
            return false;
    }
    return true;
}

void DeepSearchWalk::readStatus(int folderFd, const QByteArray& rawName, Entry& entry) const
{
    struct stat status
    {
    };
    // A link is described itself, not its target, so a link to a folder does not count as a folder
    // and is not entered. When the call fails, size and time stay unset and the bounds on them are
    // not applied.
    if (::fstatat(folderFd, rawName.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        entry.isDirectory = S_ISDIR(status.st_mode);
        entry.size = qint64(status.st_size);
        entry.modified = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    }
}

bool DeepSearchWalk::visit(int folderFd, const TypedDirectoryReader::Entry& listed, const QString& folderPath)
{
    if (shouldStop())
        return false;
    const QByteArray& rawName = listed.name;
    Entry entry;
    entry.name = PathCodec::decode(rawName);
    entry.path = LocalPath::child(folderPath, entry.name);
    // A folder needs no status; a regular file only for a bound, its size
    // for reading coming from its open. Links and the rest have theirs read.
    if (listed.type == S_IFDIR)
        entry.isDirectory = true;
    else if (listed.type != S_IFREG || m_needsStatus)
        readStatus(folderFd, rawName, entry);
    // An ignored folder returns here, before its name is tested or it is opened, so nothing below
    // it is visited.
    if (m_ignoreRules && m_ignoreRules->isIgnored(entry.path, entry.isDirectory))
        return true;
    if (!entry.isDirectory)
        return queueFile(entry);
    // Queued before its contents, so a folder's hit comes ahead of those below it. passesFilters
    // is asked for files only.
    if (m_matcher->matchesName(entry.name) && !queue({entry, true, nullptr}))
        return false;
    if (!m_options.recursive)
        return true;
    // Opened relative to the parent's descriptor and without following links, so a folder replaced
    // by a link since the listing is passed over. The descriptor stays open until the subtree is
    // done, one for each level of depth.
    const FileDescriptor folder(
        ::openat(folderFd, rawName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isValid())
        return true;
    return walkFolder(folder.get(), entry.path);
}

bool DeepSearchWalk::queueFile(const Entry& entry)
{
    if (!passesFilters(entry))
        return true;
    const bool nameMatched = m_matcher->matchesName(entry.name);
    if (!m_options.contentSearch)
        return !nameMatched || queue({entry, true, nullptr});
    if (!m_openBatch)
        m_openBatch = std::make_shared<ContentReadBatch>(m_matcher);
    const std::size_t index = m_openBatch->add(entry.path, entry.size);
    // The pending entry needs its own share, as startOpenBatch clears m_openBatch when this file
    // is the batch's 64th.
    std::shared_ptr<ContentReadBatch> batch = m_openBatch;
    if (batch->size() == kFilesPerBatch)
        startOpenBatch();
    return queue({entry, nameMatched, std::move(batch), index});
}

void DeepSearchWalk::startOpenBatch()
{
    // Also reached with nothing open: in reportPending an entry without a batch compares equal to
    // a null m_openBatch.
    if (!m_openBatch)
        return;
    // The task holds a share of the batch, which therefore stays alive even if the walk ends
    // first.
    ioPool()->start([batch = std::move(m_openBatch)] { batch->runIfUnclaimed(); });
    m_openBatch.reset();
}

bool DeepSearchWalk::isReady(const Pending& pending) const
{
    // The open batch is still being filled and no worker has it, so it cannot be ready.
    return !pending.read || (pending.read != m_openBatch && pending.read->isDone());
}

bool DeepSearchWalk::queue(Pending pending)
{
    m_pending.push_back(std::move(pending));
    return reportPending(false);
}

bool DeepSearchWalk::reportPending(bool all)
{
    if (all)
        startOpenBatch();
    while (!m_pending.empty()) {
        const Pending& oldest = m_pending.front();
        // A batch still being read is left alone until too much has piled up: with a read-ahead of
        // 1024 the 1025th pending entry forces the oldest out, and reportFile then waits for its
        // batch or runs it.
        if (!isReady(oldest) && !all && m_pending.size() <= m_readAhead)
            return true;
        // The walk waits for this one: its batch takes no more files.
        if (oldest.read == m_openBatch)
            startOpenBatch();
        // oldest refers to the front element, so it must be reported before pop_front destroys it.
        const bool goOn = oldest.entry.isDirectory ? reportFolder(oldest) : reportFile(oldest);
        m_pending.pop_front();
        if (!goOn || shouldStop())
            return false;
    }
    return true;
}

void DeepSearchWalk::abandonPending()
{
    // A batch no worker has begun is skipped when its task comes up; one already begun runs to its
    // end, its results unread.
    for (const Pending& pending : m_pending) {
        if (pending.read)
            pending.read->abandon();
    }
    m_pending.clear();
    m_openBatch.reset();
}

bool DeepSearchWalk::reportFolder(const Pending& pending)
{
    const std::optional<FileItem> item = ListedItem::at(pending.entry.path);
    if (!item)
        return true;
    // For the query "Docs" a folder "docs" scores 2.0 and a matching "docs-old" 1.0.
    const double score = pending.entry.name.toLower() == m_lowerQuery ? kFolderNamedLikeQuery : kNameOnly;
    return yield(SearchResult(*item, score, std::nullopt, std::nullopt, std::nullopt,
                              SearchResult::SearchSource::deep));
}

bool DeepSearchWalk::passesFilters(const Entry& entry) const
{
    // A pattern is a plain substring of the path, not a wildcard: "build" also drops a file named
    // rebuild.txt.
    for (const QString& pattern : m_options.excludePatterns) {
        if (entry.path.contains(pattern, Qt::CaseSensitive))
            return false;
    }
    // The suffix is what follows the last dot, so a.tar.gz is looked up as gz. An empty set of
    // types restricts nothing.
    if (m_options.fileTypes && !m_options.fileTypes->isEmpty()
        && !m_options.fileTypes->contains(QFileInfo(entry.name).suffix().toLower()))
        return false;
    // Both bounds are inclusive: a file of exactly minFileSize or maxFileSize bytes passes.
    if (entry.size
        && ((m_options.minFileSize && *entry.size < *m_options.minFileSize)
            || (m_options.maxFileSize && *entry.size > *m_options.maxFileSize)))
        return false;
    if (entry.modified
        && ((m_options.modifiedAfter && *entry.modified < m_options.modifiedAfter->toMSecsSinceEpoch())
            || (m_options.modifiedBefore && *entry.modified > m_options.modifiedBefore->toMSecsSinceEpoch())))
        return false;
    return true;
}

bool DeepSearchWalk::reportFile(const Pending& pending)
{
    static const std::vector<ContentMatch> none;
    // This call may block, and it must come before item() below, which is filled by the same run
    // of the batch.
    const std::vector<ContentMatch>& matches = pending.read ? pending.read->matches(pending.readIndex) : none;
    if (matches.empty() && !pending.nameMatched)
        return true;
    const std::optional<FileItem> item
        = matches.empty() ? ListedItem::at(pending.entry.path) : pending.read->item(pending.readIndex);
    if (!item)
        return true;
    if (matches.empty())
        return yield(SearchResult(*item, kNameOnly, std::nullopt, std::nullopt, std::nullopt,
                                  SearchResult::SearchSource::deep));
    const double score = pending.nameMatched ? kContentAndName : kContentOnly;
    // With maxResults 100 and 98 counted, a file with 7 matches yields 2, and reportPending then
    // ends the walk through shouldStop.
    for (std::size_t i = 0; i < std::min(matches.size(), kResultsPerFile); ++i) {
        if (m_count >= m_options.maxResults)
            break;
        const ContentMatch& match = matches[i];
        if (!yield(SearchResult(*item, score, match.context, match.line, match.column,
                                SearchResult::SearchSource::deep)))
            return false;
    }
    return true;
}

bool DeepSearchWalk::yield(SearchResult result)
{
    ++m_count;
    return m_continuation.yield(std::move(result));
}
