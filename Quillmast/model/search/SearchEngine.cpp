/*
 * Keeps the published state of a search and starts, cancels and clears the runs that fill it.
 * search() ends the previous run, takes a new run number, resets the state and starts
 * performSearch(), a coroutine that goes on after the call returns. The number links the two: a
 * run whose number is no longer current leaves the state alone. The setters store a value before
 * emitting its signal, so a slot reads the new one.
 */
#include "Quillmast/model/search/SearchEngine.h"

#include "Quillmast/model/search/InstalledSearchSources.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

SearchEngine::SearchEngine(QObject* parent)
    : SearchEngine(std::make_unique<InstalledSearchSources>(), parent)
{
}

SearchEngine::SearchEngine(std::unique_ptr<SearchSources> sources, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

SearchEngine::~SearchEngine()
{
    // A QPointer to the engine is cleared only in the QObject destructor, which runs later. Until
    // then the raised number is what silences a run that wakes up.
    ++m_runNumber;
    if (m_stopReading)
        m_stopReading();
    // A walk started ahead for a later stage has nobody reading it yet.
    m_sources->cancelLocal();
}

bool SearchEngine::hasFastSearchTools() const
{
    return m_sources->isFdAvailable() || m_sources->isRipgrepAvailable();
}

void SearchEngine::search(const QString& query, const QString& folder, SearchMode mode,
                          const ExtendedSearchOptions& options, std::shared_ptr<TessalProvider> remoteProvider)
{
    // The order matters: cancel() marks the current number as cancelled, so raising it first would
    // start the new run already cancelled.
    cancel();
    ++m_runNumber;
    // An empty query stops the old run and empties the results, but the last query, folder and
    // mode stay as they were.
    if (query.isEmpty()) {
        setResults({});
        return;
    }
    // Raised before the results are emptied, so a slot told of the empty list can see that a
    // search is under way.
    setIsSearching(true);
    setResults({});
    m_archiveLocations.clear();
    setError(nullptr);
    setSearchMode(mode);
    setCurrentQuery(query);
    setSearchPath(folder);
    setFilesSearched(0);
    m_searchStartTime = m_clock();
    auto run = std::make_shared<Run>(Run{m_runNumber, query, folder, mode, options, std::move(remoteProvider), {}});
    // The task runs on by itself; a later run number silences it.
    performSearch(std::move(run));
}

void SearchEngine::cancel()
{
    m_cancelledRun = m_runNumber;
    if (m_stopReading) {
        // Taken out and cleared before it is called, so a cancel() reached from inside it finds
        // nothing to stop again.
        const auto stop = std::move(m_stopReading);
        m_stopReading = nullptr;
        stop();
    }
    m_sources->cancelSpotlight();
    m_sources->cancelLocal();
    setIsSearching(false);
}

void SearchEngine::clear()
{
    cancel();
    // Raised after cancel(), so that the old run is superseded too and cannot sort, finish or set
    // a duration once the state has been emptied.
    ++m_runNumber;
    setResults({});
    m_archiveLocations.clear();
    setCurrentQuery({});
    setSearchPath({});
    setError(nullptr);
    setFilesSearched(0);
    setSearchDuration(0);
}

void SearchEngine::removeResult(std::size_t index)
{
    if (index >= m_results.size())
        return;
    // Removed while the index still names this result; after the erase it would name the next one.
    // An index past the end is ignored.
    m_archiveLocations.remove(m_results[index].id());
    m_results.erase(m_results.begin() + qsizetype(index));
    Q_EMIT resultsChanged();
}

std::vector<SearchResult> SearchEngine::filterResults(
    const std::function<bool(const SearchResult&)>& predicate) const
{
    std::vector<SearchResult> kept;
    std::copy_if(m_results.begin(), m_results.end(), std::back_inserter(kept), predicate);
    return kept;
}

QHash<QString, std::vector<SearchResult>> SearchEngine::groupByDirectory() const
{
    QHash<QString, std::vector<SearchResult>> groups;
    for (const SearchResult& result : m_results) {
        const QString& path = result.item().path();
        // "/a/b.txt" goes under "/a", "/b.txt" under "/", and a path without a slash under the
        // empty string.
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : path.left(slash);
        groups[folder].push_back(result);
    }
    return groups;
}

QHash<QString, std::vector<SearchResult>> SearchEngine::groupByFileType() const
{
    QHash<QString, std::vector<SearchResult>> groups;
    for (const SearchResult& result : m_results) {
        const std::optional<QString> extension = result.item().fileExtension();
        // "JPG" and "jpg" share a group, and files without an extension are gathered under
        // "unknown".
        const QString key = extension && !extension->isEmpty() ? extension->toLower() : QStringLiteral("unknown");
        groups[key].push_back(result);
    }
    return groups;
}

std::optional<SearchEngine::ArchiveLocation> SearchEngine::archiveLocation(const SearchResult& result) const
{
    // Only acceptArchive() fills this table, so hits from the other stages give none.
    const auto found = m_archiveLocations.constFind(result.id());
    if (found == m_archiveLocations.constEnd())
        return std::nullopt;
    return *found;
}

void SearchEngine::setResults(std::vector<SearchResult> results)
{
    // Compared before the move, which overwrites the old list that the new one is measured
    // against.
    const bool same = results.size() == m_results.size() && std::equal(results.begin(), results.end(), m_results.begin());
    m_results = std::move(results);
    if (!same)
        Q_EMIT resultsChanged();
}

void SearchEngine::setIsSearching(bool value)
{
    if (std::exchange(m_isSearching, value) != value)
        Q_EMIT isSearchingChanged();
}

void SearchEngine::setSearchMode(SearchMode mode)
{
    if (std::exchange(m_searchMode, mode) != mode)
        Q_EMIT searchModeChanged();
}

void SearchEngine::setCurrentQuery(const QString& query)
{
    if (m_currentQuery == query)
        return;
    m_currentQuery = query;
    Q_EMIT currentQueryChanged();
}

void SearchEngine::setSearchPath(const QString& path)
{
    if (m_searchPath == path)
        return;
    m_searchPath = path;
    Q_EMIT searchPathChanged();
}

void SearchEngine::setError(std::exception_ptr error)
{
    // Not compared with the old error: the signal goes out on each call, even when null replaces
    // null.
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void SearchEngine::setFilesSearched(qint64 count)
{
    if (std::exchange(m_filesSearched, count) != count)
        Q_EMIT filesSearchedChanged();
}

void SearchEngine::setSearchDuration(double seconds)
{
    const double old = std::exchange(m_searchDuration, seconds);
    if (old != seconds || std::isnan(seconds))
        Q_EMIT searchDurationChanged();
}
