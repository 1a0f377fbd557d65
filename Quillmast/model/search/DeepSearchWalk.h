#pragma once

#include "Quillmast/model/search/ContentReadBatch.h"
#include "Quillmast/model/search/ExtendedSearchOptions.h"
#include "Quillmast/model/search/IgnoreRules.h"
#include "Quillmast/model/search/SearchQueryMatcher.h"
#include "Quillmast/model/search/SearchResult.h"
#include "TessalCore/core/AsyncStream.h"
#include "TessalCore/local/TypedDirectoryReader.h"

#include <QByteArray>

#include <deque>

#include <atomic>
#include <memory>
#include <optional>

// One walk of the deep search: depth-first, each folder before its
// contents, siblings in the file system's order, never into links, through
// open folder descriptors (one per level). With content search the files
// ahead of the walk are read and matched in parallel on the I/O pool, while
// hits still come in the walk's order. Blocking; runs on the I/O pool.
class DeepSearchWalk
{
public:
    using Continuation = AsyncStream<SearchResult>::Continuation;

    DeepSearchWalk(QString query, ExtendedSearchOptions options, std::shared_ptr<std::atomic_bool> cancelled,
                   Continuation continuation);

    void run(const QString& folder);

private:
    struct Entry
    {
        QString path;
        QString name;
        bool isDirectory = false;
        // None for a regular file read without a status: its open tells it.
        std::optional<qint64> size;
        // Milliseconds since 1970: a date is made only where a bound asks for one.
        std::optional<qint64> modified;
    };

    // An entry whose hits wait for the entries before it.
    struct Pending
    {
        Entry entry;
        bool nameMatched = false;
        // Files under content search only: their batch and place in it.
        std::shared_ptr<ContentReadBatch> read;
        std::size_t readIndex = 0;
    };

    // False once the walk must stop.
    bool walkFolder(int folderFd, const QString& folderPath);
    bool visit(int folderFd, const TypedDirectoryReader::Entry& listed, const QString& folderPath);
    void readStatus(int folderFd, const QByteArray& rawName, Entry& entry) const;
    bool queueFile(const Entry& entry);
    bool queue(Pending pending);
    // Hands the batch being filled to the pool.
    void startOpenBatch();
    bool isReady(const Pending& pending) const;
    bool reportFolder(const Pending& pending);
    bool reportFile(const Pending& pending);
    // Reports the pending entries whose hits are ready, and more while too
    // many wait; with all, every one. False once the walk must stop.
    bool reportPending(bool all);
    void abandonPending();
    bool passesFilters(const Entry& entry) const;
    bool yield(SearchResult result);
    bool shouldStop() const;

    const ExtendedSearchOptions m_options;
    const std::shared_ptr<const SearchQueryMatcher> m_matcher;
    const std::size_t m_readAhead;
    // A size or date bound: files need their status before they are read.
    const bool m_needsStatus;
    const QString m_lowerQuery;
    const std::shared_ptr<std::atomic_bool> m_cancelled;
    const Continuation m_continuation;
    std::optional<IgnoreRules> m_ignoreRules;
    std::deque<Pending> m_pending;
    std::shared_ptr<ContentReadBatch> m_openBatch;
    qint64 m_count = 0;
};
