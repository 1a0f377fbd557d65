/*
 * Turns a raw list of files into the rows a pane shows, and keeps a cursor and a selection on
 * them. A listing enters through showListing; applySortAndFilter then sorts and filters it as
 * indices into m_items and arranges the result into m_filteredItems. Cursor and selection are
 * indices into those rows, so a rebuild carries them across as paths. The last order is cached
 * under a key of listing version and sort settings, and an order sorted on a worker is adopted
 * only if it still fits the current settings. Changing a setting does not rebuild the rows: the
 * caller follows up with applySortChange or applySortAndFilter.
 */
#include "Quillmast/model/pane/PaneRowState.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/feedback/PerfStats.h"
#include "Quillmast/model/pane/PaneRows.h"
#include "Quillmast/model/pane/PaneSelection.h"
#include "Quillmast/model/pane/SortJobBuilder.h"
#include "TessalCore/runtime/Clock.h"

#include <QPointer>

#include <algorithm>
#include <iterator>

namespace {

// Assigns value and answers whether the field differed, which callers use to decide on a signal.
// The comparison must come before the move, which replaces the old value.
template <typename T> bool store(T& field, T value)
{
    const bool changed = !(field == value);
    field = std::move(value);
    return changed;
}

// Rows compare by path and by record: a file listed again after it changed
// is a new record, and the views must hear of it even though its path, and
// so its FileItem equality, stayed the same.
bool sameRows(const QList<FileItem>& a, const QList<FileItem>& b)
{
    if (a.size() != b.size())
        return false;
    // Qt lists share their buffer when copied, so equal pointers at equal size mean equal rows
    // without walking them.
    if (a.constData() == b.constData())
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).id() != b.at(i).id() || !(a.at(i) == b.at(i)))
            return false;
    }
    return true;
}

// An absent list and an empty one count as different, because selectedItems treats them
// differently.
bool sameRows(const std::optional<QList<FileItem>>& a, const std::optional<QList<FileItem>>& b)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return sameRows(*a, *b);
}

}  // namespace

