#include "Quillmast/model/pane/PaneRefresher.h"

#include "Quillmast/model/feedback/PerfInterval.h"
#include "Quillmast/model/feedback/PerfStats.h"
#include "Quillmast/model/pane/PaneListingOptions.h"
#include "Quillmast/model/pane/PaneListingPipeline.h"
#include "Quillmast/model/pane/PaneLiveRefresh.h"
#include "Quillmast/model/pane/PaneLoadState.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneNotifications.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/pane/PaneVirtualListing.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "Quillmast/model/pane/RestoredConnections.h"
#include "Quillmast/model/platform/HeapTrimmer.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

// A listing of this many entries leaves enough memory behind when it goes
// to be worth giving back.
constexpr qsizetype kTrimAfterDropping = 10000;

}  // namespace

struct PaneRefresher::Listing
{
    QPointer<QObject> pane;
    std::shared_ptr<RefreshTask> task;
    QString path;
    qint64 generation = 0;
    QSet<QString> selectedPaths;
    std::optional<QString> cursorPath;
    double startedAt = 0;
    PaneListingPipeline::Result result;
    // How many entries the pane showed when this listing started.
    qsizetype replaced = 0;
    // Begun as the last entry came in, where the last sort runs on the pool too.
    PreparedFolderWatch watch;

    bool isCancelled() const { return task && task->isCancelled(); }
};

PaneRefresher::PaneRefresher(QObject& pane, Parts parts, AfterListing afterListing,
                             NotificationCenter& notifications, Clock& clock,
                             std::chrono::milliseconds staleRowsDelay)
    : m_pane(pane)
    , m_parts(parts)
    , m_afterListing(std::move(afterListing))
    , m_notifications(notifications)
    , m_staleRowsDelay(staleRowsDelay)
    , m_pipeline(std::make_unique<PaneListingPipeline>(
          clock, [&load = parts.load] { return load.listingGeneration(); }))
{
}

PaneRefresher::~PaneRefresher() = default;

bool PaneRefresher::isCurrent(const Listing& listing) const
{
    return listing.generation == m_parts.load.listingGeneration();
}

std::shared_ptr<RefreshTask> PaneRefresher::start()
{
    PaneLoadState& load = m_parts.load;
    if (load.refreshTask())
        load.refreshTask()->cancel();
    auto task = std::make_shared<RefreshTask>();
    load.setRefreshTask(task);
    listCurrentFolder(task).then([task] { task->markFinished(); });
    return task;
}

QCoro::Task<> PaneRefresher::listCurrentFolder(std::shared_ptr<RefreshTask> task)
{
    QPointer<QObject> pane(&m_pane);
    auto listing = run(task, m_parts.location.currentPath());
    co_await listing;
    if (!pane)
        co_return;
    auto following = m_afterListing(std::move(task));
    co_await following;
}

QCoro::Task<> PaneRefresher::run(std::shared_ptr<RefreshTask> task, QString path)
{
    PaneLoadState& load = m_parts.load;
    PaneRowState& rows = m_parts.rows;
    if (load.virtualPath()) {
        auto checking = m_parts.virtualListing.refreshVirtualView();
        co_await checking;
        co_return;
    }
    Listing listing;
    listing.pane = &m_pane;
    listing.task = std::move(task);
    listing.path = std::move(path);
    for (const FileItem& item : rows.selectedItems())
        listing.selectedPaths.insert(item.path());
    listing.cursorPath = rows.cursorRowPath();
    listing.replaced = rows.items().size();
    // Taken before the first suspension: any later listing makes this one stale.
    listing.generation = load.listingGeneration() + 1;
    load.setListingGeneration(listing.generation);
    load.setIsLoading(true);
    load.setError(std::nullopt);
    load.setLoadingProgress(0);
    listing.startedAt = PerfStats::now();
    PerfInterval interval("Listing");
    m_parts.location.setActiveTabLoading(true);
    startStaleRowsTimer(listing.generation);

    std::exception_ptr connectionFailure;
    try {
        auto connecting = m_parts.restored.connectActiveTabIfNeeded(listing.task);
        co_await connecting;
    } catch (...) {
        connectionFailure = std::current_exception();
    }
    if (!listing.pane)
        co_return;

    if (connectionFailure) {
        fail(listing, PaneListingPipeline::describeFailure(connectionFailure, listing.path));
    } else {
        PaneListingPipeline::Request request;
        // A restored connection replaces the placeholder it waited on.
        request.provider = m_parts.location.provider();
        request.path = listing.path;
        request.generation = listing.generation;
        const PaneListingOptions& options = m_parts.options;
        request.showHiddenFiles = options.showHiddenFiles();
        request.flatViewMode = options.flatViewMode();
        request.flatViewMaxDepth = options.flatViewMaxDepth();
        // The folder shown is replaced once, when its new listing is complete:
        // portions of it would drop rows that are still there for a moment.
        const bool firstVisit = rows.listedFolder() != listing.path;
        // Reading the first rows first pays only where portions show them.
        if (firstVisit && rows.sortKey() == SortKey::name && rows.groupBy() == GroupBy::none)
            request.nameSort
                = PaneListingPipeline::Request::NameSort{rows.sortOrder(), rows.folderPlacement()};
        request.task = listing.task;
        const auto publish = [this, &listing](QList<FileItem> items, NameSortKeys nameKeys,
                                              qint64 totalSize) -> QCoro::Task<bool> {
            auto presorting = m_parts.rows.presort(items, std::move(nameKeys));
            const auto presorted = co_await presorting;
            if (!listing.pane || listing.isCancelled() || !isCurrent(listing))
                co_return false;
            m_parts.rows.showListing(std::move(items), totalSize, listing.path, presorted);
            co_return true;
        };
        auto reading
            = m_pipeline->list(std::move(request), firstVisit ? publish : PaneListingPipeline::PortionSink());
        listing.result = co_await reading;
        if (!listing.pane)
            co_return;
        using Outcome = PaneListingPipeline::Outcome;
        if (listing.result.outcome == Outcome::failed) {
            fail(listing, *listing.result.error);
        } else if (listing.result.outcome == Outcome::finished) {
            if (listing.result.count >= PaneRowState::kBackgroundSortThreshold && isCurrent(listing))
                listing.watch = m_parts.liveRefresh.prepareDirectoryWatch();
            auto finishing = finish(listing);
            co_await finishing;
            if (!listing.pane)
                co_return;
        }
    }
    end(listing);
}

