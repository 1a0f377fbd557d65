// The body of one SearchEngine run: its stages, merge rules and endings.
#include "Quillmast/model/search/SearchEngine.h"
#include "Quillmast/model/search/SearchLog.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/async/Background.h"

#include <QPointer>

#include <algorithm>

namespace {

// Hits cross from the worker that waits on a stream in portions of this many.
constexpr std::size_t kPortion = 256;

// The key under which a path counts as seen. It is composed, so a name that one source spells with
// a single accented character and another with a combining mark is one file to the merge.
QString seenKey(const SearchResult& hit)
{
    return hit.item().path().normalized(QString::NormalizationForm_C);
}

}  // namespace

// True once search(), clear() or the destructor has raised the run number. The published state
// then no longer belongs to this run, which must not sort, finish or report an error.
bool SearchEngine::isSuperseded(const Run& run) const
{
    return run.number != m_runNumber;
}

// The wider test. cancel() records the current number without raising it: after cancelling run 3,
// that run takes no more hits but is not superseded, so it still sorts and keeps what it found.
bool SearchEngine::isCancelled(const Run& run) const
{
    return run.number <= m_cancelledRun || isSuperseded(run);
}

template <typename T, typename OnHit>
QCoro::Task<> SearchEngine::readStream(std::shared_ptr<Run> run, AsyncStream<T> stream, OnHit onHit)
{
    // Replaces the stop function of the stream read before, so cancel() reaches the stream being
    // read now. A stream started ahead is not covered by it until its own stage is read.
    m_stopReading = [stream]() mutable { stream.cancel(); };
    auto deliver = [this, run, stream, onHit = std::move(onHit)](std::vector<T> hits) mutable {
        for (T& hit : hits) {
            // Asked for each hit, not once per portion: onHit emits signals, and a slot may cancel
            // or start another search in the middle of a portion. The remaining hits must not land
            // in the new results.
            if (isCancelled(*run)) {
                stream.cancel();
                return;
            }
            onHit(std::move(hit));
        }
    };
    auto drain = drainInPortions(stream, kPortion, this, std::move(deliver));
    co_await drain;
}

QCoro::Task<> SearchEngine::performSearch(std::shared_ptr<Run> run)
{
    // The engine can be destroyed while a stage is awaited, so this pointer is tested after each
    // wait before a member is touched.
    const QPointer<SearchEngine> self(this);
    const SearchPlan plan = SearchPlan::choose(run->mode, run->options, run->remoteProvider != nullptr,
                                               m_sources->isFdAvailable(), m_sources->isRipgrepAvailable());
    std::optional<AsyncStream<SearchResult>> ahead;
    bool first = true;
    for (const SearchPlan::Stage& stage : plan.stages) {
        // The first stage needs no test, as nothing has been awaited yet. Later, a cancelled run
        // leaves the loop instead of returning, so the end of the function still sorts and
        // finishes it unless it was superseded.
        if (!std::exchange(first, false) && isCancelled(*run))
            break;
        if (stage.source == SearchPlan::Source::remote) {
            auto remote = performRemoteSearch(run);
            co_await remote;
            // No sort here: performRemoteSearch() has sorted already, or has failed and leaves the
            // hits in order of arrival.
            if (self && !isSuperseded(*run))
                finishRun(false);
            co_return;
        }
        if (stage.source == SearchPlan::Source::archive) {
            auto archives = searchArchives(run);
            co_await archives;
            if (!self)
                co_return;
            continue;
        }
        std::exception_ptr failure;
        try {
            // The exchange empties ahead while taking its stream, so the early walk is used once.
            // Without one, as when no spotlight stage came before, the stage starts its own.
            AsyncStream<SearchResult> stream = stage.source == SearchPlan::Source::hybridContent && ahead
                ? *std::exchange(ahead, std::nullopt)
                : streamOf(*run, stage);
            if (stage.source == SearchPlan::Source::spotlight)
                ahead = streamAhead(*run, plan);
            auto reading = readStage(run, stage, std::move(stream));
            co_await reading;
        } catch (...) {
            failure = std::current_exception();
        }
        // Tested before the failure is looked at, because an error from a replaced run must not
        // show up in the run that replaced it.
        if (!self || isSuperseded(*run))
            co_return;
        if (failure) {
            // A failed stage ends the run without trying the later ones. The hits so far stay,
            // unsorted.
            setError(failure);
            finishRun(false);
            co_return;
        }
    }
    if (self && !isSuperseded(*run))
        finishRun(true);
}

