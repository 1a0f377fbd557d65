#pragma once

#include "Quillmast/model/search/SpotlightPredicate.h"
#include "TessalCore/core/AsyncStream.h"

#include <QByteArray>

#include <memory>
#include <optional>

class TransferCancellationToken;

// One search of the index source: the paths plocate's index holds below the
// folder when a plocate is given, else its own walk of the folder (below it
// only, never into links, hidden items left out as from an index). Each
// folder's or each read's hits come in the order of their names; the run
// stops at maxResults and once its token is cancelled, ending plocate.
// Never fails. Blocking; runs on the I/O pool.
class SpotlightRun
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
    bool walk(int folderFd, const QString& folderPath);
    // The hits among a folder's entries, in their order; adds the entries
    // that are folders to folders.
    std::vector<SearchResult> folderHits(int folderFd, const QString& folderPath,
                                         const std::vector<QByteArray>& names,
                                         std::vector<QByteArray>& folders) const;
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
    QByteArray m_pending;
    qint64 m_count = 0;
};