// The previous folder's rows stay for a fast listing and vanish after the
// delay for a slow one. A listing of the folder already shown keeps them.
void PaneRefresher::startStaleRowsTimer(qint64 generation)
{
    const PaneLocation& location = m_parts.location;
    PaneRowState& rows = m_parts.rows;
    const PaneLoadState& load = m_parts.load;
    if (rows.items().isEmpty() || rows.listedFolder() == location.currentPath())
        return;
    QTimer::singleShot(m_staleRowsDelay, &m_pane, [&location, &rows, &load, generation] {
        if (generation != load.listingGeneration() || !load.isLoading()
            || rows.listedFolder() == location.currentPath())
            return;
        rows.clearListing();
    });
}

QCoro::Task<> PaneRefresher::finish(Listing& listing)
{
    if (listing.isCancelled() || !isCurrent(listing))
        co_return;
    auto presorting = m_parts.rows.presort(listing.result.items, std::move(listing.result.nameKeys));
    const auto presorted = co_await presorting;
    if (!listing.pane || listing.isCancelled() || !isCurrent(listing))
        co_return;
    PaneRowState& rows = m_parts.rows;
    rows.cancelBackgroundSort();
    // The room left for more entries would stay with the pane for as long as it shows them.
    listing.result.items.squeeze();
    rows.showListing(std::move(listing.result.items), listing.result.totalSize, listing.path, presorted);
    PerfStats::recordListing(PerfStats::elapsedMs(listing.startedAt), listing.result.count);
    rows.restoreSelection(listing.selectedPaths, listing.cursorPath);
    updateGitState();
}

// A folder outside the snapshot's repository loses it at once; the new
// state follows from the service.
void PaneRefresher::updateGitState()
{
    PaneRowState& rows = m_parts.rows;
    const QString& path = m_parts.location.currentPath();
    const std::optional<GitStatusSnapshot>& snapshot = rows.gitSnapshot();
    if (snapshot && !(path + u'/').startsWith(snapshot->repoRoot + u'/'))
        rows.setGitSnapshot(std::nullopt);
    if (m_parts.location.isLocalProvider() && m_parts.options.flatViewMode() == FlatViewMode::off)
        m_parts.liveRefresh.scheduleGitRefresh();
    else
        rows.setGitSnapshot(std::nullopt);
}

void PaneRefresher::fail(const Listing& listing, const TessalError& error)
{
    // A cancelled listing records nothing and keeps the rows.
    if (error.kind() == TessalError::Kind::operationCancelled || !isCurrent(listing))
        return;
    m_parts.load.setError(error);
    m_parts.rows.clearRows();
}

void PaneRefresher::end(Listing& listing)
{
    // The rows this listing replaced are gone, and so is what it read
    // itself unless it was shown.
    if (std::max(listing.replaced, listing.result.items.size()) >= kTrimAfterDropping)
        HeapTrimmer::shared().requestTrim();
    if (!isCurrent(listing))
        return;
    PaneLoadState& load = m_parts.load;
    load.setIsLoading(false);
    load.setLoadingProgress(1);
    m_parts.location.setActiveTabLoading(false);
    if (!listing.isCancelled())
        m_parts.liveRefresh.updateDirectoryWatch(std::move(listing.watch));
    m_notifications.post(PaneNotifications::paneStateDidChange, &m_pane);
}
