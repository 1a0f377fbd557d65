#pragma once

#include "Quillmast/model/search/SpotlightPredicate.h"
#include "TessalCore/core/AsyncStream.h"

#include <QByteArray>

#include <atomic>
#include <memory>
#include <optional>

class SpotlightFolder;
class TransferCancellationToken;

// One search of the index source: the paths plocate's index holds below the
// folder when a plocate is given, else its own walk of the folder (below it
// only, never into links, hidden items left out as from an index; folders
// ahead of the one reported are read on the pool). Each folder's or each
// read's hits come in the order of their names, folders in the walk's
// order; the run stops at maxResults and once its token is cancelled,
// ending plocate. Never fails. Blocking; runs on the I/O pool; made by
// make_shared, since the folders read ahead hold it.
class SpotlightRun : public std::enable_shared_from_this<SpotlightRun>
{
public:
    using Continuation = AsyncStream<SearchResult>::Continuation;

    struct Index
    {
        QString plocate;
        QString database;
    };

    SpotlightRun(SpotlightPredicate predicate, QString folder, qint64 maxResults, std::optional<Index> index,
                 std::shared_ptr<TransferCancellationToken> token, Continuation continuation);

    // Finishes the stream.
    void run();

    // The extended regular expression of every path below folder.
    static QString locatePattern(const QString& folder);

private:
    // Reports the folder's hits, then each folder below it, in turn; false
    // once the run must stop.
    bool report(const std::shared_ptr<SpotlightFolder>& folder);
    // Hands the folders below to the pool while fewer than the limit wait.
    void queueFoldersBelow(SpotlightFolder& folder);
    void locate();
    void takeLocated(const QByteArray& chunk);
    // Whether the index's path lies below the folder with no hidden item on the way.
    bool isVisibleBelow(const QString& path) const;
    // False once the run must stop.
    bool yieldByName(std::vector<SearchResult> hits);
    bool mustStop() const;

    const SpotlightPredicate m_predicate;
    const QString m_folder;
    const qint64 m_maxResults;
    const std::optional<Index> m_index;
    const std::shared_ptr<TransferCancellationToken> m_token;
    const Continuation m_continuation;
    const qint64 m_queueLimit;
    QByteArray m_pending;
    // Read by the folders on the pool.
    std::atomic<qint64> m_count = 0;
    std::atomic<qint64> m_queued = 0;
};
