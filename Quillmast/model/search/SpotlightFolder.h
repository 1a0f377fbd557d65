#pragma once

#include "Quillmast/model/search/SearchResult.h"
#include "TessalCore/local/FileDescriptor.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class SpotlightPredicate;

// One folder of the index stage's own walk, worked out ahead of the walk
// that reports it: its hits and its folders, both in the order they were
// listed (hidden items left out, links never followed). Whoever
// comes first does the work, a pool thread or the walk once it gets there,
// so the walk never waits on a pool whose threads are all taken.
// Thread-safe.
class SpotlightFolder
{
public:
    using StopCheck = std::function<bool()>;

    // The folder the search starts from, opened by its path.
    explicit SpotlightFolder(QString path);
    // A folder below an open one, opened without following a link.
    SpotlightFolder(std::shared_ptr<const FileDescriptor> parent, QByteArray name, QString path);

    // Does the work unless someone already took it; true when it did.
    bool runIfUnclaimed(const SpotlightPredicate& predicate, const StopCheck& mustStop);
    // Does the work here unless someone already took it, else waits for it.
    void finish(const SpotlightPredicate& predicate, const StopCheck& mustStop);
    bool wasQueued() const { return m_queued.load(); }
    // After finish(): the next folder below to hand to the pool, marked as
    // queued; none once every folder below was handed out or kept.
    std::shared_ptr<SpotlightFolder> takeNextToQueue();
    // The folders below up to index are the walk's own from now on.
    void keepUpTo(std::size_t index);
    // Once they are reported: lets the folders below go, and with them this
    // folder's descriptor, so a wide tree never holds one per folder open.
    void forgetFolders();

    // After finish().
    std::vector<SearchResult> takeHits() { return std::move(m_hits); }
    const std::vector<std::shared_ptr<SpotlightFolder>>& folders() const { return m_folders; }

private:
    FileDescriptor open() const;
    void scan(FileDescriptor opened, const SpotlightPredicate& predicate, const StopCheck& mustStop);

    const std::shared_ptr<const FileDescriptor> m_parent;
    const QByteArray m_name;
    const QString m_path;
    std::vector<SearchResult> m_hits;
    std::vector<std::shared_ptr<SpotlightFolder>> m_folders;
    std::atomic<bool> m_claimed = false;
    std::atomic<bool> m_queued = false;
    bool m_done = false;
    // The first folder below that was neither handed out nor kept.
    std::size_t m_nextToQueue = 0;
    std::mutex m_mutex;
    std::condition_variable m_finished;
};