AsyncStream<SearchResult> SearchEngine::streamOf(const Run& run, const SearchPlan::Stage& stage)
{
    switch (stage.source) {
    case SearchPlan::Source::spotlight: return m_sources->spotlight(run.query, run.folder, stage.options);
    case SearchPlan::Source::fd: return m_sources->fileNames(run.query, run.folder, stage.options);
    case SearchPlan::Source::rg: return m_sources->content(run.query, run.folder, stage.options);
    // The document and hybridContent stages have no case of their own and are both read from
    // walk(), each with its stage's options.
    default: return m_sources->walk(run.query, run.folder, stage.options);
    }
}

// The walk of the hybrid content stage reads every file the index stage
// reads: started together, the two share the cores. Its hits wait in its
// stream until the index stage has been read, so the merge meets them in
// the plan's order as before.
std::optional<AsyncStream<SearchResult>> SearchEngine::streamAhead(const Run& run, const SearchPlan& plan)
{
    const auto stage = std::find_if(plan.stages.begin(), plan.stages.end(), [](const SearchPlan::Stage& s) {
        return s.source == SearchPlan::Source::hybridContent;
    });
    if (stage == plan.stages.end())
        return std::nullopt;
    return streamOf(run, *stage);
}

QCoro::Task<> SearchEngine::readStage(std::shared_ptr<Run> run, SearchPlan::Stage stage,
                                      AsyncStream<SearchResult> stream)
{
    const SearchPlan::Source source = stage.source;
    auto onHit = [this, run, source](SearchResult hit) {
        // All four rules drop a hit without match text whose path was already seen. They differ on
        // a hit with text for a seen path: acceptFirst() drops it, acceptDocument() and
        // acceptContent() add it, and acceptHybridContent() puts it in place of the name hit.
        switch (source) {
        case SearchPlan::Source::spotlight:
        case SearchPlan::Source::fd: acceptFirst(*run, std::move(hit)); return;
        case SearchPlan::Source::document: acceptDocument(*run, std::move(hit)); return;
        case SearchPlan::Source::hybridContent: acceptHybridContent(*run, std::move(hit)); return;
        default: acceptContent(*run, std::move(hit)); return;
        }
    };
    auto reading = readStream(run, std::move(stream), std::move(onHit));
    co_await reading;
}

QCoro::Task<> SearchEngine::performRemoteSearch(std::shared_ptr<Run> run)
{
    const QPointer<SearchEngine> self(this);
    // Remote hits skip the merge: a name hit and a content hit of one file both stay, and the
    // count is of hits, not of distinct paths.
    auto onHit = [this](SearchResult hit) {
        m_results.push_back(std::move(hit));
        Q_EMIT resultsChanged();
        setFilesSearched(qint64(m_results.size()));
    };
    std::exception_ptr failure;
    try {
        auto reading = readStream(run, m_sources->remote(run->remoteProvider, run->query, run->folder, run->options),
                                  std::move(onHit));
        co_await reading;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || isSuperseded(*run))
        co_return;
    if (failure)
        setError(failure);
    else
        sortResults();
}