// The clock is kept by reference and must outlive this object. The surroundings function is called
// anew on each rebuild, so it has to stay callable for as long as rows are rebuilt.
PaneRowState::PaneRowState(Clock& clock, SurroundingsSource surroundings, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_surroundings(std::move(surroundings))
{
}

PaneRowState::~PaneRowState() = default;

// --- the listing ---

void PaneRowState::setItems(QList<FileItem> items)
{
    // Compared before the move replaces the old rows. The version rises even for equal rows, which
    // changes the sort cache key and so retires the cached order.
    const bool changed = !sameRows(m_items, items);
    m_items = std::move(items);
    ++m_itemsVersion;
    if (changed)
        Q_EMIT itemsChanged();
}

void PaneRowState::setTotalSize(qint64 size)
{
    if (store(m_totalSize, size))
        Q_EMIT totalSizeChanged();
}

void PaneRowState::showListing(QList<FileItem> items, qint64 totalSize, const QString& folder,
                               const std::optional<Presorted>& presorted)
{
    // The items must be set first: this raises the version that currentSortCacheKey reads below. A
    // presorted order stored under the earlier version would not be found by sortedOrder.
    setItems(std::move(items));
    setTotalSize(totalSize);
    m_listedFolder = folder;
    // A sort setting changed during the presort: sort again under the new one.
    if (presorted && presorted->settings == sortSettingsText())
        m_sortCache = SortCache{currentSortCacheKey(), presorted->order};
    // With a presorted order in the cache this finds it by key and does not sort; otherwise it
    // sorts here, on the calling thread.
    applySortAndFilter();
}

void PaneRowState::clearListing()
{
    cancelBackgroundSort();
    setItems({});
    setTotalSize(0);
    setGitSnapshot(std::nullopt);
    applySortAndFilter();
}

void PaneRowState::clearRows()
{
    setItems({});
    setFilteredItems({});
    setGroupHeaderCount(0);
    setTotalSize(0);
}

// The items are taken by value because a coroutine keeps its parameters across the suspension,
// where a reference could dangle. A listing of 1999 entries yields nothing and is left to
// sortedOrder; one of 2000 goes to the worker.
QCoro::Task<std::optional<PaneRowState::Presorted>> PaneRowState::presort(QList<FileItem> items,
                                                                          NameSortKeys nameKeys)
{
    if (items.size() < kBackgroundSortThreshold)
        co_return std::nullopt;
    auto job = std::make_shared<SortJob>(makeSortJob(items));
    job->nameKeys = std::move(nameKeys);
    job->sortedPrefix = sortedPrefixOf(items);
    // Read before the suspension: the settings may change while the worker runs, and showListing
    // compares this text to tell whether the order still fits.
    QString settings = sortSettingsText();
    auto sorting = onIoPool([job] { return job->runTimed(); });
    SortJob::Timed timed = co_await sorting;
    PerfStats::recordSort(timed.ms, timed.order.size(), true);
    co_return Presorted{std::move(timed.order), std::move(settings)};
}

// --- the rows ---

void PaneRowState::setFilteredItems(QList<FileItem> rows)
{
    const bool changed = !sameRows(m_filteredItems, rows);
    m_filteredItems = std::move(rows);
    ++m_filteredItemsVersion;
    if (changed)
        Q_EMIT filteredItemsChanged();
}

void PaneRowState::setGroupHeaderCount(int count)
{
    if (store(m_groupHeaderCount, count))
        Q_EMIT groupHeaderCountChanged();
}

void PaneRowState::applySortAndFilter()
{
    // Selection and cursor are noted as paths while the old rows are still in place; once the rows
    // are replaced, the same indices may point at other files.
    const QSet<QString> selectedPaths = PaneSelection::pathsAt(m_filteredItems, m_selectedIndices);
    const std::optional<QString> cursorPath = cursorRowPath();
    const QList<int> order = sortedOrder();

    const double filterStart = PerfStats::now();
    const QList<int> shown = PaneRows::filtered(m_items, order, m_filterText);
    if (!m_filterText.isEmpty())
        PerfStats::recordFilter(PerfStats::elapsedMs(filterStart));

    const Surroundings surroundings = m_surroundings();
    PaneRows::Settings settings;
    settings.groupBy = m_groupBy;
    settings.viewMode = m_viewMode;
    settings.currentPath = surroundings.currentPath;
    settings.allowsParentRow = surroundings.allowsParentRow;
    settings.now = m_clock.wallNow().toLocalTime();
    PaneRows::Rows rows = PaneRows::arranged(m_items, shown, settings);
    // Count and rows must both be set before the cursor and selection steps below, since those
    // look for headers only when the count is above zero.
    setGroupHeaderCount(rows.headerCount);
    setFilteredItems(std::move(rows.rows));

    placeCursorAfterRebuild(cursorPath);
    // Both branches end in setSelectedIndices, so the totals are recounted against the new rows
    // even when nothing was selected.
    if (!selectedPaths.isEmpty())
        setSelectedIndices(PaneSelection::indicesOfPaths(m_filteredItems, selectedPaths));
    else
        dropSelectionPastRows();
}

// With a filter text the cursor jumps to the first selectable row, wherever it stood before.
// Without one it follows its old path, and stays put if its index already holds that path. If the
// path is gone the index is kept, so the cursor lands on whatever row took that place.
void PaneRowState::placeCursorAfterRebuild(const std::optional<QString>& cursorPath)
{
    if (!m_filterText.isEmpty()) {
        const auto first
            = std::find_if(m_filteredItems.cbegin(), m_filteredItems.cend(), PaneSelection::isSelectable);
        setCursorIndex(first == m_filteredItems.cend() ? 0 : int(first - m_filteredItems.cbegin()));
    } else if (cursorPath
               && !(isRow(m_cursorIndex) && m_filteredItems.at(m_cursorIndex).hasPath(*cursorPath))) {
        if (const auto found = PaneSelection::firstIndexOfPath(m_filteredItems, *cursorPath))
            setCursorIndex(*found);
    }
    // Shorter rows pull the cursor back to the last one: at index 7 with 4 rows left it goes to 3.
    // With no rows it goes to 0.
    const int rowCount = int(m_filteredItems.size());
    if (m_cursorIndex >= rowCount)
        setCursorIndex(rowCount > 0 ? rowCount - 1 : 0);
    // The kept index may now hold a group header, as grouping can put headers between the items.
    if (m_groupHeaderCount >= 1 && isRow(m_cursorIndex)
        && m_filteredItems.at(m_cursorIndex).isGroupHeader()) {
        if (const auto item = PaneSelection::nearestNonHeader(m_filteredItems, m_cursorIndex, false))
            setCursorIndex(*item);
    }
}

// Serves as the stamp on a presorted order and as the tail of the sort cache key. A new setting
// that affects the order has to be added here, or a stale order would be taken for a current one.
QString PaneRowState::sortSettingsText() const
{
    return toRaw(m_sortKey) + QLatin1Char('|') + toRaw(m_sortOrder) + QLatin1Char('|')
        + toRaw(m_folderPlacement);
}

// At listing version 7 the key is "7|" followed by the settings text. Filter, grouping and view
// mode are left out because they work on a finished order, so changing them reuses the cache.
QString PaneRowState::currentSortCacheKey() const
{
    return QString::number(m_itemsVersion) + QLatin1Char('|') + sortSettingsText();
}

// Gathers on the calling thread what the sort needs, so that the worker does not read this
// object's members. The leading :: selects the free function; without it the name would resolve to
// this method.
SortJob PaneRowState::makeSortJob(const QList<FileItem>& items)
{
    ++m_sortPassCount;
    SortJob job = ::makeSortJob(items, m_sortKey, m_sortOrder, m_folderPlacement);
    if (m_sortKey == SortKey::git && m_gitSnapshot) {
        // Ranks are copied into the job by path. Items without a Git status get no entry.
        for (const FileItem& item : items) {
            if (const auto status = gitStatus(item))
                job.gitPriority.insert(item.path(), priority(*status));
        }
    }
    return job;
}

// The order of the rows shown, when items begins with the very records
// shown and the order is current. Not under the Git key: its ranks come
// from a snapshot that may have changed since.
QList<int> PaneRowState::sortedPrefixOf(const QList<FileItem>& items) const
{
    // An empty result means no known prefix. The cached order holds indices into m_items, so it is
    // valid for the longer list only if the leading records are the same.
    if (m_sortKey == SortKey::git || !m_sortCache || m_sortCache->key != currentSortCacheKey()
        || m_items.size() > items.size())
        return {};
    // With 3 records shown and 5 passed in, the first 3 ids must match one by one; the cached
    // order of those 3 is then returned and the other 2 are left for the sort to place.
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).id() != items.at(i).id())
            return {};
    }
    return m_sortCache->order;
}

