/*
 * Runs one search from start to end and streams its hits, either from plocate's output or from a
 * depth-first walk of the folder. In the walk, report() yields a folder's hits and then goes into
 * its subfolders, while queueFoldersBelow() has pool threads scan folders ahead of it. Both ways
 * pass their hits through yieldByName(), which sorts each batch and counts towards the maximum.
 * The pool threads share the two atomic counters and the stop test with the walk, but yield
 * nothing themselves.
 */
#include "Quillmast/model/search/SpotlightRun.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/search/SearchLog.h"
#include "Quillmast/model/search/SpotlightFolder.h"
#include "TessalCore/core/NaturalCompare.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {

// Folders read ahead of the one being reported: enough to keep every core
// busy, few enough that their hits wait in memory only briefly.
qint64 queueLimit()
{
    // With 8 threads 16 folders may be ahead; the lower bound of 1 keeps the limit at 2 or more.
    return 2 * std::max(1, QThread::idealThreadCount());
}

}  // namespace

SpotlightRun::SpotlightRun(SpotlightPredicate predicate, QString folder, qint64 maxResults,
                           std::optional<Index> index, std::shared_ptr<TransferCancellationToken> token,
                           Continuation continuation)
    : m_predicate(std::move(predicate))
    , m_folder(std::move(folder))
    , m_maxResults(maxResults)
    , m_index(std::move(index))
    , m_token(std::move(token))
    , m_continuation(std::move(continuation))
    , m_queueLimit(queueLimit())
{
}

void SpotlightRun::run()
{
    if (m_index)
        locate();
    else if (!mustStop())
        report(std::make_shared<SpotlightFolder>(m_folder));
    m_continuation.finish();
}

// "/home/a.b" gives "^/home/a\.b/", whose closing slash keeps out "/home/a.bc". The root is
// emptied first, since "/" would otherwise give "^//".
QString SpotlightRun::locatePattern(const QString& folder)
{
    static const QString special = QStringLiteral("\\.[]()*+?{}|^$");
    QString pattern = QStringLiteral("^");
    for (const QChar c : folder == QLatin1String("/") ? QString() : folder) {
        if (special.contains(c))
            pattern.append(QLatin1Char('\\'));
        pattern.append(c);
    }
    return pattern + QLatin1Char('/');
}

bool SpotlightRun::mustStop() const
{
    return m_token->isCancelled() || m_continuation.isCancelled() || m_count >= m_maxResults;
}

bool SpotlightRun::yieldByName(std::vector<SearchResult> hits)
{
    std::stable_sort(hits.begin(), hits.end(), [](const SearchResult& a, const SearchResult& b) {
        return naturalCompare(a.item().name(), b.item().name()) < 0;
    });
    for (SearchResult& hit : hits) {
        // Tested before each hit, so the maximum is never passed: with 3 left and 5 hits, three
        // are yielded and the result is false.
        if (mustStop())
            return false;
        ++m_count;
        m_continuation.yield(std::move(hit));
    }
    return !mustStop();
}

bool SpotlightRun::report(const std::shared_ptr<SpotlightFolder>& folder)
{
    folder->finish(m_predicate, [this] { return mustStop(); });
    // A slot is held until the folder is reported, not just until it is scanned, which bounds the
    // hits waiting in memory. Folders the walk kept for itself took no slot.
    if (folder->wasQueued())
        --m_queued;
    if (mustStop() || !yieldByName(folder->takeHits()))
        return false;
    const std::vector<std::shared_ptr<SpotlightFolder>>& below = folder->folders();
    for (std::size_t i = 0; i < below.size(); ++i) {
        // Comes before queueing and reporting, so that no thread can still queue this folder after
        // report() has looked at wasQueued().
        folder->keepUpTo(i);
        queueFoldersBelow(*folder);
        if (!report(below[i]))
            return false;
    }
    // Only after the loop, as below refers to the very list this clears.
    folder->forgetFolders();
    return true;
}

void SpotlightRun::queueFoldersBelow(SpotlightFolder& folder)
{
    // The slot is taken before a folder is looked for, since the walk and pool threads may be here
    // at once. Either way out of the loop leaves one slot without a folder, which the decrement at
    // the end gives back.
    while (m_queued.fetch_add(1) < m_queueLimit) {
        const std::shared_ptr<SpotlightFolder> next = folder.takeNextToQueue();
        if (!next)
            break;
        // Holding both the run and the folder keeps them alive for a task that starts after run()
        // has returned.
        ioPool()->start([self = shared_from_this(), next] {
            // A folder the walk took first is the walk's to go on from.
            if (next->runIfUnclaimed(self->m_predicate, [&self] { return self->mustStop(); }))
                self->queueFoldersBelow(*next);
        });
    }
    --m_queued;
}

void SpotlightRun::locate()
{
    ProcessRequest request;
    request.program = m_index->plocate;
    request.arguments = {QStringLiteral("--database"), m_index->database,    QStringLiteral("--regex"),
                         QStringLiteral("--null"),     QStringLiteral("--"), locatePattern(m_folder)};
    request.keepOutput = false;
    request.onOutput = [this](const QByteArray& chunk) { takeLocated(chunk); };
    try {
        const TransferScope scope(m_token, nullptr);
        ProcessRunner::runToEnd(request);
    } catch (...) {
        qCDebug(lcSearch) << "plocate found nothing:" << m_folder << UserFacingError::ofCurrent().description;
        // The index source reports no error: a plocate that cannot start finds nothing.
        return;
    }
    // A last path without its closing NUL is still pending here; feeding one NUL completes it.
    if (!m_pending.isEmpty())
        takeLocated(QByteArray(1, '\0'));
}

void SpotlightRun::takeLocated(const QByteArray& chunk)
{
    if (mustStop()) {
        // Ends plocate instead of waiting for output nobody reads.
        m_token->cancel();
        return;
    }
    m_pending.append(chunk);
    // A chunk may end inside a path. From "/a/x", NUL, "/a/y" the first 5 bytes are taken and
    // "/a/y" waits for the next chunk; without a NUL this is 0 and everything waits.
    const qsizetype complete = m_pending.lastIndexOf('\0') + 1;
    std::vector<SearchResult> hits;
    // Splitting after the last NUL leaves an empty record at the end, skipped below.
    for (const QByteArray& record : QByteArrayView(m_pending).first(complete).toByteArray().split('\0')) {
        const QString path = PathCodec::decode(record);
        if (!record.isEmpty() && isVisibleBelow(path)) {
            if (std::optional<SearchResult> hit = m_predicate.hit(path))
                hits.push_back(std::move(*hit));
        }
    }
    m_pending.remove(0, complete);
    if (!yieldByName(std::move(hits)))
        m_token->cancel();
}

bool SpotlightRun::isVisibleBelow(const QString& path) const
{
    // For "/home/a" this is 8, the first character after the slash; "/home/ab/x" fails the slash
    // test. The folder must therefore carry no trailing slash, the root excepted.
    const qsizetype start = m_folder == QLatin1String("/") ? 1 : m_folder.size() + 1;
    if (!path.startsWith(m_folder) || path.size() <= start || path[start - 1] != QLatin1Char('/'))
        return false;
    // Only the part below the folder is tested, so a search started inside a hidden folder still
    // finds items.
    return !path.sliced(start).startsWith(QLatin1Char('.'))
        && !path.sliced(start).contains(QStringLiteral("/."));
}
