#include "Quillmast/model/pane/PaneVirtualListing.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/pane/PaneLoadState.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneNotifications.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "Quillmast/model/tags/TagSearch.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QPointer>

#include <algorithm>
#include <iterator>

namespace {

qint64 sizeSum(const QList<FileItem>& items)
{
    qint64 total = 0;
    for (const FileItem& item : items)
        total += item.size();
    return total;
}

// An existence test that follows links: an item reached through a link
// whose target went is gone too. Blocking.
QList<FileItem> stillExisting(const QList<FileItem>& items)
{
    QList<FileItem> kept;
    std::copy_if(items.cbegin(), items.cend(), std::back_inserter(kept), [](const FileItem& item) {
        return item.isParentDirectoryEntry() || LocalFileInfo::exists(item.path());
    });
    return kept;
}

}  // namespace

PaneVirtualListing::PaneVirtualListing(QObject& pane, Parts parts, SearchRoots searchRoots)
    : m_pane(pane)
    , m_parts(parts)
    , m_searchRoots(searchRoots ? std::move(searchRoots) : &TagSearch::defaultRoots)
{
}

PaneVirtualListing::~PaneVirtualListing() = default;

void PaneVirtualListing::loadVirtualResults(const QString& label, QList<FileItem> items)
{
    PaneLoadState& load = m_parts.load;
    PaneRowState& rows = m_parts.rows;
    stopTagSearch();
    setActiveTagSearchName(std::nullopt);
    cancelRunningListing();
    load.setIsLoading(false);
    load.setError(std::nullopt);
    load.setLoadingProgress(1);
    load.setVirtualPath(label);
    rows.setGitSnapshot(std::nullopt);
    rows.setSelectedIndices({});
    rows.setCursorIndex(0);
    const qint64 total = sizeSum(items);
    rows.setItems(std::move(items));
    rows.setTotalSize(total);
    rows.applySortAndFilter();
    postStateDidChange();
}

void PaneVirtualListing::searchByTag(const QString& name)
{
    PaneLoadState& load = m_parts.load;
    PaneRowState& rows = m_parts.rows;
    stopTagSearch();
    cancelRunningListing();
    load.setIsLoading(true);
    load.setError(std::nullopt);
    rows.clearRows();
    load.setLoadingProgress(0);
    load.setVirtualPath(QStringLiteral("Tag: ") + name);
    rows.setGitSnapshot(std::nullopt);
    rows.setSelectedIndices({});
    rows.setCursorIndex(0);

    m_tagSearchQuery = std::make_unique<TagSearch>(name, m_searchRoots(), m_parts.clock);
    Q_EMIT tagSearchQueryChanged();
    setActiveTagSearchName(name);
    // Queued: the results are taken in a turn of their own, so whatever
    // reacts to the new rows may start another search, which deletes this one.
    const auto process = [this] { processTagSearchResults(); };
    QObject::connect(m_tagSearchQuery.get(), &TagSearch::gatheringProgressed, &m_pane, process,
                     Qt::QueuedConnection);
    QObject::connect(m_tagSearchQuery.get(), &TagSearch::gatheringFinished, &m_pane, process,
                     Qt::QueuedConnection);
    m_tagSearchQuery->start();
}

// Whichever search's report caused the call, the current search is read.
void PaneVirtualListing::processTagSearchResults()
{
    if (!m_tagSearchQuery)
        return;
    PaneRowState& rows = m_parts.rows;
    const QList<FileItem>& results = m_tagSearchQuery->results();
    rows.setItems(results);
    rows.setTotalSize(sizeSum(results));
    rows.applySortAndFilter();
    if (m_tagSearchQuery->isGathering())
        return;
    m_parts.load.setIsLoading(false);
    m_parts.load.setLoadingProgress(1);
    postStateDidChange();
}

QCoro::Task<> PaneVirtualListing::refreshVirtualView()
{
    if (m_activeTagSearchName) {
        searchByTag(*m_activeTagSearchName);
        co_return;
    }
    if (!m_parts.location.isLocalProvider())
        co_return;
    QPointer<PaneVirtualListing> self(this);
    PaneRowState& rows = m_parts.rows;
    const qint64 version = rows.itemsVersion();
    auto checking = onIoPool([listed = rows.items()] { return stillExisting(listed); });
    QList<FileItem> kept = co_await checking;
    if (!self || rows.itemsVersion() != version || !m_parts.load.virtualPath())
        co_return;
    if (kept.size() == rows.items().size())
        co_return;
    const qint64 total = sizeSum(kept);
    rows.setItems(std::move(kept));
    rows.setTotalSize(total);
    rows.applySortAndFilter();
    rows.dropSelectionPastRows();
    const int rowCount = int(rows.filteredItems().size());
    rows.setCursorIndex(std::min(rows.cursorIndex(), std::max(rowCount - 1, 0)));
    postStateDidChange();
}

void PaneVirtualListing::leaveWithoutRefresh()
{
    stopTagSearch();
    setActiveTagSearchName(std::nullopt);
    m_parts.load.setVirtualPath(std::nullopt);
}

void PaneVirtualListing::setActiveTagSearchName(std::optional<QString> name)
{
    if (m_activeTagSearchName == name)
        return;
    m_activeTagSearchName = std::move(name);
    Q_EMIT activeTagSearchNameChanged();
}

void PaneVirtualListing::stopTagSearch()
{
    if (!m_tagSearchQuery)
        return;
    m_tagSearchQuery->stop();
    m_tagSearchQuery.reset();
    Q_EMIT tagSearchQueryChanged();
}

// A folder listing cut off by a virtual listing would, on noticing its
// cancellation, still end the pane's loading state and post its end, or clear
// the rows from its stale-rows timer: over a tag search that is still
// gathering. A newer generation makes it stale, so it leaves the pane alone.
void PaneVirtualListing::cancelRunningListing()
{
    PaneLoadState& load = m_parts.load;
    const std::shared_ptr<RefreshTask> task = load.refreshTask();
    if (!task)
        return;
    const bool listingRuns = !task->isFinished() && !load.virtualPath();
    task->cancel();
    if (!listingRuns)
        return;
    load.setListingGeneration(load.listingGeneration() + 1);
    m_parts.location.setActiveTabLoading(false);
}

void PaneVirtualListing::postStateDidChange()
{
    m_parts.notifications.post(PaneNotifications::paneStateDidChange, &m_pane);
}