// On a cache miss this sorts at once on the calling thread, whatever the size. Large listings
// therefore come through presort or applySortChange, which fill the cache first.
QList<int> PaneRowState::sortedOrder()
{
    const QString key = currentSortCacheKey();
    if (m_sortCache && m_sortCache->key == key)
        return m_sortCache->order;
    const SortJob::Timed timed = makeSortJob(m_items).runTimed();
    m_sortCache = SortCache{key, timed.order};
    PerfStats::recordSort(timed.ms, timed.order.size(), false);
    return timed.order;
}

// A cached order is used even for a large listing. Switch from name to git and back before the git
// sort ends: the cached name order still matches and is shown at once, and the git order is
// dropped on arrival because its key no longer holds.
void PaneRowState::applySortChange()
{
    const QString key = currentSortCacheKey();
    if (m_items.size() < kBackgroundSortThreshold || (m_sortCache && m_sortCache->key == key)) {
        applySortAndFilter();
        return;
    }
    auto job = std::make_shared<SortJob>(makeSortJob(m_items));
    // The token is raised before it is passed on, so the new sort carries the current value and
    // earlier ones carry an outdated one.
    cancelBackgroundSort();
    sortInBackground(key, std::move(job), m_backgroundSortToken);
}

QCoro::Task<> PaneRowState::sortInBackground(QString key, std::shared_ptr<SortJob> job, quint64 token)
{
    // The object may be destroyed while the worker runs. The guard is made before the suspension
    // and tested first afterwards, as the other two tests read members. The lambda shares
    // ownership of the job, which keeps it alive on the worker.
    QPointer<PaneRowState> self(this);
    auto sorting = onIoPool([job] { return job->runTimed(); });
    SortJob::Timed timed = co_await sorting;
    PerfStats::recordSort(timed.ms, timed.order.size(), true);
    // The token catches a cancelled or superseded sort. The key catches a new listing or a changed
    // setting, neither of which raises the token by itself.
    if (!self || token != m_backgroundSortToken || currentSortCacheKey() != key)
        co_return;
    // Stored first, so that the rebuild finds this order under its key instead of sorting again.
    m_sortCache = SortCache{key, std::move(timed.order)};
    applySortAndFilter();
}

