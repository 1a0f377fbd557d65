#pragma once

#include "Quillmast/model/git/GitStatusSnapshot.h"
#include "Quillmast/model/pane/NameSortKeys.h"
#include "Quillmast/model/pane/PaneRecords.h"
#include "Quillmast/model/pane/ViewMode.h"
#include "TessalCore/core/FileItem.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Clock;
struct SortJob;

// The rows of a pane: the raw listing and what is shown of it, sorted,
// filtered and grouped, with the cursor, the selection and visual mode on
// those rows. Sorts large listings off the GUI thread and keeps the last
// order until the listing or a sort setting changes. Each value announces
// its own change; a follow-up that depends on where the pane is stays with
// the pane. GUI thread only.
class PaneRowState : public QObject
{
    Q_OBJECT

public:
    // What the arrangement of the rows needs from outside the rows.
    struct Surroundings
    {
        QString currentPath;
        // False in flat and virtual listings, which have no ".." row.
        bool allowsParentRow = true;
    };
    using SurroundingsSource = std::function<Surroundings()>;
    // The order of a listing sorted before it was shown, and the sort
    // settings it was sorted under.
    struct Presorted
    {
        QList<int> order;
        QString settings;
    };

    // From this many entries a listing is sorted off the GUI thread.
    static constexpr qsizetype kBackgroundSortThreshold = 2000;

    PaneRowState(Clock& clock, SurroundingsSource surroundings, QObject* parent = nullptr);
    ~PaneRowState() override;

    // --- the listing ---
    const QList<FileItem>& items() const { return m_items; }
    // Counted on every assignment, equal or not.
    void setItems(QList<FileItem> items);
    qint64 itemsVersion() const { return m_itemsVersion; }
    qint64 totalSize() const { return m_totalSize; }
    void setTotalSize(qint64 size);
    // The folder whose listing the items are, if any.
    const std::optional<QString>& listedFolder() const { return m_listedFolder; }
    // Shows a listing of folder, adopting an order sorted under the current settings.
    void showListing(QList<FileItem> items, qint64 totalSize, const QString& folder,
                     const std::optional<Presorted>& presorted = std::nullopt);
    // No items, no Git state, and the rows rebuilt from that.
    void clearListing();
    // No items and no rows, without rebuilding.
    void clearRows();
    // Sorts a large listing on a worker under the current settings; nothing
    // for a small one. The name keys of the items, when made beforehand, are
    // used; a listing that extends the one shown only orders what is new.
    QCoro::Task<std::optional<Presorted>> presort(QList<FileItem> items, NameSortKeys nameKeys = {});

    // --- the rows ---
    const QList<FileItem>& filteredItems() const { return m_filteredItems; }
    qint64 filteredItemsVersion() const { return m_filteredItemsVersion; }
    int groupHeaderCount() const { return m_groupHeaderCount; }
    qint64 sortPassCount() const { return m_sortPassCount; }
    // Rebuilds the rows from items and the settings, keeping cursor and
    // selection on the same paths.
    void applySortAndFilter();
    // Re-sorts after a sort setting changed: large listings in the
    // background, showing the previous rows until the sort is done.
    void applySortChange();
    void cancelBackgroundSort();

    // --- settings; each answers whether the value changed ---
    GroupBy groupBy() const { return m_groupBy; }
    bool setGroupBy(GroupBy groupBy);
    SortKey sortKey() const { return m_sortKey; }
    bool setSortKey(SortKey key);
    SortOrder sortOrder() const { return m_sortOrder; }
    bool setSortOrder(SortOrder order);
    FolderPlacement folderPlacement() const { return m_folderPlacement; }
    bool setFolderPlacement(FolderPlacement placement);
    ViewMode viewMode() const { return m_viewMode; }
    bool setViewMode(ViewMode mode);
    const QString& filterText() const { return m_filterText; }
    bool setFilterText(const QString& text);
    // The filter text with its follow-up: a new text filters the rows anew.
    void filterBy(const QString& text);

    // --- cursor ---
    int cursorIndex() const { return m_cursorIndex; }
    // Clamped to the rows and moved off a group header.
    void setCursorIndex(int index);
    void moveCursor(int delta, bool extending);
    void moveCursorPageUp(int pageSize);
    void moveCursorPageDown(int pageSize);
    void moveCursorToStart();
    void moveCursorToEnd();
    void moveCursorTo(int index);
    // Puts the cursor on the first row named name, with nothing selected.
    void selectItemByName(const QString& name);
    std::optional<QString> cursorRowPath() const;

