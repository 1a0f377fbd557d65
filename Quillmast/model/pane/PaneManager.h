#pragma once

#include "Quillmast/model/async/Pause.h"
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/git/GitStatusSnapshot.h"
#include "Quillmast/model/pane/PaneNavigation.h"
#include "Quillmast/model/pane/PaneReconnector.h"
#include "Quillmast/model/pane/PaneRecords.h"
#include "Quillmast/model/pane/PaneServices.h"
#include "Quillmast/model/pane/Tab.h"
#include "Quillmast/model/pane/ViewMode.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/TessalError.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct ArchiveFrame;
class Clock;
class PaneListingOptions;
class PaneLiveRefresh;
class PaneLoadState;
class PaneLocation;
class PaneRowState;
class PaneViewSettings;
class PaneVirtualListing;
class RestoredConnections;
class NotificationCenter;
class PaneDefaults;
class PaneGroup;
class PaneNavigator;
class PaneRefresher;
class PaneTabs;
class ProviderSwitcher;
class RefreshTask;
class TessalProvider;

using ProviderRef = std::shared_ptr<TessalProvider>;
using ProviderMap = QHash<QUuid, ProviderRef>;
using RefreshTaskRef = std::shared_ptr<RefreshTask>;
using OptionalError = std::optional<TessalError>;
using OptionalItems = std::optional<QList<FileItem>>;
using OptionalCredential = std::optional<StoredCredential>;
using OptionalGitSnapshot = std::optional<GitStatusSnapshot>;
using OptionalText = std::optional<QString>;

