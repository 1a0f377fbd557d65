#include "Quillmast/model/pane/PaneListingPipeline.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/feedback/PerfInterval.h"
#include "Quillmast/model/feedback/PerfStats.h"
#include "Quillmast/model/memory/HeapTrimmer.h"
#include "Quillmast/model/pane/PaneLiveRefresh.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/pane/PaneReconnector.h"
#include "Quillmast/model/pane/PaneSelection.h"
#include "Quillmast/model/pane/PaneVirtualListing.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "Quillmast/model/pane/RestoredConnections.h"
#include "TessalCore/core/Clock.h"
#include "TessalCore/local/LocalProvider.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

// At most one look at the clock per this many entries.
constexpr qint64 kPortion = 64;
// Up to this many waiting entries cross from the reading worker at once.
constexpr std::size_t kReadBatch = 1024;
// The first portion shows no earlier than this after the stream opened, so
// a fast listing appears in one piece; later ones at most this often, as
// each re-sorts everything listed so far.
constexpr std::chrono::milliseconds kFirstPortionDelay{150};
constexpr std::chrono::milliseconds kPortionInterval{500};
// Later portions also wait this many times as long as the last one took to
// publish: on a listing of a million entries a publication takes longer than
// the interval, and publishing would otherwise crowd out reading.
constexpr int kPublicationCostFactor = 2;
// A listing of this many entries leaves enough memory behind when it goes
// to be worth giving back.
constexpr qsizetype kTrimAfterDropping = 10000;

TessalError asTessalError(std::exception_ptr failure, const QString& path)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TessalError& error) {
        return error;
    } catch (const PlatformException& exception) {
        return TessalError::unknown(exception.error());
    } catch (const std::exception& exception) {
        return TessalError::unknown(
            PlatformError{QStringLiteral("Quillmast"), 0, QString::fromUtf8(exception.what()), path});
    } catch (...) {
        return TessalError::unknown(
            PlatformError{QStringLiteral("Quillmast"), 0, QStringLiteral("Unknown failure"), path});
    }
}

}  // namespace

struct PaneListingPipeline::Listing
{
    QPointer<PaneManager> pane;
    std::shared_ptr<RefreshTask> task;
    // Kept alive while its stream is read, even if the pane switches away.
    ProviderRef provider;
    qint64 generation = 0;
    QSet<QString> selectedPaths;
    std::optional<QString> cursorPath;
    double startedAt = 0;
    Clock::TimePoint lastPublication;
    std::chrono::steady_clock::duration lastPublicationCost{};
    QList<FileItem> accumulated;
    // How many entries the pane showed when this listing started.
    qsizetype replaced = 0;
    qint64 total = 0;
    qint64 count = 0;
    bool published = false;

    bool isCancelled() const { return task && task->isCancelled(); }
};

PaneListingPipeline::PaneListingPipeline(PaneManager& pane)
    : m_pane(pane)
{
}

PaneListingPipeline::~PaneListingPipeline()
{
    for (AsyncStream<FileItem>& stream : m_openStreams)
        stream.cancel();
}

void PaneListingPipeline::start(std::shared_ptr<RefreshTask> task)
{
    runWithReconnection(task).then([task] { task->markFinished(); });
}

QCoro::Task<> PaneListingPipeline::runWithReconnection(std::shared_ptr<RefreshTask> task)
{
    QPointer<PaneManager> pane(&m_pane);
    auto listing = run(task);
    co_await listing;
    if (!pane)
        co_return;
    auto reconnecting = pane->m_reconnector->autoReconnectIfDropped(task);
    co_await reconnecting;
}