void PaneRowState::cancelBackgroundSort()
{
    // The worker is not interrupted; its result is discarded when sortInBackground compares
    // tokens. A running presort is not affected, as it does not use the token.
    ++m_backgroundSortToken;
}

// --- settings ---

bool PaneRowState::setGroupBy(GroupBy groupBy)
{
    // Like the setters below, this stores and signals but leaves the rows as they are; the
    // returned flag tells the caller whether a rebuild is due.
    if (!store(m_groupBy, groupBy))
        return false;
    Q_EMIT groupByChanged();
    return true;
}

bool PaneRowState::setSortKey(SortKey key)
{
    if (!store(m_sortKey, key))
        return false;
    Q_EMIT sortKeyChanged();
    return true;
}

bool PaneRowState::setSortOrder(SortOrder order)
{
    if (!store(m_sortOrder, order))
        return false;
    Q_EMIT sortOrderChanged();
    return true;
}

bool PaneRowState::setFolderPlacement(FolderPlacement placement)
{
    if (!store(m_folderPlacement, placement))
        return false;
    Q_EMIT folderPlacementChanged();
    return true;
}

bool PaneRowState::setViewMode(ViewMode mode)
{
    if (!store(m_viewMode, mode))
        return false;
    Q_EMIT viewModeChanged();
    return true;
}

bool PaneRowState::setFilterText(const QString& text)
{
    if (!store(m_filterText, text))
        return false;
    Q_EMIT filterTextChanged();
    return true;
}

void PaneRowState::filterBy(const QString& text)
{
    // An unchanged text skips the rebuild, which would otherwise send the cursor back to the first
    // selectable row.
    if (setFilterText(text))
        applySortAndFilter();
}

// --- cursor ---

void PaneRowState::setCursorIndex(int index)
{
    // Of 10 rows, index 12 becomes 9 and index -3 becomes 0. With no rows a non-negative index is
    // stored as given, so readers check isRow before using it.
    const int previous = m_cursorIndex;
    const int rowCount = int(m_filteredItems.size());
    int target = index;
    // A clamped index came from beyond an end: look for an item back inside.
    bool upwardsFirst = target < previous;
    if (target < 0) {
        target = 0;
        upwardsFirst = false;
    } else if (rowCount > 0 && target >= rowCount) {
        target = rowCount - 1;
        upwardsFirst = true;
    }
    // The search starts in the direction of travel. Stepping up from row 4 onto a header at 3
    // looks above it first; looking below first would send the cursor straight back to 4. If no
    // item is found, the cursor stays on the header.
    if (m_groupHeaderCount > 0 && isRow(target) && m_filteredItems.at(target).isGroupHeader()) {
        if (const auto item = PaneSelection::nearestNonHeader(m_filteredItems, target, upwardsFirst))
            target = *item;
    }
    m_cursorIndex = target;
    if (target != previous)
        Q_EMIT cursorIndexChanged();
}

// Extending toggles the row being left, not the one reached: from row 2 with nothing selected, a
// step down selects 2 and puts the cursor on 3. Leaving a row that is already selected deselects
// it.
void PaneRowState::moveCursor(int delta, bool extending)
{
    // The lower bound is applied last, so an empty list, whose last index works out as -1, gives
    // 0.
    const int target = std::max(0, std::min(m_cursorIndex + delta, int(m_filteredItems.size()) - 1));
    if (extending && isRow(m_cursorIndex) && PaneSelection::isSelectable(m_filteredItems.at(m_cursorIndex))) {
        QSet<int> selection = m_selectedIndices;
        if (!selection.remove(m_cursorIndex))
            selection.insert(m_cursorIndex);
        setSelectedIndices(std::move(selection));
    }
    setCursorIndex(target);
}

void PaneRowState::moveCursorPageUp(int pageSize)
{
    setCursorIndex(std::max(m_cursorIndex - pageSize, 0));
}

