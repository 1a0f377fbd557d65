#include "Quillmast/model/pane/PaneVirtualListing.h"

#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "Quillmast/model/tags/TagSearch.h"
#include "TessalCore/local/LocalFileInfo.h"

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
// whose target went is gone too.
bool stillExists(const FileItem& item)
{
    return item.isParentDirectoryEntry() || LocalFileInfo::exists(item.path());
}

}  // namespace

PaneVirtualListing::PaneVirtualListing(PaneManager& pane, SearchRoots searchRoots)
    : m_pane(pane)
    , m_searchRoots(searchRoots ? std::move(searchRoots) : &TagSearch::defaultRoots)
{
}

PaneVirtualListing::~PaneVirtualListing() = default;

void PaneVirtualListing::loadVirtualResults(const QString& label, QList<FileItem> items)
{
    PaneManager& pane = m_pane;
    stopTagSearch();
    m_activeTagSearchName.reset();
    cancelRunningListing();
    pane.setIsLoading(false);
    pane.setError(std::nullopt);
    pane.setLoadingProgress(1);
    pane.setVirtualPath(label);
    pane.setGitSnapshot(std::nullopt);
    pane.setSelectedIndices({});
    pane.setCursorIndex(0);
    const qint64 total = sizeSum(items);
    pane.setItems(std::move(items));
    pane.setTotalSize(total);
    pane.applySortAndFilter();
    pane.postStateDidChange();
}

void PaneVirtualListing::searchByTag(const QString& name)
{
    PaneManager& pane = m_pane;
    stopTagSearch();
    cancelRunningListing();
    pane.setIsLoading(true);
    pane.setError(std::nullopt);
    pane.setItems({});
    pane.setFilteredItems({});
    pane.setGroupHeaderCount(0);
    pane.setTotalSize(0);
    pane.setLoadingProgress(0);
    pane.setVirtualPath(QStringLiteral("Tag: ") + name);
    pane.setGitSnapshot(std::nullopt);
    pane.setSelectedIndices({});
    pane.setCursorIndex(0);

    m_tagSearchQuery = std::make_unique<TagSearch>(name, m_searchRoots(), *pane.m_clock);
    m_activeTagSearchName = name;
    // Queued: the results are taken in a turn of their own, so whatever
    // reacts to the new rows may start another search, which deletes this one.
    const auto process = [this] { processTagSearchResults(); };
    QObject::connect(m_tagSearchQuery.get(), &TagSearch::gatheringProgressed, &pane, process,
                     Qt::QueuedConnection);
    QObject::connect(m_tagSearchQuery.get(), &TagSearch::gatheringFinished, &pane, process,
                     Qt::QueuedConnection);
    m_tagSearchQuery->start();
}

// Whichever search's report caused the call, the current search is read.
void PaneVirtualListing::processTagSearchResults()
{
    if (!m_tagSearchQuery)
        return;
    PaneManager& pane = m_pane;
    const QList<FileItem>& results = m_tagSearchQuery->results();
    pane.setItems(results);
    pane.setTotalSize(sizeSum(results));
    pane.applySortAndFilter();
    if (m_tagSearchQuery->isGathering())
        return;
    pane.setIsLoading(false);
    pane.setLoadingProgress(1);
    pane.postStateDidChange();
}

void PaneVirtualListing::refreshVirtualView()
{
    if (m_activeTagSearchName) {
        searchByTag(*m_activeTagSearchName);
        return;
    }
    PaneManager& pane = m_pane;
    if (!pane.isLocalProvider())
        return;
    QList<FileItem> kept;
    std::copy_if(pane.m_items.cbegin(), pane.m_items.cend(), std::back_inserter(kept), stillExists);
    if (kept.size() == pane.m_items.size())
        return;
    const qint64 total = sizeSum(kept);
    pane.setItems(std::move(kept));
    pane.setTotalSize(total);
    pane.applySortAndFilter();
    const int rowCount = int(pane.m_filteredItems.size());
    QSet<int> selected;
    for (const int index : std::as_const(pane.m_selectedIndices)) {
        if (index < rowCount)
            selected.insert(index);
    }
    pane.setSelectedIndices(std::move(selected));
    pane.setCursorIndex(std::min(pane.m_cursorIndex, std::max(rowCount - 1, 0)));
    pane.postStateDidChange();
}

void PaneVirtualListing::clearVirtualPath()
{
    leaveWithoutRefresh();
    m_pane.startRefresh();
}

void PaneVirtualListing::leaveWithoutRefresh()
{
    stopTagSearch();
    m_activeTagSearchName.reset();
    m_pane.setVirtualPath(std::nullopt);
}

void PaneVirtualListing::stopTagSearch()
{
    if (!m_tagSearchQuery)
        return;
    m_tagSearchQuery->stop();
    m_tagSearchQuery.reset();
}

// A folder listing cut off by a virtual listing would, on noticing its
// cancellation, still end the pane's loading state and post its end, or clear
// the rows from its stale-rows timer: over a tag search that is still
// gathering. A newer generation makes it stale, so it leaves the pane alone.
void PaneVirtualListing::cancelRunningListing()
{
    PaneManager& pane = m_pane;
    const RefreshTaskRef task = pane.m_refreshTask;
    if (!task)
        return;
    const bool listingRuns = !task->isFinished() && !pane.m_virtualPath;
    task->cancel();
    if (!listingRuns)
        return;
    pane.setListingGeneration(pane.m_listingGeneration + 1);
    pane.setActiveTabLoading(false);
}
