#pragma once

#include "Quillmast/model/search/ContentSearch.h"
#include "TessalCore/core/FileItem.h"

#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class SearchQueryMatcher;

// The content matches of a few files, worked out ahead of the walk that
// needs them; a batch, so that handing work to the pool costs little per
// file. Whoever comes first runs it: a worker of the pool, or the walk
// when it needs the matches and no worker has started yet, so a walk never
// waits on a pool whose threads are all taken. Files are added by the walk
// before the batch is handed out; the rest is thread-safe.
class ContentReadBatch
{
public:
    explicit ContentReadBatch(std::shared_ptr<const SearchQueryMatcher> matcher);

    // The file's index in the batch; ownSize is its lstat size where the
    // walk read it, none for a file listed as a regular one.
    std::size_t add(const QString& path, std::optional<qint64> ownSize);
    std::size_t size() const { return std::size_t(m_paths.size()); }

    // Reads and matches the files unless someone else already took the batch.
    void runIfUnclaimed();
    // Takes the batch so that nobody runs it any more.
    void abandon() { m_claimed.exchange(true); }
    bool isDone() const { return m_done.load(std::memory_order_acquire); }
    // The matches of one file, running the batch here when nobody has started it.
    const std::vector<ContentMatch>& matches(std::size_t index);
    // After matches(index): the item of a file that has some, built with
    // them so the walk that reports it need not; none when it went since.
    const std::optional<FileItem>& item(std::size_t index) const { return m_items[index]; }

private:
    std::optional<QString> readText(qsizetype index) const;

    const std::shared_ptr<const SearchQueryMatcher> m_matcher;
    QStringList m_paths;
    std::vector<std::optional<qint64>> m_ownSizes;
    std::vector<std::vector<ContentMatch>> m_matches;
    std::vector<std::optional<FileItem>> m_items;
    std::atomic<bool> m_claimed = false;
    std::atomic<bool> m_done = false;
    std::mutex m_mutex;
    std::condition_variable m_finished;
};