void PaneRowState::moveCursorPageDown(int pageSize)
{
    // From row 25 of 30 with a page of 10 this asks for 29. An empty list asks for -1, which
    // setCursorIndex turns into 0.
    setCursorIndex(std::min(m_cursorIndex + pageSize, int(m_filteredItems.size()) - 1));
}

void PaneRowState::moveCursorToStart()
{
    setCursorIndex(0);
}

void PaneRowState::moveCursorToEnd()
{
    setCursorIndex(std::max(int(m_filteredItems.size()) - 1, 0));
}

void PaneRowState::moveCursorTo(int index)
{
    setCursorIndex(std::max(0, std::min(index, int(m_filteredItems.size()) - 1)));
}

void PaneRowState::selectItemByName(const QString& name)
{
    // If no row has the name, cursor and selection stay as they were.
    for (int i = 0; i < m_filteredItems.size(); ++i) {
        if (m_filteredItems.at(i).name() == name) {
            setCursorIndex(i);
            // The commands act on a selection before the cursor: a folder
            // left marked would ride along with whatever the user marks next.
            setSelectedIndices({});
            return;
        }
    }
}

std::optional<QString> PaneRowState::cursorRowPath() const
{
    if (!isRow(m_cursorIndex))
        return std::nullopt;
    return m_filteredItems.at(m_cursorIndex).path();
}

// --- selection ---

void PaneRowState::setSelectedIndices(QSet<int> indices)
{
    // Changes to the selection pass through here, which keeps headers out of it and the totals in
    // step with it.
    if (m_groupHeaderCount > 0)
        indices = PaneSelection::withoutHeaders(indices, m_filteredItems);
    if (store(m_selectedIndices, std::move(indices)))
        Q_EMIT selectedIndicesChanged();
    // Recounted even when the set is equal, because the same indices may stand for other files
    // after a rebuild. A direct listener to selectedIndicesChanged still reads the old totals;
    // selectionStored comes once both agree.
    const PaneSelection::Totals totals = PaneSelection::totals(m_filteredItems, m_selectedIndices);
    setSelectionTotals(totals.size, totals.directories, totals.files);
    Q_EMIT selectionStored();
}

void PaneRowState::setSelectionTotals(qint64 size, int directories, int files)
{
    if (store(m_selectedTotalSize, size))
        Q_EMIT selectedTotalSizeChanged();
    if (store(m_selectedDirectoryCount, directories))
        Q_EMIT selectedDirectoryCountChanged();
    if (store(m_selectedFileCount, files))
        Q_EMIT selectedFileCountChanged();
}

// While a list is set, selectedItems returns it in place of the selected rows. No list hands
// control back to the rows, whereas an empty list means that nothing is selected.
void PaneRowState::setColumnBrowserSelection(std::optional<QList<FileItem>> selection)
{
    const bool changed = !sameRows(m_columnBrowserSelection, selection);
    m_columnBrowserSelection = std::move(selection);
    if (changed)
        Q_EMIT columnBrowserSelectionChanged();
}

void PaneRowState::selectAll()
{
    setSelectedIndices(PaneSelection::selectableIndices(m_filteredItems));
}

void PaneRowState::invertSelection()
{
    setSelectedIndices(PaneSelection::selectableIndices(m_filteredItems).subtract(m_selectedIndices));
}

// Visual mode ends too, or the next updateVisualSelection would select a range again from the old
// anchor.
void PaneRowState::deselectAll()
{
    setSelectedIndices({});
    setIsVisualMode(false);
}

void PaneRowState::toggleSelection(int index)
{
    if (!isRow(index) || !PaneSelection::isSelectable(m_filteredItems.at(index)))
        return;
    QSet<int> selection = m_selectedIndices;
    if (!selection.remove(index))
        selection.insert(index);
    setSelectedIndices(std::move(selection));
}

void PaneRowState::selectRange(int from, int to)
{
    // The ends may come in either order and are cut to the rows, then added to the selection. With
    // 10 rows, 12 and 7 give 7 to 9, while 12 and 15 give low 12 above high 9 and change nothing.
    const int low = std::max(0, std::min(from, to));
    const int high = std::min(int(m_filteredItems.size()) - 1, std::max(from, to));
    if (high < low)
        return;
    setSelectedIndices(m_selectedIndices + PaneSelection::selectableRange(m_filteredItems, low, high));
}