QCoro::Task<> SearchEngine::searchArchives(std::shared_ptr<Run> run)
{
    const QPointer<SearchEngine> self(this);
    // The task takes its own share of the sources and copies of the folder and flag, so it does
    // not depend on the engine living until it ends.
    auto finding = onIoPool([sources = m_sources, folder = run->folder, recursive = run->options.recursive] {
        return sources->findArchives(folder, recursive);
    });
    QStringList archives;
    try {
        archives = co_await finding;
    } catch (...) {
        qCDebug(lcSearch) << "no archives found in" << run->folder
                          << UserFacingError::ofCurrent().description;
        co_return;
    }
    for (const QString& archive : std::as_const(archives)) {
        if (!self || isCancelled(*run))
            co_return;
        try {
            auto names = readStream(run, m_sources->archiveNames(run->query, archive, run->options),
                                    [this, run](ArchiveSearchHit hit) { acceptArchive(*run, std::move(hit), false); });
            co_await names;
        } catch (...) {
            qCDebug(lcSearch) << "archive not read:" << archive << UserFacingError::ofCurrent().description;
            // An archive that cannot be read only gives no hits.
            continue;
        }
        if (!self || !run->options.archiveContentSearch || isCancelled(*run))
            continue;
        try {
            auto contents = readStream(run, m_sources->archiveContents(run->query, archive, run->options),
                                       [this, run](ArchiveSearchHit hit) { acceptArchive(*run, std::move(hit), true); });
            co_await contents;
        } catch (...) {
            qCDebug(lcSearch) << "archive content not read:" << archive
                              << UserFacingError::ofCurrent().description;
        }
    }
}

// Adds the hit without asking whether its path was seen; the callers decide that. A path already
// in the set does not enlarge it, so three hits in one file raise the count by one.
void SearchEngine::accept(Run& run, SearchResult hit)
{
    run.seenPaths.insert(seenKey(hit));
    m_results.push_back(std::move(hit));
    Q_EMIT resultsChanged();
    setFilesSearched(run.seenPaths.size());
}

void SearchEngine::acceptFirst(Run& run, SearchResult hit)
{
    if (!run.seenPaths.contains(seenKey(hit)))
        accept(run, std::move(hit));
}

void SearchEngine::acceptContent(Run& run, SearchResult hit)
{
    if (hit.matchContext() || !run.seenPaths.contains(seenKey(hit)))
        accept(run, std::move(hit));
}

void SearchEngine::acceptDocument(Run& run, SearchResult hit)
{
    if (hit.matchContext())
        accept(run, std::move(hit));
}

// If the index found a file by name and the walk then finds two matching lines, the first line
// takes the place of the name hit and the second is appended: two results, not three.
void SearchEngine::acceptHybridContent(Run& run, SearchResult hit)
{
    if (!run.seenPaths.contains(seenKey(hit))) {
        accept(run, std::move(hit));
        return;
    }
    if (!hit.matchContext())
        return;
    const auto nameHit = std::find_if(m_results.begin(), m_results.end(), [&](const SearchResult& found) {
        return found.item().path() == hit.item().path() && !found.matchContext();
    });
    if (nameHit != m_results.end())
        *nameHit = std::move(hit);
    else
        m_results.push_back(std::move(hit));
    Q_EMIT resultsChanged();
    setFilesSearched(run.seenPaths.size());
}

// In the name pass a seen path is dropped. In the content pass it is added again if the hit
// carries text, so an entry can be listed both by name and by content.
void SearchEngine::acceptArchive(Run& run, ArchiveSearchHit hit, bool contentPass)
{
    const QString key = seenKey(hit.result);
    const bool seen = run.seenPaths.contains(key);
    if (seen && (!contentPass || !hit.result.matchContext()))
        return;
    run.seenPaths.insert(key);
    // Recorded before the result is moved away on the next line, and under its id, which is how
    // archiveLocation() looks it up.
    m_archiveLocations.insert(hit.result.id(), {hit.archivePath, hit.entryPath});
    m_results.push_back(std::move(hit.result));
    Q_EMIT resultsChanged();
    setFilesSearched(qint64(m_results.size()));
}

void SearchEngine::finishRun(bool sort)
{
    if (sort)
        sortResults();
    // The clock counts milliseconds: a run of 1500 is published as 1.5 seconds. The searching flag
    // falls last, so whoever hears of it finds the order and duration final.
    if (m_searchStartTime)
        setSearchDuration(double(m_clock() - *m_searchStartTime) / 1000.0);
    setIsSearching(false);
}

void SearchEngine::sortResults()
{
    // Highest score first. The sort is stable, so equal scores stay in the order in which the
    // stages delivered them.
    std::stable_sort(m_results.begin(), m_results.end(), [](const SearchResult& a, const SearchResult& b) {
        return a.relevanceScore() > b.relevanceScore();
    });
    Q_EMIT resultsChanged();
}
