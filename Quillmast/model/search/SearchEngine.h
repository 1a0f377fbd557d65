#pragma once

#include "Quillmast/model/search/ArchiveSearchHit.h"
#include "Quillmast/model/search/ExtendedSearchOptions.h"
#include "Quillmast/model/search/SearchMode.h"
#include "Quillmast/model/search/SearchPlan.h"
#include "Quillmast/model/search/SearchResult.h"
#include "Quillmast/model/search/SearchSources.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TessalProvider;

// Runs one Full Search at a time for one Full Search window and publishes
// its progress and hits: each published field is a property whose signal
// fires only when the value really changes (the error on every
// assignment, the hit list on every change in place). A run is a coroutine
// on the GUI thread that reads its sources' streams stage by stage; a run
// number lets a newer search or clear() silence an older run for good.
class SearchEngine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(QString currentQuery READ currentQuery NOTIFY currentQueryChanged)
    Q_PROPERTY(QString searchPath READ searchPath NOTIFY searchPathChanged)
    Q_PROPERTY(qint64 filesSearched READ filesSearched NOTIFY filesSearchedChanged)
    Q_PROPERTY(double searchDuration READ searchDuration NOTIFY searchDurationChanged)

public:
    // Where an archive hit lies: the archive's full local path and the
    // entry's path inside it.
    struct ArchiveLocation
    {
        QString archivePath;
        QString entryPath;
    };

    explicit SearchEngine(QObject* parent = nullptr);
    SearchEngine(std::unique_ptr<SearchSources> sources, QObject* parent = nullptr);
    ~SearchEngine() override;

    const std::vector<SearchResult>& results() const { return m_results; }
    bool isSearching() const { return m_isSearching; }
    SearchMode searchMode() const { return m_searchMode; }
    const QString& currentQuery() const { return m_currentQuery; }
    const QString& searchPath() const { return m_searchPath; }
    std::exception_ptr error() const { return m_error; }
    qint64 filesSearched() const { return m_filesSearched; }
    double searchDuration() const { return m_searchDuration; }
    bool hasFastSearchTools() const;

    // Starts a run and returns at once; an empty query only empties the
    // hits. remoteProvider is the pane's provider for a remote folder.
    void search(const QString& query, const QString& folder, SearchMode mode,
                const ExtendedSearchOptions& options, std::shared_ptr<TessalProvider> remoteProvider = {});
    void cancel();
    void clear();
    // A result action took the hit's file away.
    void removeResult(std::size_t index);

    std::vector<SearchResult> filterResults(const std::function<bool(const SearchResult&)>& predicate) const;
    QHash<QString, std::vector<SearchResult>> groupByDirectory() const;
    QHash<QString, std::vector<SearchResult>> groupByFileType() const;
    // None for a hit that is not inside an archive.
    std::optional<ArchiveLocation> archiveLocation(const SearchResult& result) const;

    // Milliseconds since the epoch; tests replace it.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    void resultsChanged();
    void isSearchingChanged();
    void searchModeChanged();
    void currentQueryChanged();
    void searchPathChanged();
    void errorChanged();
    void filesSearchedChanged();
    void searchDurationChanged();

private:
    // One run's arguments and the paths it accepted, compared in canonical
    // composition so that two normalisations of one name are one path.
    struct Run
    {
        qint64 number;
        QString query;
        QString folder;
        SearchMode mode;
        ExtendedSearchOptions options;
        std::shared_ptr<TessalProvider> remoteProvider;
        QSet<QString> seenPaths;
    };

    QCoro::Task<> performSearch(std::shared_ptr<Run> run);
    QCoro::Task<> readStage(std::shared_ptr<Run> run, SearchPlan::Stage stage,
                            AsyncStream<SearchResult> stream);
    QCoro::Task<> performRemoteSearch(std::shared_ptr<Run> run);
    QCoro::Task<> searchArchives(std::shared_ptr<Run> run);
    template <typename T, typename OnHit>
    QCoro::Task<> readStream(std::shared_ptr<Run> run, AsyncStream<T> stream, OnHit onHit);
    AsyncStream<SearchResult> streamOf(const Run& run, const SearchPlan::Stage& stage);
    // The hybrid content stage's stream, started with the index stage.
    std::optional<AsyncStream<SearchResult>> streamAhead(const Run& run, const SearchPlan& plan);

    bool isCancelled(const Run& run) const;
    bool isSuperseded(const Run& run) const;
    // Merge rules; each adds to the run's seen paths.
    void acceptFirst(Run& run, SearchResult hit);
    void acceptContent(Run& run, SearchResult hit);
    void acceptDocument(Run& run, SearchResult hit);
    void acceptHybridContent(Run& run, SearchResult hit);
    void accept(Run& run, SearchResult hit);
    void acceptArchive(Run& run, ArchiveSearchHit hit, bool contentPass);
    void finishRun(bool sort);
    void sortResults();

    void setResults(std::vector<SearchResult> results);
    void setIsSearching(bool value);
    void setSearchMode(SearchMode mode);
    void setCurrentQuery(const QString& query);
    void setSearchPath(const QString& path);
    void setError(std::exception_ptr error);
    void setFilesSearched(qint64 count);
    void setSearchDuration(double seconds);

    // Shared with the archive lookup that runs on the I/O pool.
    const std::shared_ptr<SearchSources> m_sources;
    std::vector<SearchResult> m_results;
    bool m_isSearching = false;
    SearchMode m_searchMode = SearchMode::spotlight;
    QString m_currentQuery;
    QString m_searchPath;
    std::exception_ptr m_error;
    qint64 m_filesSearched = 0;
    double m_searchDuration = 0;
    std::optional<qint64> m_searchStartTime;
    QHash<QUuid, ArchiveLocation> m_archiveLocations;
    std::function<qint64()> m_clock;
    // Increased by search() and clear(): only the run with the current number publishes.
    qint64 m_runNumber = 0;
    // The newest run number that cancel() reached.
    qint64 m_cancelledRun = 0;
    // Stops the stream the running run is reading.
    std::function<void()> m_stopReading;
};
