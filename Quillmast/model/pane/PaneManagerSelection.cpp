// PaneManager: cursor, selection, visual mode and the row views they read.
#include "Quillmast/model/pane/PaneManager.h"

#include "Quillmast/model/pane/PaneSelection.h"

#include <algorithm>
#include <iterator>

// --- cursor ---

void PaneManager::moveCursor(int delta, bool extending)
{
    // The lower bound is applied last, so an empty list gives 0 rather than -1. With 4 rows,
    // cursor 2 and delta 5, min(7, 3) gives row 3.
    const int target = std::max(0, std::min(m_cursorIndex + delta, int(m_filteredItems.size()) - 1));
    // Extending toggles the row being left, not the one reached, and must run before the cursor
    // changes. At either end of the list the cursor stays put but its row is still toggled.
    if (extending && isRow(m_cursorIndex) && PaneSelection::isSelectable(m_filteredItems.at(m_cursorIndex))) {
        QSet<int> selection = m_selectedIndices;
        // remove() reports whether the row was there, so one lookup decides between taking it out
        // and putting it in.
        if (!selection.remove(m_cursorIndex))
            selection.insert(m_cursorIndex);
        setSelectedIndices(std::move(selection));
    }
    setCursorIndex(target);
}

void PaneManager::moveCursorPageUp(int pageSize)
{
    setCursorIndex(std::max(m_cursorIndex - pageSize, 0));
}

void PaneManager::moveCursorPageDown(int pageSize)
{
    setCursorIndex(std::min(m_cursorIndex + pageSize, int(m_filteredItems.size()) - 1));
}

void PaneManager::moveCursorToStart()
{
    setCursorIndex(0);
}

void PaneManager::moveCursorToEnd()
{
    // The outer max turns the -1 of an empty list into 0.
    setCursorIndex(std::max(int(m_filteredItems.size()) - 1, 0));
}

void PaneManager::moveCursorTo(int index)
{
    setCursorIndex(std::max(0, std::min(index, int(m_filteredItems.size()) - 1)));
}

// --- selection ---

void PaneManager::selectAll()
{
    setSelectedIndices(PaneSelection::selectableIndices(m_filteredItems));
}

void PaneManager::invertSelection()
{
    // Starts from the selectable rows, so headers never get in: with rows 1, 2 and 3 selectable
    // and 2 selected, the result is 1 and 3.
    setSelectedIndices(PaneSelection::selectableIndices(m_filteredItems).subtract(m_selectedIndices));
}

void PaneManager::deselectAll()
{
    setSelectedIndices({});
    setIsVisualMode(false);
}

void PaneManager::toggleSelection(int index)
{
    // The range test has to come first, because at() must not be given an index outside the list.
    if (!isRow(index) || !PaneSelection::isSelectable(m_filteredItems.at(index)))
        return;
    QSet<int> selection = m_selectedIndices;
    if (!selection.remove(index))
        selection.insert(index);
    setSelectedIndices(std::move(selection));
}

void PaneManager::selectRange(int from, int to)
{
    // The ends may come in either order and may lie outside the list. From 7 to 2 over 5 rows
    // gives 2 to 4; from 8 to 9 gives low 8 and high 4, which is no range, and the selection stays
    // as it was.
    const int low = std::max(0, std::min(from, to));
    const int high = std::min(int(m_filteredItems.size()) - 1, std::max(from, to));
    if (high < low)
        return;
    setSelectedIndices(m_selectedIndices + PaneSelection::selectableRange(m_filteredItems, low, high));
}

int PaneManager::selectByPattern(const QString& pattern, bool includeFolders)
{
    const QSet<int> matching = PaneSelection::indicesMatching(m_filteredItems, pattern, includeFolders);
    setSelectedIndices(m_selectedIndices + matching);
    // Counts every match, including rows that were already selected, unlike deselectByPattern(),
    // which counts only real changes.
    return int(matching.size());
}

