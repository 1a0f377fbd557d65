#pragma once

#include "Quillmast/model/async/Pause.h"
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/git/GitStatusSnapshot.h"
#include "Quillmast/model/pane/ArchiveFrame.h"
#include "Quillmast/model/pane/PaneLoadState.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneReconnector.h"
#include "Quillmast/model/pane/PaneRecords.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/pane/SavedConnectionProviders.h"
#include "Quillmast/model/pane/Tab.h"
#include "Quillmast/model/pane/ViewMode.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/AppPaths.h"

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

class Clock;
class GitStatusService;
class PaneLiveRefresh;
class PaneViewSettings;
class PaneVirtualListing;
class PerFolderSettingsStore;
class KeychainConnectionStore;
class RestoredConnections;
class NotificationCenter;
class PaneDefaults;
class PaneGroup;
class PaneNavigator;
class PaneRefresher;
class PaneTabs;
class ProviderRegistry;
class ProviderSwitcher;
class RefreshTask;
class TessalProvider;
class UserDefaults;

using ProviderRef = std::shared_ptr<TessalProvider>;
using ProviderMap = QHash<QUuid, ProviderRef>;
using RefreshTaskRef = std::shared_ptr<RefreshTask>;
using OptionalError = std::optional<TessalError>;
using OptionalItems = std::optional<QList<FileItem>>;
using OptionalCredential = std::optional<StoredCredential>;
using OptionalGitSnapshot = std::optional<GitStatusSnapshot>;
using OptionalText = std::optional<QString>;

// What a pane model takes from the application; tests pass their own.
// Only the defaults are required: the pane makes its own notification
// center, provider registry, pane group and per-folder store for any left
// out, takes the system clock and the shared Git service, and reads no
// saved password without a connection store.
struct PaneServices
{
    UserDefaults* defaults = nullptr;
    NotificationCenter* notifications = nullptr;
    Clock* clock = nullptr;
    // Where typed "scheme://" addresses find their providers.
    ProviderRegistry* registry = nullptr;
    // The panes that share providers with this one.
    PaneGroup* group = nullptr;
    // Where restored server tabs read their saved connection and password.
    KeychainConnectionStore* connections = nullptr;
    // The pauses between automatic reconnections; a timer when empty.
    PaneReconnector::Pause reconnectPause;
    // Which providers reconnect by themselves; exactly SFTP and FTP when empty.
    PaneReconnector::Eligibility reconnectsAutomatically;
    // Builds the provider of a saved connection; makeProvider when empty.
    std::function<std::shared_ptr<TessalProvider>(const StoredCredential&)> providerFactory;
    // How long the previous folder's rows may stay while a new folder lists:
    // 150 ms keeps a fast listing from flashing an empty pane.
    std::chrono::milliseconds staleRowsDelay{150};
    // Where the pane reads the Git state of its folders.
    GitStatusService* git = nullptr;
    // The remembered view settings of folders.
    PerFolderSettingsStore* perFolderSettings = nullptr;
    // The waits of type-ahead and live refresh; a timer when empty.
    Pause pause;
    // Where tag searches look; the home folder and the mount roots when empty.
    std::function<QStringList()> tagSearchRoots;

    // The shared defaults, notification center, clock, registry and panes.
    static PaneServices shared();
};

