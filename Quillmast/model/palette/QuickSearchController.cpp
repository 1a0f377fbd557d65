/*
 * Filters a folder's items by a query, either over the snapshot or through the provider's
 * recursive search. Each setter ends in filter(), which cancels whatever is running and then takes
 * one route: all rows, a filter of the snapshot or a subtree search. Workers hand their results
 * back through a watcher's finished signal, so the controller's members change on the GUI thread.
 * showMatches and showFound then set the list, refresh the status and signal the change, in that
 * order.
 */
#include "Quillmast/model/palette/QuickSearchController.h"

#include "TessalCore/core/AsyncStream.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/runtime/IoPool.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>
#include <numeric>

// The running search's stream, handed from the worker that opened it to
// the GUI thread that may cancel it.
class QuickSearchController::SearchStream
{
public:
    // Keeps the stream; false, cancelling it, when the search was cancelled first.
    bool begin(AsyncStream<FileItem> stream)
    {
        // The caller's provider->search() has already returned by now, so a slow provider never
        // holds this lock and cancel() does not wait for it.
        std::lock_guard lock(m_mutex);
        m_stream.emplace(std::move(stream));
        // Storing the stream and testing the flag under one lock closes the gap between them: a
        // cancel that came earlier is seen here, and a later one finds the stream.
        if (m_cancelled)
            m_stream->cancel();
        return !m_cancelled;
    }

    // The stream never goes once begun, so reading it needs no lock.
    std::optional<FileItem> next() { return m_stream->next(); }

    void cancel()
    {
        std::lock_guard lock(m_mutex);
        // Before begin() there is no stream to cancel, so the flag alone carries the request.
        m_cancelled = true;
        if (m_stream)
            m_stream->cancel();
    }

private:
    std::mutex m_mutex;
    bool m_cancelled = false;
    std::optional<AsyncStream<FileItem>> m_stream;
};