int PaneManager::deselectByPattern(const QString& pattern, bool includeFolders)
{
    const QSet<int> matching = PaneSelection::indicesMatching(m_filteredItems, pattern, includeFolders);
    QSet<int> selection = m_selectedIndices;
    // The difference in size counts just the rows that lost their selection: with 1, 2 and 5
    // selected and 2, 5 and 6 matching, it is 2.
    const qsizetype before = selection.size();
    selection.subtract(matching);
    const int removed = int(before - selection.size());
    setSelectedIndices(std::move(selection));
    return removed;
}

// --- visual mode ---

void PaneManager::toggleVisualMode()
{
    if (m_isVisualMode)
        setIsVisualMode(false);
    else
        enterVisualMode();
}

void PaneManager::enterVisualMode()
{
    // Entering twice must not move the anchor, which would lose the start of the range.
    if (m_isVisualMode)
        return;
    setIsVisualMode(true);
    setVisualModeAnchor(m_cursorIndex);
    // A cursor on an unselectable row still becomes the anchor, but adds nothing to the selection.
    if (isRow(m_cursorIndex) && PaneSelection::isSelectable(m_filteredItems.at(m_cursorIndex)))
        setSelectedIndices(m_selectedIndices + QSet<int>{m_cursorIndex});
}

void PaneManager::exitVisualMode()
{
    setIsVisualMode(false);
}

// The range is assigned whole rather than row by row: the selection's
// follow-up walks the selection, so adding rows one at a time would cost
// quadratic time on a long range.
void PaneManager::updateVisualSelection(int row)
{
    if (!m_isVisualMode)
        return;
    // Clearing first means that a range without selectable rows leaves nothing selected. It also
    // drops what was selected before, so the range replaces the selection instead of adding to it.
    setSelectedIndices({});
    QSet<int> range = PaneSelection::selectableRange(m_filteredItems, m_visualModeAnchor, row);
    if (!range.isEmpty())
        setSelectedIndices(std::move(range));
}

// --- views of the rows ---

std::optional<FileItem> PaneManager::cursorItem() const
{
    // The column browser's first item outranks the cursor; an empty selection there falls through
    // to the cursor row.
    if (m_columnBrowserSelection && !m_columnBrowserSelection->isEmpty())
        return m_columnBrowserSelection->first();
    if (isRow(m_cursorIndex) && PaneSelection::isSelectable(m_filteredItems.at(m_cursorIndex)))
        return m_filteredItems.at(m_cursorIndex);
    return std::nullopt;
}

std::optional<FileItem> PaneManager::currentItem() const
{
    // Ignores the column browser and rules out only group headers, where cursorItem() asks
    // isSelectable().
    if (isRow(m_cursorIndex) && !m_filteredItems.at(m_cursorIndex).isGroupHeader())
        return m_filteredItems.at(m_cursorIndex);
    return std::nullopt;
}

QList<FileItem> PaneManager::selectedItems() const
{
    if (m_columnBrowserSelection)
        return *m_columnBrowserSelection;
    QList<FileItem> selected;
    // QSet has no defined order, so the result need not follow the order of the rows. Indices that
    // no longer name a selectable row are skipped.
    for (int index : m_selectedIndices) {
        if (isRow(index) && PaneSelection::isSelectable(m_filteredItems.at(index)))
            selected.append(m_filteredItems.at(index));
    }
    return selected;
}

QList<FileItem> PaneManager::listedItems() const
{
    // Without headers the list is returned as it stands, which Qt's implicit sharing makes cheap.
    if (m_groupHeaderCount < 1)
        return m_filteredItems;
    QList<FileItem> listed;
    listed.reserve(m_filteredItems.size());
    std::copy_if(m_filteredItems.cbegin(), m_filteredItems.cend(), std::back_inserter(listed),
                 [](const FileItem& row) { return !row.isGroupHeader(); });
    return listed;
}

QList<FileItem> PaneManager::itemsForOperation() const
{
    // The selection wins over the cursor. With an empty column browser selection, selectedItems()
    // is empty and cursorItem() goes on to the cursor row.
    QList<FileItem> selected = selectedItems();
    if (!selected.isEmpty())
        return selected;
    if (const std::optional<FileItem> cursor = cursorItem())
        return {*cursor};
    return {};
}