// The model of one file pane: its provider and folder, the raw listing and
// the rows shown, cursor, selection, sort, filter and grouping, and its tabs.
// Every property has its own change signal, emitted only when the value
// changes; a property's follow-up runs after every write, equal or not.
// The state itself lives in parts (PaneLocation, PaneRowState,
// PaneLoadState) that the pane publishes. Lives and is used on the GUI thread.
class PaneManager : public QObject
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
    const QString& currentPath() const { return m_location->currentPath(); }
    void setCurrentPath(const QString& path);
    const QStringList& historyStack() const { return m_location->historyStack(); }
    int historyIndex() const { return m_location->historyIndex(); }
    const ProviderRef& provider() const { return m_location->provider(); }
    // Announced on every assignment: providers are not compared.
    void setProvider(ProviderRef provider) { m_location->setProvider(std::move(provider)); }
    const ProviderMap& providers() const { return m_location->providers(); }
    // The raw listing, in the order the provider delivered it.
    const QList<FileItem>& items() const { return m_rows->items(); }
    void setItems(QList<FileItem> items) { m_rows->setItems(std::move(items)); }
    // The rows shown: items sorted, filtered and grouped, with the ".." row.
    const QList<FileItem>& filteredItems() const { return m_rows->filteredItems(); }
    bool isLoading() const { return m_load->isLoading(); }
    double loadingProgress() const { return m_load->loadingProgress(); }
    const OptionalError& error() const { return m_load->error(); }
    qint64 totalSize() const { return m_rows->totalSize(); }
    const RefreshTaskRef& refreshTask() const { return m_load->refreshTask(); }
    const QSet<int>& selectedIndices() const { return m_rows->selectedIndices(); }
    void setSelectedIndices(QSet<int> indices) { m_rows->setSelectedIndices(std::move(indices)); }
    bool isVisualMode() const { return m_rows->isVisualMode(); }
    int visualModeAnchor() const { return m_rows->visualModeAnchor(); }
    int cursorIndex() const { return m_rows->cursorIndex(); }
    void setCursorIndex(int index) { m_rows->setCursorIndex(index); }
    const OptionalItems& columnBrowserSelection() const { return m_rows->columnBrowserSelection(); }
    void setColumnBrowserSelection(OptionalItems selection)
    {
        m_rows->setColumnBrowserSelection(std::move(selection));
    }
    qint64 selectedTotalSize() const { return m_rows->selectedTotalSize(); }
    int selectedDirectoryCount() const { return m_rows->selectedDirectoryCount(); }
    int selectedFileCount() const { return m_rows->selectedFileCount(); }
    GroupBy groupBy() const { return m_rows->groupBy(); }
    void setGroupBy(GroupBy groupBy);
    int groupHeaderCount() const { return m_rows->groupHeaderCount(); }
    SortKey sortKey() const { return m_rows->sortKey(); }
    void setSortKey(SortKey key);
    SortOrder sortOrder() const { return m_rows->sortOrder(); }
    void setSortOrder(SortOrder order);
    ViewMode viewMode() const { return m_rows->viewMode(); }
    void setViewMode(ViewMode mode);
    const QString& filterText() const { return m_rows->filterText(); }
    void setFilterText(const QString& text);
    bool showHiddenFiles() const { return m_showHiddenFiles; }
    void setShowHiddenFiles(bool show);
    FolderPlacement folderPlacement() const { return m_rows->folderPlacement(); }
    void setFolderPlacement(FolderPlacement placement);
    FlatViewMode flatViewMode() const { return m_flatViewMode; }
    void setFlatViewMode(FlatViewMode mode);
    int flatViewMaxDepth() const { return m_flatViewMaxDepth; }
    void setFlatViewMaxDepth(int depth);
    const QList<Tab>& tabs() const { return m_location->tabs(); }
    int activeTabIndex() const { return m_location->activeTabIndex(); }
    qint64 listingGeneration() const { return m_load->listingGeneration(); }
    // The Git state of the repository around the shown local folder.
    const OptionalGitSnapshot& gitSnapshot() const { return m_rows->gitSnapshot(); }
    // The label of the virtual listing shown; none for a folder.
    const OptionalText& virtualPath() const { return m_load->virtualPath(); }
    // What type-ahead has gathered since the last pause.
    const QString& quickSearchBuffer() const { return m_quickSearchBuffer; }

    // --- the error state: a listing failed, no rows, the error kept ---
    // What the pane tells the user about its error: why the folder cannot be
    // opened, else the error's own description; empty without an error.
    QString errorMessage() const;
    // Whether "Go Back" leads anywhere from the error state.
    bool hasHistory() const { return historyIndex() >= 1; }

    // --- plain counters ---
    // One more on every assignment of items, equal or not.
    qint64 itemsVersion() const { return m_rows->itemsVersion(); }
    // One more on every assignment of the rows, equal or not.
    qint64 filteredItemsVersion() const { return m_rows->filteredItemsVersion(); }
    // Sort jobs made so far.
    qint64 sortPassCount() const { return m_rows->sortPassCount(); }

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
    void applySortAndFilter() { m_rows->applySortAndFilter(); }
    // Re-sorts after a sort setting changed: large listings in the
    // background, showing the previous rows until the sort is done.
    void applySortChange() { m_rows->applySortChange(); }
    // The column header's click: a new key starts ascending, the same key
    // flips the order.
    void toggleSort(SortKey key);
    // Sets key and order as one change; nothing when both are current.
    void setSort(SortKey key, SortOrder order);
    // Writes the sort pair under the side's keys.
    void persistSort();

    // --- cursor ---
    void moveCursor(int delta, bool extending) { m_rows->moveCursor(delta, extending); }
    void moveCursorPageUp(int pageSize) { m_rows->moveCursorPageUp(pageSize); }
    void moveCursorPageDown(int pageSize) { m_rows->moveCursorPageDown(pageSize); }
    void moveCursorToStart() { m_rows->moveCursorToStart(); }
    void moveCursorToEnd() { m_rows->moveCursorToEnd(); }
    void moveCursorTo(int index) { m_rows->moveCursorTo(index); }

    // --- selection ---
    void selectAll() { m_rows->selectAll(); }
    void invertSelection() { m_rows->invertSelection(); }
    void deselectAll() { m_rows->deselectAll(); }
    void toggleSelection(int index) { m_rows->toggleSelection(index); }
    // Adds the selectable rows between the two, inclusive.
    void selectRange(int from, int to) { m_rows->selectRange(from, to); }
    // Adds the rows matching the pattern text; answers how many match,
    // already selected ones included.
    int selectByPattern(const QString& pattern, bool includeFolders)
    {
        return m_rows->selectByPattern(pattern, includeFolders);
    }
    // Removes the matching rows; answers how many were selected before.
    int deselectByPattern(const QString& pattern, bool includeFolders)
    {
        return m_rows->deselectByPattern(pattern, includeFolders);
    }

    // --- visual mode ---
    void toggleVisualMode() { m_rows->toggleVisualMode(); }
    void enterVisualMode() { m_rows->enterVisualMode(); }
    void exitVisualMode() { m_rows->exitVisualMode(); }
    // In visual mode, the range from the anchor to row replaces the selection.
    void updateVisualSelection(int row) { m_rows->updateVisualSelection(row); }

    // --- views of the rows ---
    // The column browser's first choice, else the cursor row when selectable.
    std::optional<FileItem> cursorItem() const { return m_rows->cursorItem(); }
    // The cursor row unless it is a header; the ".." row included.
    std::optional<FileItem> currentItem() const { return m_rows->currentItem(); }
    // The column browser's choice when present, else the selected rows.
    QList<FileItem> selectedItems() const { return m_rows->selectedItems(); }
    // The rows without group headers.
    QList<FileItem> listedItems() const { return m_rows->listedItems(); }
    std::optional<FileItem> listedItem(const QString& path) const { return m_rows->listedItem(path); }
    // What a command on "the items" acts on: the selection, else the cursor row.
    QList<FileItem> itemsForOperation() const { return m_rows->itemsForOperation(); }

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
    std::optional<QString> gitBranch() const { return m_rows->gitBranch(); }
    // The entry's own state, or for a folder the strongest state below it.
    std::optional<GitStatus> gitStatus(const FileItem& item) const { return m_rows->gitStatus(item); }

    // --- virtual listings ---
    bool isVirtualView() const { return virtualPath().has_value(); }
    void loadVirtualResults(const QString& label, QList<FileItem> items);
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
    QCoro::Task<> navigate(QString path);
    QCoro::Task<> goBack();
    QCoro::Task<> goForward();
    // The parent folder; at an archive's root, back where it was opened.
    QCoro::Task<> goUp();
    QCoro::Task<> goHome();
    QCoro::Task<> goToRoot();
    QCoro::Task<> goToVolumes();
    // A typed location: a "scheme://" address of a registered provider, a
    // local folder when leaving a plug-in or archive, else a path here.
    QCoro::Task<> goTo(QString typed);
    // Opens the row as a folder; ".." goes up.
    QCoro::Task<> enter(int index);
    // Back and forward reach only entries of the provider shown.
    bool canGoBack() const { return m_location->history().backIndex(provider()).has_value(); }
    bool canGoForward() const { return m_location->history().forwardIndex(provider()).has_value(); }
    QStringList breadcrumbs() const;

    // --- tabs ---
    std::optional<Tab> activeTab() const { return m_location->activeTab(); }
    void addTab(const std::optional<QString>& path = std::nullopt);
    void closeTab(int index);
    void closeCurrentTab() { closeTab(activeTabIndex()); }
    void moveTab(int from, int to);
    void switchTab(int index);
    void nextTab();
    void previousTab();
    QString tabTitle(const QString& path) const { return m_location->tabTitle(path); }
    bool hasCachedListing(const QUuid& tab) const;

    // --- providers ---
    // The saved connection of what the pane shows; none for the local disk.
    const OptionalCredential& activeCredential() const { return m_location->activeCredential(); }
    const QHash<QUuid, OptionalCredential>& credentials() const { return m_location->credentials(); }
    // The restored server tabs still waiting to connect, with their records.
    const QHash<QUuid, StoredCredential>& pendingConnections() const
    {
        return m_location->pendingConnections();
    }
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
    bool forgetPendingConnection(const QUuid& tab) { return m_location->forgetPendingConnection(tab); }
    const QList<ArchiveFrame>& archiveStack() const;
    bool isInArchive() const;
    // The pane shows the local disk itself, not a share, a sync folder or an archive.
    bool isLocalProvider() const { return m_location->isLocalProvider(); }
    bool isInNestedArchive() const { return !archiveStack().isEmpty(); }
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
    static ProviderRef makeProvider(const StoredCredential& credential)
    {
        return SavedConnectionProviders::makeProvider(credential);
    }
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
    void onSortSettingStored();
    void postStateDidChange();
    // One listing, then automatic reconnection when it lost its connection.
    QCoro::Task<> runWithReconnection(RefreshTaskRef task);
    void setQuickSearchBuffer(const QString& buffer);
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

    bool m_isSettingSortPair = false;
    bool m_showHiddenFiles = false;
    FlatViewMode m_flatViewMode = FlatViewMode::off;
    int m_flatViewMaxDepth = 0;
    QString m_quickSearchBuffer;
    // Bumped to cancel the pending clearing of the type-ahead buffer.
    quint64 m_quickSearchToken = 0;
    bool m_hasQuickSearchTask = false;
};