QCoro::Task<> PaneListingPipeline::run(std::shared_ptr<RefreshTask> task)
{
    if (m_pane.m_virtualPath) {
        m_pane.m_virtualListing->refreshVirtualView();
        co_return;
    }
    Listing listing;
    listing.pane = &m_pane;
    listing.task = std::move(task);
    listing.provider = m_pane.m_provider;
    for (const FileItem& item : m_pane.selectedItems())
        listing.selectedPaths.insert(item.path());
    listing.cursorPath = m_pane.cursorRowPath();
    listing.replaced = m_pane.m_items.size();
    // Taken before the first suspension: any later listing makes this one stale.
    listing.generation = m_pane.m_listingGeneration + 1;
    m_pane.setListingGeneration(listing.generation);
    m_pane.setIsLoading(true);
    m_pane.setError(std::nullopt);
    m_pane.setLoadingProgress(0);
    listing.startedAt = PerfStats::now();
    PerfInterval interval("Listing");
    m_pane.setActiveTabLoading(true);
    startStaleRowsTimer(listing.generation);

    std::exception_ptr failure;
    try {
        auto connecting = m_pane.m_restored->connectActiveTabIfNeeded(listing.task);
        co_await connecting;
        if (!listing.pane)
            co_return;
        // A restored connection replaces the placeholder it waited on.
        listing.provider = m_pane.m_provider;
        AsyncStream<FileItem> stream = openStream();
        m_openStreams.insert(listing.generation, stream);
        if (listing.task)
            listing.task->setOnCancel([stream]() mutable { stream.cancel(); });
        listing.lastPublication = m_pane.m_clock->now();
        bool reading = true;
        while (reading) {
            // Every awaited task is named first: GCC 12 destroys a lambda
            // temporary of a co_await expression twice.
            auto nextBatch = onIoPool([stream]() mutable { return stream.nextBatch(kReadBatch); });
            std::vector<FileItem> batch = co_await nextBatch;
            if (!listing.pane)
                co_return;
            if (batch.empty() || listing.isCancelled() || !isCurrent(listing))
                break;
            for (FileItem& entry : batch) {
                listing.total += entry.size();
                ++listing.count;
                listing.accumulated.append(std::move(entry));
                if (listing.count % kPortion == 0 && isPublicationDue(listing)) {
                    auto publication = publishPortion(listing);
                    reading = co_await publication;
                    if (!listing.pane)
                        co_return;
                    if (!reading)
                        break;
                }
            }
        }
        // A stale or cancelled listing drops the rest of its stream.
        stream.cancel();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!listing.pane)
        co_return;
    m_openStreams.remove(listing.generation);

    if (failure) {
        fail(listing, failure);
    } else {
        auto finishing = finish(listing);
        co_await finishing;
    }
    if (!listing.pane)
        co_return;
    end(listing);
}

AsyncStream<FileItem> PaneListingPipeline::openStream() const
{
    const PaneManager& pane = m_pane;
    if (pane.m_flatViewMode != FlatViewMode::off && pane.isLocalProvider()) {
        auto& local = static_cast<LocalProvider&>(*pane.m_provider);
        return local.lsRecursive(pane.m_currentPath, pane.m_showHiddenFiles,
                                 pane.m_flatViewMode == FlatViewMode::mixed, pane.m_flatViewMaxDepth);
    }
    return pane.m_provider->ls(pane.m_currentPath, pane.m_showHiddenFiles);
}

bool PaneListingPipeline::isCurrent(const Listing& listing) const
{
    return listing.generation == m_pane.m_listingGeneration;
}

bool PaneListingPipeline::isPublicationDue(const Listing& listing) const
{
    if (!listing.published)
        return m_pane.m_clock->now() - listing.lastPublication >= kFirstPortionDelay;
    const auto threshold = std::max<std::chrono::steady_clock::duration>(
        kPortionInterval, kPublicationCostFactor * listing.lastPublicationCost);
    return m_pane.m_clock->now() - listing.lastPublication >= threshold;
}

// The previous folder's rows stay for a fast listing and vanish after the
// delay for a slow one. A listing of the folder already shown keeps them.
void PaneListingPipeline::startStaleRowsTimer(qint64 generation)
{
    PaneManager* pane = &m_pane;
    if (pane->m_items.isEmpty() || pane->m_listedFolder == pane->m_currentPath)
        return;
    QTimer::singleShot(pane->m_staleRowsDelay, pane, [pane, generation] {
        if (generation != pane->m_listingGeneration || !pane->m_isLoading
            || pane->m_listedFolder == pane->m_currentPath)
            return;
        pane->cancelBackgroundSort();
        pane->setItems({});
        pane->setTotalSize(0);
        pane->setGitSnapshot(std::nullopt);
        pane->applySortAndFilter();
    });
}