    // --- selection ---
    const QSet<int>& selectedIndices() const { return m_selectedIndices; }
    // Headers are dropped; selectionStored follows every call, equal or not.
    void setSelectedIndices(QSet<int> indices);
    qint64 selectedTotalSize() const { return m_selectedTotalSize; }
    int selectedDirectoryCount() const { return m_selectedDirectoryCount; }
    int selectedFileCount() const { return m_selectedFileCount; }
    const std::optional<QList<FileItem>>& columnBrowserSelection() const { return m_columnBrowserSelection; }
    void setColumnBrowserSelection(std::optional<QList<FileItem>> selection);
    void selectAll();
    void invertSelection();
    void deselectAll();
    void toggleSelection(int index);
    void selectRange(int from, int to);
    int selectByPattern(const QString& pattern, bool includeFolders);
    int deselectByPattern(const QString& pattern, bool includeFolders);
    // After a listing: the rows of the paths selected before it, and the
    // cursor on the row it stood on, where they are still listed.
    void restoreSelection(const QSet<QString>& paths, const std::optional<QString>& cursorPath);
    // Drops selected indices past the rows.
    void dropSelectionPastRows();

    // --- visual mode ---
    bool isVisualMode() const { return m_isVisualMode; }
    int visualModeAnchor() const { return m_visualModeAnchor; }
    void toggleVisualMode();
    void enterVisualMode();
    void exitVisualMode();
    void updateVisualSelection(int row);

    // --- views of the rows ---
    std::optional<FileItem> cursorItem() const;
    std::optional<FileItem> currentItem() const;
    QList<FileItem> selectedItems() const;
    QList<FileItem> listedItems() const;
    // The listed row with this path; none for a group header or a path not listed.
    std::optional<FileItem> listedItem(const QString& path) const;
    QList<FileItem> itemsForOperation() const;

    // --- Git ---
    const std::optional<GitStatusSnapshot>& gitSnapshot() const { return m_gitSnapshot; }
    // Also forgets a cached Git order while sorting by Git state.
    void setGitSnapshot(std::optional<GitStatusSnapshot> snapshot);
    std::optional<QString> gitBranch() const;
    std::optional<GitStatus> gitStatus(const FileItem& item) const;

Q_SIGNALS:
    void itemsChanged();
    void totalSizeChanged();
    void filteredItemsChanged();
    void groupHeaderCountChanged();
    void groupByChanged();
    void sortKeyChanged();
    void sortOrderChanged();
    void folderPlacementChanged();
    void viewModeChanged();
    void filterTextChanged();
    void cursorIndexChanged();
    void selectedIndicesChanged();
    void selectedTotalSizeChanged();
    void selectedDirectoryCountChanged();
    void selectedFileCountChanged();
    void columnBrowserSelectionChanged();
    void isVisualModeChanged();
    void visualModeAnchorChanged();
    void gitSnapshotChanged();
    // After every assignment of the selection and its totals.
    void selectionStored();

private:
    struct SortCache
    {
        QString key;
        // Indices into items.
        QList<int> order;
    };

    void setFilteredItems(QList<FileItem> rows);
    void setGroupHeaderCount(int count);
    void setIsVisualMode(bool on);
    void setVisualModeAnchor(int anchor);
    void setSelectionTotals(qint64 size, int directories, int files);
    void placeCursorAfterRebuild(const std::optional<QString>& cursorPath);
    bool isRow(int index) const { return index >= 0 && index < m_filteredItems.size(); }

    QString sortSettingsText() const;
    QString currentSortCacheKey() const;
    SortJob makeSortJob(const QList<FileItem>& items);
    QList<int> sortedPrefixOf(const QList<FileItem>& items) const;
    QList<int> sortedOrder();
    QCoro::Task<> sortInBackground(QString key, std::shared_ptr<SortJob> job, quint64 token);

    Clock& m_clock;
    SurroundingsSource m_surroundings;

    QList<FileItem> m_items;
    qint64 m_itemsVersion = 0;
    qint64 m_totalSize = 0;
    std::optional<QString> m_listedFolder;
    std::optional<SortCache> m_sortCache;
    qint64 m_sortPassCount = 0;
    // Bumped to cancel the background sort under way.
    quint64 m_backgroundSortToken = 0;
    QList<FileItem> m_filteredItems;
    qint64 m_filteredItemsVersion = 0;
    int m_groupHeaderCount = 0;
    GroupBy m_groupBy = GroupBy::none;
    SortKey m_sortKey = SortKey::name;
    SortOrder m_sortOrder = SortOrder::ascending;
    FolderPlacement m_folderPlacement = FolderPlacement::top;
    ViewMode m_viewMode = ViewMode::list;
    QString m_filterText;
    int m_cursorIndex = 0;
    QSet<int> m_selectedIndices;
    qint64 m_selectedTotalSize = 0;
    int m_selectedDirectoryCount = 0;
    int m_selectedFileCount = 0;
    std::optional<QList<FileItem>> m_columnBrowserSelection;
    bool m_isVisualMode = false;
    int m_visualModeAnchor = 0;
    std::optional<GitStatusSnapshot> m_gitSnapshot;
};