// The model of one file pane: its provider and folder, the raw listing and
// the rows shown, cursor, selection, sort, filter and grouping, and its tabs.
// Every property has its own change signal, emitted only when the value
// changes; a property's follow-up runs after every write, equal or not.
// The state itself lives in parts (PaneLocation, PaneRowState,
// PaneLoadState, PaneListingOptions) that the pane publishes; the parts that
// act on them take only the parts they need. Lives and is used on the GUI thread.
class PaneManager : public QObject, public PaneNavigation
{
    Q_OBJECT
    Q_PROPERTY(QString currentPath READ currentPath WRITE setCurrentPath NOTIFY currentPathChanged)
    Q_PROPERTY(QStringList historyStack READ historyStack NOTIFY historyStackChanged)
    Q_PROPERTY(int historyIndex READ historyIndex NOTIFY historyIndexChanged)
    Q_PROPERTY(ProviderRef provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(ProviderMap providers READ providers NOTIFY providersChanged)
    Q_PROPERTY(QList<FileItem> items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(QList<FileItem> filteredItems READ filteredItems NOTIFY filteredItemsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(double loadingProgress READ loadingProgress NOTIFY loadingProgressChanged)
    Q_PROPERTY(OptionalError error READ error NOTIFY errorChanged)
    Q_PROPERTY(qint64 totalSize READ totalSize NOTIFY totalSizeChanged)
    Q_PROPERTY(RefreshTaskRef refreshTask READ refreshTask NOTIFY refreshTaskChanged)
    Q_PROPERTY(
        QSet<int> selectedIndices READ selectedIndices WRITE setSelectedIndices NOTIFY selectedIndicesChanged)
    Q_PROPERTY(bool isVisualMode READ isVisualMode NOTIFY isVisualModeChanged)
    Q_PROPERTY(int visualModeAnchor READ visualModeAnchor NOTIFY visualModeAnchorChanged)
    Q_PROPERTY(int cursorIndex READ cursorIndex WRITE setCursorIndex NOTIFY cursorIndexChanged)
    Q_PROPERTY(OptionalItems columnBrowserSelection READ columnBrowserSelection WRITE
                   setColumnBrowserSelection NOTIFY columnBrowserSelectionChanged)
    Q_PROPERTY(qint64 selectedTotalSize READ selectedTotalSize NOTIFY selectedTotalSizeChanged)
    Q_PROPERTY(int selectedDirectoryCount READ selectedDirectoryCount NOTIFY selectedDirectoryCountChanged)
    Q_PROPERTY(int selectedFileCount READ selectedFileCount NOTIFY selectedFileCountChanged)
    Q_PROPERTY(GroupBy groupBy READ groupBy WRITE setGroupBy NOTIFY groupByChanged)
    Q_PROPERTY(int groupHeaderCount READ groupHeaderCount NOTIFY groupHeaderCountChanged)
    Q_PROPERTY(SortKey sortKey READ sortKey WRITE setSortKey NOTIFY sortKeyChanged)
    Q_PROPERTY(SortOrder sortOrder READ sortOrder WRITE setSortOrder NOTIFY sortOrderChanged)
    Q_PROPERTY(ViewMode viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
    Q_PROPERTY(
        bool showHiddenFiles READ showHiddenFiles WRITE setShowHiddenFiles NOTIFY showHiddenFilesChanged)
    Q_PROPERTY(FolderPlacement folderPlacement READ folderPlacement WRITE setFolderPlacement NOTIFY
                   folderPlacementChanged)
    Q_PROPERTY(FlatViewMode flatViewMode READ flatViewMode WRITE setFlatViewMode NOTIFY flatViewModeChanged)
    Q_PROPERTY(
        int flatViewMaxDepth READ flatViewMaxDepth WRITE setFlatViewMaxDepth NOTIFY flatViewMaxDepthChanged)
    Q_PROPERTY(QList<Tab> tabs READ tabs NOTIFY tabsChanged)
    Q_PROPERTY(int activeTabIndex READ activeTabIndex NOTIFY activeTabIndexChanged)
    Q_PROPERTY(qint64 listingGeneration READ listingGeneration NOTIFY listingGenerationChanged)
    Q_PROPERTY(OptionalGitSnapshot gitSnapshot READ gitSnapshot NOTIFY gitSnapshotChanged)
    Q_PROPERTY(OptionalText virtualPath READ virtualPath NOTIFY virtualPathChanged)
    Q_PROPERTY(QString quickSearchBuffer READ quickSearchBuffer NOTIFY quickSearchBufferChanged)

public:
    // Starts where the side's start-up mode says (on the local disk only),
    // with the side's remembered sort, grouping and view mode. Lists nothing
    // and connects nothing yet. The provider must not be null.
    PaneManager(ProviderRef provider, const QString& initialPath, PaneSide side,
                const PaneServices& services = PaneServices::shared(), QObject* parent = nullptr);
    ~PaneManager() override;

    PaneSide side() const { return m_side; }

    // --- observed state ---
    const QString& currentPath() const;
    void setCurrentPath(const QString& path);
    const QStringList& historyStack() const;
    int historyIndex() const;
    const ProviderRef& provider() const;
    // Announced on every assignment: providers are not compared.
    void setProvider(ProviderRef provider);
    const ProviderMap& providers() const;
    // The raw listing, in the order the provider delivered it.
    const QList<FileItem>& items() const;
    void setItems(QList<FileItem> items);
    // The rows shown: items sorted, filtered and grouped, with the ".." row.
    const QList<FileItem>& filteredItems() const;
    bool isLoading() const;
    double loadingProgress() const;
    const OptionalError& error() const;
    qint64 totalSize() const;
    const RefreshTaskRef& refreshTask() const;
    const QSet<int>& selectedIndices() const;
    void setSelectedIndices(QSet<int> indices);
    bool isVisualMode() const;
    int visualModeAnchor() const;
    int cursorIndex() const;
    void setCursorIndex(int index);
    const OptionalItems& columnBrowserSelection() const;
    void setColumnBrowserSelection(OptionalItems selection);
    qint64 selectedTotalSize() const;
    int selectedDirectoryCount() const;
    int selectedFileCount() const;
    GroupBy groupBy() const;
    void setGroupBy(GroupBy groupBy);
    int groupHeaderCount() const;
    SortKey sortKey() const;
    void setSortKey(SortKey key);
    SortOrder sortOrder() const;
    void setSortOrder(SortOrder order);
    ViewMode viewMode() const;
    void setViewMode(ViewMode mode);
    const QString& filterText() const;
    void setFilterText(const QString& text);
    bool showHiddenFiles() const;
    void setShowHiddenFiles(bool show);
    FolderPlacement folderPlacement() const;
    void setFolderPlacement(FolderPlacement placement);
    FlatViewMode flatViewMode() const;
    void setFlatViewMode(FlatViewMode mode);
    int flatViewMaxDepth() const;
    void setFlatViewMaxDepth(int depth);
    const QList<Tab>& tabs() const;
    int activeTabIndex() const;
    qint64 listingGeneration() const;
    // The Git state of the repository around the shown local folder.
    const OptionalGitSnapshot& gitSnapshot() const;
    // The label of the virtual listing shown; none for a folder.
    const OptionalText& virtualPath() const;
    // What type-ahead has gathered since the last pause.
    const QString& quickSearchBuffer() const;

    // --- the parts, for code that needs no more of the pane than them ---
    // The provider, folder, history, tabs and saved connections.
    const PaneLocation& location() const { return *m_location; }
    // The listing, the rows, the cursor, the selection and the filter (set
    // through filterBy). Sort and grouping change through the pane, which
    // runs their follow-ups.
    PaneRowState& rows() const { return *m_rows; }
    // Whether a listing runs, its error and the virtual listing shown.
    const PaneLoadState& load() const { return *m_load; }
    // Hidden files, the flat view and what type-ahead has gathered.
    const PaneListingOptions& options() const { return *m_options; }

    // --- the error state: a listing failed, no rows, the error kept ---
    // What the pane tells the user about its error: why the folder cannot be
    // opened, else the error's own description; empty without an error.
    QString errorMessage() const;
    // Whether "Go Back" leads anywhere from the error state.
    bool hasHistory() const { return historyIndex() >= 1; }

    // --- plain counters ---
    // One more on every assignment of items, equal or not.
    qint64 itemsVersion() const;
    // One more on every assignment of the rows, equal or not.
    qint64 filteredItemsVersion() const;
    // Sort jobs made so far.
    qint64 sortPassCount() const;

    // --- listing ---
    // Cancels the previous refresh and lists the folder anew; the handle may
    // be awaited or ignored.
    RefreshTaskRef startRefresh();
    // Lists the current folder to its end. Never throws: a failure ends in
    // error() and empty rows.
    QCoro::Task<> refresh();

    // --- sorting, filtering, grouping ---
    // Rebuilds the rows from items and the settings, keeping cursor and
    // selection on the same paths.
    void applySortAndFilter();
    // Re-sorts after a sort setting changed: large listings in the
    // background, showing the previous rows until the sort is done.
    void applySortChange();
    // The column header's click: a new key starts ascending, the same key
    // flips the order.
    void toggleSort(SortKey key);
    // Sets key and order as one change; nothing when both are current.
    void setSort(SortKey key, SortOrder order);
    // Writes the sort pair under the side's keys.
    void persistSort();

    // --- cursor ---
    void moveCursor(int delta, bool extending);
    void moveCursorPageUp(int pageSize);
    void moveCursorPageDown(int pageSize);
    void moveCursorToStart();
    void moveCursorToEnd();
    void moveCursorTo(int index);

    // --- selection ---
    void selectAll();
    void invertSelection();
    void deselectAll();
    void toggleSelection(int index);
    // Adds the selectable rows between the two, inclusive.
    void selectRange(int from, int to);
    // Adds the rows matching the pattern text; answers how many match,
    // already selected ones included.
    int selectByPattern(const QString& pattern, bool includeFolders);
    // Removes the matching rows; answers how many were selected before.
    int deselectByPattern(const QString& pattern, bool includeFolders);

    // --- visual mode ---
    void toggleVisualMode();
    void enterVisualMode();
    void exitVisualMode();
    // In visual mode, the range from the anchor to row replaces the selection.
    void updateVisualSelection(int row);

    // --- views of the rows ---
    // The column browser's first choice, else the cursor row when selectable.
    std::optional<FileItem> cursorItem() const;
    // The cursor row unless it is a header; the ".." row included.
    std::optional<FileItem> currentItem() const;
    // The column browser's choice when present, else the selected rows.
    QList<FileItem> selectedItems() const;
    // The rows without group headers.
    QList<FileItem> listedItems() const;
    std::optional<FileItem> listedItem(const QString& path) const;
    // What a command on "the items" acts on: the selection, else the cursor row.
    QList<FileItem> itemsForOperation() const;

    // --- type-ahead, filter matches, status line ---
    // Moves the cursor to the first row whose name begins with what was
    // typed without a pause of a second.
    void quickSearch(QChar character);
    void clearQuickSearch();
    // The previous or next row whose name holds the filter text, wrapping.
    void previousFilterMatch();
    void nextFilterMatch();
    // "12 items, 1.2 MB" or "3 of 12 selected, 4 KB".
    QString statusLine() const;

    // --- view settings ---
    // The View menu's commands: this pane's settings become the defaults
    // of both sides; the defaults return to this pane and its folder.
    void saveViewSettingsAsDefaults();
    void restoreDefaultViewSettings();

    // --- Git ---
    std::optional<QString> gitBranch() const;
    // The entry's own state, or for a folder the strongest state below it.
    std::optional<GitStatus> gitStatus(const FileItem& item) const;

    // --- virtual listings ---
    bool isVirtualView() const { return virtualPath().has_value(); }
    void loadVirtualResults(const QString& label, QList<FileItem> items);
    // The same, acted on through the provider the items belong to: the
    // active tab takes it at folder, with its saved connection, unless the
    // pane shows it already, so no command reaches a file of another file
    // system that merely has an item's path.
    void loadVirtualResults(const QString& label, QList<FileItem> items, ProviderRef provider,
                            const QString& folder, OptionalCredential credential);
    // Lists the local items that carry the tag, whatever the provider.
    void searchByTag(const QString& name);
    // Back to the current folder, listed again.
    void clearVirtualPath();
    const OptionalText& activeTagSearchName() const;

    // --- live refresh ---
    // The folder watched for changes, as currentPath spelled it.
    const OptionalText& watchedPath() const;
    // Whether per-folder settings are being applied (and not written back).
    bool isRestoringPerFolder() const;

    // --- navigation and history ---
    // Each completes after the refresh or provider switch it started; none fails.
    QCoro::Task<> navigate(QString path) override;
    QCoro::Task<> goBack() override;
    QCoro::Task<> goForward() override;
    // The parent folder; at an archive's root, back where it was opened.
    QCoro::Task<> goUp() override;
    QCoro::Task<> goHome();
    QCoro::Task<> goToRoot();
    QCoro::Task<> goToVolumes();
    // A typed location: a "scheme://" address of a registered provider, a
    // local folder when leaving a plug-in or archive, else a path here.
    QCoro::Task<> goTo(QString typed) override;
    // Opens the row as a folder; ".." goes up.
    QCoro::Task<> enter(int index);
    // Back and forward reach only entries of the provider shown.
    bool canGoBack() const;
    bool canGoForward() const;
    QStringList breadcrumbs() const;

    // --- tabs ---
    std::optional<Tab> activeTab() const;
    void addTab(const std::optional<QString>& path = std::nullopt);
    void closeTab(int index);
    void closeCurrentTab() { closeTab(activeTabIndex()); }
    void moveTab(int from, int to);
    void switchTab(int index);
    void nextTab();
    void previousTab();
    QString tabTitle(const QString& path) const;
    bool hasCachedListing(const QUuid& tab) const;

    // --- providers ---
    // The saved connection of what the pane shows; none for the local disk.
    const OptionalCredential& activeCredential() const;
    const QHash<QUuid, OptionalCredential>& credentials() const;
    // The restored server tabs still waiting to connect, with their records.
    const QHash<QUuid, StoredCredential>& pendingConnections() const;
    // Puts an already connected provider into the active tab at initialPath.
    QCoro::Task<> switchProvider(ProviderRef provider, QString initialPath, OptionalCredential credential,
                                 bool disconnectOld);
    // Enters a connected archive provider that works on a copy in tempDir
    // (see ArchiveFrame::makeTempDir); innerName is the archive's row here.
    QCoro::Task<> enterNestedArchive(ProviderRef archive, QString innerName, QString tempDir);
    // Shows provider at path in the active tab as a fresh start: new history,
    // no filter, selection or rows. Lists nothing.
    void showProvider(ProviderRef provider, const QString& path, OptionalCredential credential);
    // The tab stops waiting for its saved connection; true when it waited.
    bool forgetPendingConnection(const QUuid& tab);
    const QList<ArchiveFrame>& archiveStack() const;
    bool isInArchive() const;
    // The pane shows the local disk itself, not a share, a sync folder or an archive.
    bool isLocalProvider() const;
    bool isInNestedArchive() const;
    // Whether a tab of this pane, other than except, holds provider.
    bool holdsForAnyTab(const TessalProvider* provider, const std::optional<QUuid>& except = {}) const;

    // --- reconnection ---
    static inline const QString autoReconnectKey = PaneReconnector::autoReconnectKey;
    // Connects the shown connection again, then lists; failures are thrown.
    // The password serves only a restored tab that never connected.
    QCoro::Task<> reconnect(std::optional<QString> password = std::nullopt);

    // --- saved tabs and restored connections ---
    // Writes the tabs under the side's keys; connection records without passwords.
    void persistTabs();
    // A new, unconnected provider for the saved connection; never null.
    static ProviderRef makeProvider(const StoredCredential& credential);
    // The saved connection the active tab still waits to connect.
    OptionalCredential pendingRestoredConnection() const;
    // Whether to offer a password prompt before connecting it; reads the
    // keychain on a worker and never writes it.
    QCoro::Task<bool> pendingConnectionCanAskForPassword();

Q_SIGNALS:
    void currentPathChanged();
    void historyStackChanged();
    void historyIndexChanged();
    void providerChanged();
    void providersChanged();
    void itemsChanged();
    void filteredItemsChanged();
    void isLoadingChanged();
    void loadingProgressChanged();
    void errorChanged();
    void totalSizeChanged();
    void refreshTaskChanged();
    void selectedIndicesChanged();
    void isVisualModeChanged();
    void visualModeAnchorChanged();
    void cursorIndexChanged();
    void columnBrowserSelectionChanged();
    void selectedTotalSizeChanged();
    void selectedDirectoryCountChanged();
    void selectedFileCountChanged();
    void groupByChanged();
    void groupHeaderCountChanged();
    void sortKeyChanged();
    void sortOrderChanged();
    void viewModeChanged();
    void filterTextChanged();
    void showHiddenFilesChanged();
    void folderPlacementChanged();
    void flatViewModeChanged();
    void flatViewMaxDepthChanged();
    void tabsChanged();
    void activeTabIndexChanged();
    void listingGenerationChanged();
    void activeCredentialChanged();
    void gitSnapshotChanged();
    void virtualPathChanged();
    void quickSearchBufferChanged();
    void credentialsChanged();
    void pendingConnectionsChanged();
    void restoreConnectsChanged();
    void tagSearchQueryChanged();
    void activeTagSearchNameChanged();
    void dirWatchSourceChanged();
    void dirWatchPathChanged();
    void watchDebounceTaskChanged();
    void isRestoringPerFolderChanged();
    void tabListingsChanged();
    void quickSearchTaskChanged();
    void archiveStackChanged();

private:
    void forwardChangeSignals();
    void restorePerSideSettings();
    void postStateDidChange();
    QCoro::Task<> clearQuickSearchAfterPause(quint64 token);

    const PaneSide m_side;
    // Declared before every member that uses the services.
    struct FallbackServices;
    std::unique_ptr<FallbackServices> m_fallbacks;
    NotificationCenter* m_notifications;
    Clock* m_clock;
    std::unique_ptr<PaneDefaults> m_paneDefaults;
    PaneGroup* m_group;
    Pause m_pause;

    // The parts that own the pane's state.
    std::unique_ptr<PaneLocation> m_location;
    std::unique_ptr<PaneRowState> m_rows;
    std::unique_ptr<PaneLoadState> m_load;
    std::unique_ptr<PaneListingOptions> m_options;
    // The parts that act on them.
    std::unique_ptr<PaneLiveRefresh> m_liveRefresh;
    std::unique_ptr<PaneVirtualListing> m_virtualListing;
    std::unique_ptr<RestoredConnections> m_restored;
    std::unique_ptr<PaneRefresher> m_refresher;
    std::unique_ptr<PaneReconnector> m_reconnector;
    std::unique_ptr<PaneViewSettings> m_viewSettings;
    std::unique_ptr<ProviderSwitcher> m_switcher;
    std::unique_ptr<PaneNavigator> m_navigator;
    std::unique_ptr<PaneTabs> m_tabOperations;
};
