/*
 * Answers questions about a pane by passing each call to one of four parts: m_location for path,
 * history, provider and tabs, m_rows for items, cursor, selection and sorting, m_load for loading
 * state, and m_options for listing options and type-ahead. Nothing is computed or cached here, so
 * a caller sees whatever the part holds at that moment. The few setters hand their argument to the
 * part in the same way, which leaves any follow-up work to the part.
 */
#include "Quillmast/model/pane/PaneManager.h"

#include "Quillmast/model/pane/PaneListingOptions.h"
#include "Quillmast/model/pane/PaneLoadState.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneRowState.h"

// The pane's read API, out of line so that its header needs none of the
// parts that hold the state.

const QString& PaneManager::currentPath() const
{
    // The reference is bound to the part's own string, so take a copy if the old path is needed
    // after the pane moves.
    return m_location->currentPath();
}

const QStringList& PaneManager::historyStack() const
{
    return m_location->historyStack();
}

int PaneManager::historyIndex() const
{
    return m_location->historyIndex();
}

const ProviderRef& PaneManager::provider() const
{
    return m_location->provider();
}

void PaneManager::setProvider(ProviderRef provider)
{
    // Taken by value and moved on, so a caller that gives up its own reference costs no extra
    // count.
    m_location->setProvider(std::move(provider));
}

const ProviderMap& PaneManager::providers() const
{
    return m_location->providers();
}

const QList<FileItem>& PaneManager::items() const
{
    return m_rows->items();
}

void PaneManager::setItems(QList<FileItem> items)
{
    m_rows->setItems(std::move(items));
}

const QList<FileItem>& PaneManager::filteredItems() const
{
    // Cursor and selection indices count rows of this list, not of items(), so an index must be
    // looked up here.
    return m_rows->filteredItems();
}

bool PaneManager::isLoading() const
{
    return m_load->isLoading();
}

double PaneManager::loadingProgress() const
{
    return m_load->loadingProgress();
}

const OptionalError& PaneManager::error() const
{
    return m_load->error();
}

qint64 PaneManager::totalSize() const
{
    return m_rows->totalSize();
}

const RefreshTaskRef& PaneManager::refreshTask() const
{
    return m_load->refreshTask();
}

const QSet<int>& PaneManager::selectedIndices() const
{
    return m_rows->selectedIndices();
}

void PaneManager::setSelectedIndices(QSet<int> indices)
{
    m_rows->setSelectedIndices(std::move(indices));
}

bool PaneManager::isVisualMode() const
{
    return m_rows->isVisualMode();
}

int PaneManager::visualModeAnchor() const
{
    // Meaningful only while visual mode is on: entering the mode sets it to the cursor row.
    return m_rows->visualModeAnchor();
}

int PaneManager::cursorIndex() const
{
    return m_rows->cursorIndex();
}

void PaneManager::setCursorIndex(int index)
{
    m_rows->setCursorIndex(index);
}

const OptionalItems& PaneManager::columnBrowserSelection() const
{
    // Absent and empty differ: selectedItems() returns a present selection even when it is empty,
    // and falls back to the selected rows only when there is none.
    return m_rows->columnBrowserSelection();
}

void PaneManager::setColumnBrowserSelection(OptionalItems selection)
{
    m_rows->setColumnBrowserSelection(std::move(selection));
}

qint64 PaneManager::selectedTotalSize() const
{
    return m_rows->selectedTotalSize();
}

int PaneManager::selectedDirectoryCount() const
{
    return m_rows->selectedDirectoryCount();
}

int PaneManager::selectedFileCount() const
{
    return m_rows->selectedFileCount();
}

GroupBy PaneManager::groupBy() const
{
    return m_rows->groupBy();
}

int PaneManager::groupHeaderCount() const
{
    // Headers take up rows in filteredItems(), so a count of real entries has to subtract this
    // number, as statusLine() does.
    return m_rows->groupHeaderCount();
}

SortKey PaneManager::sortKey() const
{
    return m_rows->sortKey();
}

SortOrder PaneManager::sortOrder() const
{
    return m_rows->sortOrder();
}

ViewMode PaneManager::viewMode() const
{
    return m_rows->viewMode();
}

const QString& PaneManager::filterText() const
{
    return m_rows->filterText();
}

bool PaneManager::showHiddenFiles() const
{
    return m_options->showHiddenFiles();
}

FolderPlacement PaneManager::folderPlacement() const
{
    return m_rows->folderPlacement();
}

FlatViewMode PaneManager::flatViewMode() const
{
    return m_options->flatViewMode();
}

int PaneManager::flatViewMaxDepth() const
{
    return m_options->flatViewMaxDepth();
}

const QList<Tab>& PaneManager::tabs() const
{
    return m_location->tabs();
}

int PaneManager::activeTabIndex() const
{
    return m_location->activeTabIndex();
}

qint64 PaneManager::listingGeneration() const
{
    return m_load->listingGeneration();
}

const OptionalGitSnapshot& PaneManager::gitSnapshot() const
{
    return m_rows->gitSnapshot();
}

const OptionalText& PaneManager::virtualPath() const
{
    // Set while a virtual listing covers the folder. currentPath() still names the folder behind
    // it, which is why going up from such a listing needs no new path.
    return m_load->virtualPath();
}

const QString& PaneManager::quickSearchBuffer() const
{
    // Separate from filterText(): this text only moves the cursor and hides no rows.
    return m_options->quickSearchBuffer();
}

qint64 PaneManager::itemsVersion() const
{
    return m_rows->itemsVersion();
}

qint64 PaneManager::filteredItemsVersion() const
{
    return m_rows->filteredItemsVersion();
}

qint64 PaneManager::sortPassCount() const
{
    return m_rows->sortPassCount();
}