// The result counts all matching rows, including those already selected, unlike deselectByPattern,
// which counts only the rows it removed.
int PaneRowState::selectByPattern(const QString& pattern, bool includeFolders)
{
    const QSet<int> matching = PaneSelection::indicesMatching(m_filteredItems, pattern, includeFolders);
    setSelectedIndices(m_selectedIndices + matching);
    return int(matching.size());
}

int PaneRowState::deselectByPattern(const QString& pattern, bool includeFolders)
{
    const QSet<int> matching = PaneSelection::indicesMatching(m_filteredItems, pattern, includeFolders);
    QSet<int> selection = m_selectedIndices;
    const qsizetype before = selection.size();
    selection.subtract(matching);
    // With rows 2 and 5 selected and 1, 2 and 3 matching, the size falls from 2 to 1 and the
    // result is 1.
    const int removed = int(before - selection.size());
    setSelectedIndices(std::move(selection));
    return removed;
}

// Empty paths leave the current selection alone rather than clearing it, and a cursor path that is
// no longer listed leaves the cursor where it is.
void PaneRowState::restoreSelection(const QSet<QString>& paths, const std::optional<QString>& cursorPath)
{
    if (!paths.isEmpty())
        setSelectedIndices(PaneSelection::indicesOfPaths(m_filteredItems, paths));
    if (cursorPath) {
        if (const auto row = PaneSelection::firstIndexOfPath(m_filteredItems, *cursorPath))
            setCursorIndex(*row);
    }
}

void PaneRowState::dropSelectionPastRows()
{
    QSet<int> stillRows;
    // Iterating through a const view keeps Qt from detaching a shared set. With 5 rows, the
    // indices 1, 3 and 8 are reduced to 1 and 3.
    for (int index : std::as_const(m_selectedIndices)) {
        if (index < m_filteredItems.size())
            stillRows.insert(index);
    }
    setSelectedIndices(std::move(stillRows));
}

// --- visual mode ---

void PaneRowState::setIsVisualMode(bool on)
{
    if (store(m_isVisualMode, on))
        Q_EMIT isVisualModeChanged();
}

void PaneRowState::setVisualModeAnchor(int anchor)
{
    if (store(m_visualModeAnchor, anchor))
        Q_EMIT visualModeAnchorChanged();
}

void PaneRowState::toggleVisualMode()
{
    if (m_isVisualMode)
        setIsVisualMode(false);
    else
        enterVisualMode();
}

void PaneRowState::enterVisualMode()
{
    // Entering again while the mode is on must not move the anchor, which fixes one end of the
    // range.
    if (m_isVisualMode)
        return;
    setIsVisualMode(true);
    setVisualModeAnchor(m_cursorIndex);
    // The cursor row joins the existing selection here, but the first updateVisualSelection
    // replaces the whole selection with its range.
    if (isRow(m_cursorIndex) && PaneSelection::isSelectable(m_filteredItems.at(m_cursorIndex)))
        setSelectedIndices(m_selectedIndices + QSet<int>{m_cursorIndex});
}

// The rows selected so far stay selected; deselectAll is the call that clears them as well.
void PaneRowState::exitVisualMode()
{
    setIsVisualMode(false);
}

// The range is assigned whole rather than row by row: the selection's
// follow-up walks the selection, so adding rows one at a time would cost
// quadratic time on a long range.
void PaneRowState::updateVisualSelection(int row)
{
    if (!m_isVisualMode)
        return;
    // Clearing first means that a range without selectable rows leaves nothing selected. Otherwise
    // listeners hear of two assignments, the empty one and the range.
    setSelectedIndices({});
    QSet<int> range = PaneSelection::selectableRange(m_filteredItems, m_visualModeAnchor, row);
    if (!range.isEmpty())
        setSelectedIndices(std::move(range));
}

// --- views of the rows ---