namespace {

// Providers that list hidden names anyway do not get them into the results.
bool isVisibleBelow(const FileItem& item, const QString& folder)
{
    // Only the part below the searched folder is tested, so a search started inside a hidden
    // folder still has results. With "/srv" searched, "/srv/.git/config" leaves "/.git/config" and
    // is dropped for its "/.". A path outside the folder is judged by its name.
    const QString path = item.path();
    const QString below = path.startsWith(folder) ? path.mid(folder.size()) : item.name();
    return !item.isHidden() && !item.name().startsWith(QLatin1Char('.'))
        && !below.contains(QStringLiteral("/."));
}

// The pane's ".." row is a way up, not an item of the folder.
QList<FileItem> withoutParentRow(QList<FileItem> items)
{
    items.removeIf([](const FileItem& item) { return item.isParentDirectoryEntry(); });
    return items;
}

QList<int> everyRow(qsizetype count)
{
    QList<int> rows(count);
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

// The rows whose names hold the query, in their order; what it found so
// far once stopped, which nobody reads then.
QList<int> matchingRows(const QList<FileItem>& items, const QString& query, Qt::CaseSensitivity sensitivity,
                        const std::atomic_bool& stopped)
{
    QList<int> rows;
    for (int row = 0; row < items.size(); ++row) {
        // The flag is read at rows 0, 1024, 2048 and so on, which keeps the check cheap. Relaxed
        // order is enough because no other data is published through it.
        if ((row & 1023) == 0 && stopped.load(std::memory_order_relaxed))
            break;
        if (items.at(row).name().contains(query, sensitivity))
            rows.append(row);
    }
    return rows;
}

}  // namespace

// m_matches is built from m_allItems, which works because m_allItems is declared before it;
// members are initialised in declaration order.
QuickSearchController::QuickSearchController(QList<FileItem> items, QString searchPath,
                                             std::shared_ptr<TessalProvider> provider, QObject* parent)
    : QObject(parent)
    , m_allItems(withoutParentRow(std::move(items)))
    , m_searchPath(std::move(searchPath))
    , m_provider(std::move(provider))
    , m_matches(everyRow(m_allItems.size()))
{
    updateStatus();
}

// Destroying a watcher does not stop its worker, so both are told to stop here. A worker that is
// still running uses only its own shares and copies, not this object.
QuickSearchController::~QuickSearchController()
{
    cancelSearch();
    cancelFilter();
}

int QuickSearchController::resultCount() const
{
    return int(m_showsFound ? m_found.size() : m_matches.size());
}

const FileItem& QuickSearchController::resultAt(int row) const
{
    return m_showsFound ? m_found.at(row) : m_allItems.at(m_matches.at(row));
}

void QuickSearchController::setQuery(const QString& query)
{
    m_query = query;
    filter();
}

void QuickSearchController::setCaseSensitive(bool caseSensitive)
{
    m_caseSensitive = caseSensitive;
    filter();
}

void QuickSearchController::setSearchSubfolders(bool searchSubfolders)
{
    m_searchSubfolders = searchSubfolders;
    filter();
}

void QuickSearchController::filter()
{
    // Both are cancelled whichever route follows, since a changed setting may leave the other kind
    // of worker running.
    cancelSearch();
    cancelFilter();
    // An empty query lists the whole folder even with subfolders switched on, so no subtree search
    // starts for it.
    if (m_query.isEmpty()) {
        showMatches(everyRow(m_allItems.size()));
        return;
    }
    if (m_searchSubfolders) {
        searchSubtree();
        return;
    }
    filterFolder(m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void QuickSearchController::filterFolder(Qt::CaseSensitivity sensitivity)
{
    const std::atomic_bool never{false};
    // 1,999 items are filtered before this call returns; 2,000 go to a worker, and the earlier
    // results and status stay until it finishes.
    if (m_allItems.size() < workerThreshold) {
        showMatches(matchingRows(m_allItems, m_query, sensitivity, never));
        return;
    }
    m_filterStopped = std::make_shared<std::atomic_bool>(false);
    m_filter = new QFutureWatcher<QList<int>>(this);
    // Connected before setFuture, so a worker that finishes at once is not missed. m_filter is
    // cleared before showMatches signals, so listeners already see isFiltering() as false.
    connect(m_filter, &QFutureWatcherBase::finished, this, [this] {
        QList<int> rows = m_filter->result();
        m_filter->deleteLater();
        m_filter = nullptr;
        m_filterStopped.reset();
        showMatches(std::move(rows));
    });
    // The worker holds its own share of the snapshot and of the flag.
    m_filter->setFuture(
        QtConcurrent::run([items = m_allItems, query = m_query, sensitivity, stopped = m_filterStopped] {
            return matchingRows(items, query, sensitivity, *stopped);
        }));
}

void QuickSearchController::cancelFilter()
{
    if (!m_filter)
        return;
    // Disconnecting drops a result that is finished but not yet delivered. The worker may run on
    // for up to 1024 rows, reading the flag through its own share.
    m_filter->disconnect(this);
    m_filter->deleteLater();
    m_filter = nullptr;
    m_filterStopped->store(true);
    m_filterStopped.reset();
}

void QuickSearchController::searchSubtree()
{
    // The old results are cleared and announced before the search starts, so the panel does not
    // show them under the new query.
    m_statusText = QStringLiteral("Searching subfolders…");
    m_found.clear();
    m_showsFound = true;
    Q_EMIT resultsChanged();

    SearchOptions options;
    options.recursive = true;
    options.caseSensitive = m_caseSensitive;
    options.maxResults = maxResults;
    m_stream = std::make_shared<SearchStream>();
    m_search = new QFutureWatcher<QList<FileItem>>(this);
    connect(m_search, &QFutureWatcherBase::finished, this, [this] {
        QList<FileItem> found = m_search->result();
        m_search->deleteLater();
        m_search = nullptr;
        m_stream.reset();
        showFound(std::move(found));
    });
    m_search->setFuture(QtConcurrent::run(
        ioPool(),
        [provider = m_provider, stream = m_stream, query = m_query, folder = m_searchPath, options] {
            // Declared outside the try, so items found before the provider throws are still
            // returned.
            QList<FileItem> found;
            try {
                // Asked for on the pool: a provider may block before its stream exists.
                if (!stream->begin(provider->search(query, folder, options)))
                    return found;
                while (std::optional<FileItem> item = stream->next()) {
                    if (isVisibleBelow(*item, folder))
                        found.append(std::move(*item));
                    // Counts visible items alone, as hidden ones were never appended.
                    if (found.size() == maxResults)
                        break;
                }
            } catch (const std::exception&) {
                // A folder the provider cannot search has no matches.
            }
            return found;
        }));
}

void QuickSearchController::cancelSearch()
{
    if (!m_search)
        return;
    m_search->disconnect(this);
    m_search->deleteLater();
    m_search = nullptr;
    // Reaches the worker whether or not it has opened its stream; the worker's own share keeps the
    // object alive after the reset below.
    m_stream->cancel();
    m_stream.reset();
}

void QuickSearchController::showMatches(QList<int> rows)
{
    m_matches = std::move(rows);
    m_found.clear();
    m_showsFound = false;
    updateStatus();
    Q_EMIT resultsChanged();
}

void QuickSearchController::showFound(QList<FileItem> items)
{
    m_found = std::move(items);
    m_showsFound = true;
    updateStatus();
    Q_EMIT resultsChanged();
}

// Reads resultCount(), so the lists and m_showsFound must be set first. A subtree count of 5000
// gets a "+" because the search stops there and cannot tell whether more exist.
void QuickSearchController::updateStatus()
{
    if (m_query.isEmpty()) {
        m_statusText = QStringLiteral("%1 items").arg(m_allItems.size());
    } else if (m_searchSubfolders) {
        const int count = resultCount();
        m_statusText = (count >= maxResults ? QStringLiteral("%1+").arg(maxResults) : QString::number(count))
            + QStringLiteral(" matches in subfolders");
    } else {
        m_statusText = QStringLiteral("%1 of %2 items").arg(resultCount()).arg(m_allItems.size());
    }
}

bool QuickSearchController::choose(int row)
{
    if (m_closed || row < 0 || row >= resultCount())
        return false;
    // A copy, because resultAt returns a reference into a list that a listener could replace by
    // changing the query.
    const FileItem chosen = resultAt(row);
    Q_EMIT resultChosen(chosen);
    close();
    return true;
}

void QuickSearchController::close()
{
    if (m_closed)
        return;
    // Set before the signal, so a listener that calls close() again returns at once and closed()
    // is emitted one time.
    m_closed = true;
    cancelSearch();
    cancelFilter();
    Q_EMIT closed();
}