QCoro::Task<bool> PaneListingPipeline::publishPortion(Listing& listing)
{
    const auto started = std::chrono::steady_clock::now();
    auto presorting = m_pane.presortInBackground(listing.accumulated);
    const auto presorted = co_await presorting;
    if (!listing.pane || listing.isCancelled() || !isCurrent(listing))
        co_return false;
    PaneManager& pane = m_pane;
    pane.setItems(listing.accumulated);
    pane.setTotalSize(listing.total);
    pane.m_listedFolder = pane.m_currentPath;
    if (presorted && presorted->settings == pane.sortSettingsText())
        pane.m_sortCache = PaneManager::SortCache{pane.currentSortCacheKey(), presorted->order};
    pane.applySortAndFilter();
    // The rows now share the list read so far; copy it here, with room to
    // grow, rather than on the next entry and again when it outgrows its room.
    listing.accumulated.reserve(listing.accumulated.size() * 2);
    listing.lastPublication = pane.m_clock->now();
    listing.lastPublicationCost = std::chrono::steady_clock::now() - started;
    listing.published = true;
    co_return true;
}

QCoro::Task<> PaneListingPipeline::finish(Listing& listing)
{
    if (listing.isCancelled() || !isCurrent(listing))
        co_return;
    auto presorting = m_pane.presortInBackground(listing.accumulated);
    const auto presorted = co_await presorting;
    if (!listing.pane || listing.isCancelled() || !isCurrent(listing))
        co_return;
    PaneManager& pane = m_pane;
    pane.cancelBackgroundSort();
    // The room left for more entries would stay with the pane for as long as it shows them.
    listing.accumulated.squeeze();
    pane.setItems(std::move(listing.accumulated));
    pane.m_listedFolder = pane.m_currentPath;
    pane.setTotalSize(listing.total);
    // A sort setting changed during the presort: sort again under the new one.
    if (presorted && presorted->settings == pane.sortSettingsText())
        pane.m_sortCache = PaneManager::SortCache{pane.currentSortCacheKey(), presorted->order};
    pane.applySortAndFilter();
    PerfStats::recordListing(PerfStats::elapsedMs(listing.startedAt), listing.count);

    if (!listing.selectedPaths.isEmpty())
        pane.setSelectedIndices(PaneSelection::indicesOfPaths(pane.m_filteredItems, listing.selectedPaths));
    if (listing.cursorPath) {
        if (const auto row = PaneSelection::firstIndexOfPath(pane.m_filteredItems, *listing.cursorPath))
            pane.setCursorIndex(*row);
    }
    updateGitState();
}

// A folder outside the snapshot's repository loses it at once; the new
// state follows from the service.
void PaneListingPipeline::updateGitState()
{
    PaneManager& pane = m_pane;
    const OptionalGitSnapshot& snapshot = pane.m_gitSnapshot;
    if (snapshot && !(pane.m_currentPath + u'/').startsWith(snapshot->repoRoot + u'/'))
        pane.setGitSnapshot(std::nullopt);
    if (pane.isLocalProvider() && pane.m_flatViewMode == FlatViewMode::off)
        pane.m_liveRefresh->scheduleGitRefresh();
    else
        pane.setGitSnapshot(std::nullopt);
}

void PaneListingPipeline::fail(const Listing& listing, std::exception_ptr failure)
{
    const TessalError error = asTessalError(failure, m_pane.m_currentPath);
    // A cancelled listing records nothing and keeps the rows.
    if (error.kind() == TessalError::Kind::operationCancelled || !isCurrent(listing))
        return;
    PaneManager& pane = m_pane;
    pane.setError(error);
    pane.setItems({});
    pane.setFilteredItems({});
    pane.setGroupHeaderCount(0);
    pane.setTotalSize(0);
}

void PaneListingPipeline::end(const Listing& listing)
{
    // The rows this listing replaced are gone, and so is what it read
    // itself unless it was published.
    if (std::max(listing.replaced, listing.accumulated.size()) >= kTrimAfterDropping)
        HeapTrimmer::shared().requestTrim();
    if (!isCurrent(listing))
        return;
    m_pane.setIsLoading(false);
    m_pane.setLoadingProgress(1);
    m_pane.setActiveTabLoading(false);
    if (!listing.isCancelled())
        m_pane.m_liveRefresh->updateDirectoryWatch();
    m_pane.postStateDidChange();
}