std::optional<FileItem> PaneRowState::cursorItem() const
{
    // An empty column browser selection falls through to the cursor row, unlike in selectedItems,
    // where it is returned as it is.
    if (m_columnBrowserSelection && !m_columnBrowserSelection->isEmpty())
        return m_columnBrowserSelection->first();
    if (isRow(m_cursorIndex) && PaneSelection::isSelectable(m_filteredItems.at(m_cursorIndex)))
        return m_filteredItems.at(m_cursorIndex);
    return std::nullopt;
}

// Unlike cursorItem, this ignores the column browser and accepts a row that is not selectable, as
// long as it is no group header.
std::optional<FileItem> PaneRowState::currentItem() const
{
    if (isRow(m_cursorIndex) && !m_filteredItems.at(m_cursorIndex).isGroupHeader())
        return m_filteredItems.at(m_cursorIndex);
    return std::nullopt;
}

QList<FileItem> PaneRowState::selectedItems() const
{
    if (m_columnBrowserSelection)
        return *m_columnBrowserSelection;
    // In row order: the set keeps no order, and commands act in list order.
    QList<int> indices(m_selectedIndices.cbegin(), m_selectedIndices.cend());
    std::sort(indices.begin(), indices.end());
    QList<FileItem> selected;
    for (int index : indices) {
        // An index may have no row behind it: clearRows empties the rows without touching the
        // selection.
        if (isRow(index) && PaneSelection::isSelectable(m_filteredItems.at(index)))
            selected.append(m_filteredItems.at(index));
    }
    return selected;
}

QList<FileItem> PaneRowState::listedItems() const
{
    // Without headers the list is returned whole, sharing its buffer instead of copying row by
    // row.
    if (m_groupHeaderCount < 1)
        return m_filteredItems;
    QList<FileItem> listed;
    listed.reserve(m_filteredItems.size());
    std::copy_if(m_filteredItems.cbegin(), m_filteredItems.cend(), std::back_inserter(listed),
                 [](const FileItem& row) { return !row.isGroupHeader(); });
    return listed;
}

std::optional<FileItem> PaneRowState::listedItem(const QString& path) const
{
    const auto found
        = std::find_if(m_filteredItems.cbegin(), m_filteredItems.cend(),
                       [&path](const FileItem& row) { return !row.isGroupHeader() && row.path() == path; });
    if (found == m_filteredItems.cend())
        return std::nullopt;
    return *found;
}

// The selection comes first, then the item at the cursor, then nothing. With an empty column
// browser selection this therefore still yields a selectable row under the cursor.
QList<FileItem> PaneRowState::itemsForOperation() const
{
    QList<FileItem> selected = selectedItems();
    if (!selected.isEmpty())
        return selected;
    if (const std::optional<FileItem> cursor = cursorItem())
        return {*cursor};
    return {};
}

// --- Git ---

void PaneRowState::setGitSnapshot(std::optional<GitStatusSnapshot> snapshot)
{
    if (store(m_gitSnapshot, std::move(snapshot)))
        Q_EMIT gitSnapshotChanged();
    // Raising the listing version changes the cache key, so the next rebuild ranks the items by
    // the new snapshot and a Git sort still running is discarded. Nothing is re-sorted here; the
    // caller has to start that. Under another sort key the order does not depend on Git and the
    // cache is kept.
    if (m_sortKey == SortKey::git)
        ++m_itemsVersion;
}

std::optional<QString> PaneRowState::gitBranch() const
{
    return m_gitSnapshot ? m_gitSnapshot->branch : std::nullopt;
}

// An entry for the path itself wins. A directory without one takes the aggregate recorded for it,
// while a file without one has no status.
std::optional<GitStatus> PaneRowState::gitStatus(const FileItem& item) const
{
    if (!m_gitSnapshot)
        return std::nullopt;
    if (const auto own = m_gitSnapshot->statusByPath.constFind(item.path());
        own != m_gitSnapshot->statusByPath.constEnd())
        return *own;
    if (!item.isDirectory())
        return std::nullopt;
    QString key = item.path();
    // Aggregates are looked up without a trailing slash, so "/a/b/" is sought as "/a/b". The size
    // test keeps the root "/" from becoming an empty key.
    if (key.size() > 1 && key.endsWith(u'/'))
        key.chop(1);
    if (const auto below = m_gitSnapshot->aggregateByDirectory.constFind(key);
        below != m_gitSnapshot->aggregateByDirectory.constEnd())
        return *below;
    return std::nullopt;
}
