#include "Quillmast/model/pane/PaneManager.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/feedback/PerfStats.h"
#include "Quillmast/model/git/GitStatusService.h"
#include "Quillmast/model/pane/PaneDefaults.h"
#include "Quillmast/model/pane/PaneGroup.h"
#include "Quillmast/model/pane/PaneListingPipeline.h"
#include "Quillmast/model/pane/PaneLiveRefresh.h"
#include "Quillmast/model/pane/PaneNavigator.h"
#include "Quillmast/model/pane/PaneNotifications.h"
#include "Quillmast/model/pane/PaneRows.h"
#include "Quillmast/model/pane/PaneSelection.h"
#include "Quillmast/model/pane/PaneStartup.h"
#include "Quillmast/model/pane/PaneTabs.h"
#include "Quillmast/model/pane/PaneViewSettings.h"
#include "Quillmast/model/pane/PaneVirtualListing.h"
#include "Quillmast/model/pane/PerFolderSettingsStore.h"
#include "Quillmast/model/pane/ProviderSwitcher.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "Quillmast/model/pane/RestoredConnections.h"
#include "Quillmast/model/pane/SavedConnectionProviders.h"
#include "Quillmast/model/pane/SortJobBuilder.h"
#include "TessalCore/core/Clock.h"
#include "TessalCore/core/NotificationCenter.h"
#include "TessalCore/core/ProviderRegistry.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QDir>
#include <QPointer>

#include <algorithm>
#include <typeinfo>

namespace {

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
    if (a.constData() == b.constData())
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).id() != b.at(i).id() || !(a.at(i) == b.at(i)))
            return false;
    }
    return true;
}

bool sameRows(const OptionalItems& a, const OptionalItems& b)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return sameRows(*a, *b);
}

}  // namespace

PaneServices PaneServices::shared()
{
    PaneServices services;
    services.defaults = &UserDefaults::standard();
    services.notifications = &NotificationCenter::defaultCenter();
    services.clock = &Clock::system();
    services.registry = &ProviderRegistry::shared();
    services.group = &PaneGroup::shared();
    services.connections = &KeychainConnectionStore::shared();
    services.git = &GitStatusService::shared();
    services.perFolderSettings = &PerFolderSettingsStore::shared();
    return services;
}

// Working stand-ins for the optional services a caller left out, made for
// this pane alone, and the services with every gap filled.
struct PaneManager::FallbackServices
{
    explicit FallbackServices(const PaneServices& given)
        : services(given)
    {
        UserDefaults& defaults = *given.defaults;
        if (!services.notifications)
            services.notifications = &ownNotifications.emplace();
        if (!services.clock)
            services.clock = &Clock::system();
        if (!services.registry)
            services.registry = &ownRegistry.emplace(defaults);
        if (!services.group)
            services.group = &ownGroup.emplace();
        // Work on the I/O pool may outlive the pane: only a service that is
        // never destroyed can stand in.
        if (!services.git)
            services.git = &GitStatusService::shared();
        if (!services.perFolderSettings)
            services.perFolderSettings = &ownPerFolderSettings.emplace(defaults);
    }

    PaneServices services;
    std::optional<NotificationCenter> ownNotifications;
    std::optional<ProviderRegistry> ownRegistry;
    std::optional<PaneGroup> ownGroup;
    std::optional<PerFolderSettingsStore> ownPerFolderSettings;
};

PaneManager::PaneManager(ProviderRef provider, const QString& initialPath, PaneSide side,
                         const PaneServices& given, QObject* parent)
    : QObject(parent)
    , m_side(side)
    , m_fallbacks(std::make_unique<FallbackServices>(given))
    , m_notifications(m_fallbacks->services.notifications)
    , m_clock(m_fallbacks->services.clock)
    , m_staleRowsDelay(m_fallbacks->services.staleRowsDelay)
    , m_paneDefaults(std::make_unique<PaneDefaults>(*m_fallbacks->services.defaults))
    , m_registry(m_fallbacks->services.registry)
    , m_group(m_fallbacks->services.group)
    , m_pipeline(std::make_unique<PaneListingPipeline>(*this))
    , m_navigator(std::make_unique<PaneNavigator>(*this))
    , m_tabOperations(std::make_unique<PaneTabs>(*this))
    , m_restored(std::make_unique<RestoredConnections>(*this, m_fallbacks->services.connections))
    , m_reconnector(std::make_unique<PaneReconnector>(
          *this, *m_pipeline, *m_restored, [this](bool loading) { setIsLoading(loading); },
          *m_fallbacks->services.defaults, m_fallbacks->services.reconnectPause,
          m_fallbacks->services.reconnectsAutomatically))
    , m_viewSettings(std::make_unique<PaneViewSettings>(
          *this, *m_fallbacks->services.defaults, *m_paneDefaults, *m_fallbacks->services.perFolderSettings))
    , m_liveRefresh(std::make_unique<PaneLiveRefresh>(
          *this, [this](OptionalGitSnapshot snapshot) { setGitSnapshot(std::move(snapshot)); }, *m_clock,
          *m_fallbacks->services.defaults, *m_fallbacks->services.git, m_fallbacks->services.pause))
    , m_virtualListing(std::make_unique<PaneVirtualListing>(*this, m_fallbacks->services.tagSearchRoots))
    , m_switcher(std::make_unique<ProviderSwitcher>(*this, *m_group, *m_virtualListing))
    , m_pause(pauseOrTimer(m_fallbacks->services.pause))
    , m_providerFactory(m_fallbacks->services.providerFactory ? m_fallbacks->services.providerFactory
                                                              : &SavedConnectionProviders::makeProvider)
    , m_provider(std::move(provider))
{
    m_showHiddenFiles = m_paneDefaults->showHiddenFiles();
    m_folderPlacement = m_paneDefaults->folderPlacement();

    PaneStart start = PaneStartup::resolve(m_provider, isLocalProvider(), initialPath, m_side,
                                           *m_paneDefaults, [this](const StoredCredential& record) {
                                               return m_group->restoredPlaceholder(record, m_providerFactory);
                                           });
    m_tabs = std::move(start.tabs);
    m_activeTabIndex = start.activeTabIndex;
    m_currentPath = std::move(start.currentPath);
    m_providers = std::move(start.providers);
    m_credentials = std::move(start.credentials);
    m_pendingConnections = std::move(start.pendingConnections);
    const QUuid active = m_tabs.at(m_activeTabIndex).id;
    setProvider(m_providers.value(active));
    m_activeCredential = m_credentials.value(active);
    resetHistory(m_currentPath);
    m_viewSettings->restoring([this] { restorePerSideSettings(); });
    m_viewSettings->applyPerFolderSettingsIfEnabled();
    m_group->add(this, *m_restored);
}

PaneManager::~PaneManager()
{
    m_liveRefresh->stopDirectoryWatch();
    m_group->remove(this);
    if (m_refreshTask)
        m_refreshTask->cancel();
}

// All four are read before any is assigned: the sort setters persist the
// pair, which would overwrite a stored order before it was read.
void PaneManager::restorePerSideSettings()
{
    const auto key = m_paneDefaults->sortKey(m_side);
    const auto order = m_paneDefaults->sortOrder(m_side);
    const auto groupBy = m_paneDefaults->groupBy(m_side);
    const auto mode = m_paneDefaults->viewMode(m_side);
    if (key)
        setSortKey(*key);
    if (order)
        setSortOrder(*order);
    if (groupBy)
        setGroupBy(*groupBy);
    if (mode)
        setViewMode(*mode);
}

bool PaneManager::isLocalProvider() const
{
    const TessalProvider* provider = m_provider.get();
    return provider && typeid(*provider) == typeid(LocalProvider);
}

// --- observed state ---

void PaneManager::setCurrentPath(const QString& path)
{
    if (!store(m_currentPath, path))
        return;
    Q_EMIT currentPathChanged();
    m_viewSettings->applyPerFolderSettingsIfEnabled();
}

void PaneManager::setHistory(PaneHistory history)
{
    m_history = std::move(history);
    if (store(m_historyStack, m_history.paths()))
        Q_EMIT historyStackChanged();
    if (store(m_historyIndex, m_history.index()))
        Q_EMIT historyIndexChanged();
}

void PaneManager::pushHistory(const QString& path)
{
    PaneHistory history = m_history;
    history.push(path, m_provider);
    setHistory(std::move(history));
}

void PaneManager::resetHistory(const QString& path)
{
    PaneHistory history;
    history.reset(path, m_provider);
    setHistory(std::move(history));
}

void PaneManager::setActiveTabIndex(int index)
{
    if (store(m_activeTabIndex, index))
        Q_EMIT activeTabIndexChanged();
}

void PaneManager::setActiveCredential(OptionalCredential credential)
{
    if (store(m_activeCredential, std::move(credential)))
        Q_EMIT activeCredentialChanged();
}

bool PaneManager::updateActiveTab()
{
    if (m_activeTabIndex < 0 || m_activeTabIndex >= m_tabs.size())
        return false;
    QList<Tab> tabs = m_tabs;
    tabs[m_activeTabIndex].path = m_currentPath;
    tabs[m_activeTabIndex].title = tabTitle(m_currentPath);
    setTabs(std::move(tabs));
    return true;
}

void PaneManager::setProvider(ProviderRef provider)
{
    m_provider = std::move(provider);
    Q_EMIT providerChanged();
}

void PaneManager::setItems(QList<FileItem> items)
{
    const bool changed = !sameRows(m_items, items);
    m_items = std::move(items);
    ++m_itemsVersion;
    if (changed)
        Q_EMIT itemsChanged();
}

void PaneManager::setFilteredItems(QList<FileItem> rows)
{
    const bool changed = !sameRows(m_filteredItems, rows);
    m_filteredItems = std::move(rows);
    ++m_filteredItemsVersion;
    if (changed)
        Q_EMIT filteredItemsChanged();
}

void PaneManager::setIsLoading(bool loading)
{
    if (store(m_isLoading, loading))
        Q_EMIT isLoadingChanged();
}

void PaneManager::setLoadingProgress(double progress)
{
    if (store(m_loadingProgress, progress))
        Q_EMIT loadingProgressChanged();
}

void PaneManager::setError(OptionalError error)
{
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void PaneManager::setTotalSize(qint64 size)
{
    if (store(m_totalSize, size))
        Q_EMIT totalSizeChanged();
}

void PaneManager::setRefreshTask(RefreshTaskRef task)
{
    if (store(m_refreshTask, std::move(task)))
        Q_EMIT refreshTaskChanged();
}

void PaneManager::setSelectedIndices(QSet<int> indices)
{
    if (m_groupHeaderCount > 0)
        indices = PaneSelection::withoutHeaders(indices, m_filteredItems);
    if (store(m_selectedIndices, std::move(indices)))
        Q_EMIT selectedIndicesChanged();
    onSelectedIndicesStored();
}

void PaneManager::setIsVisualMode(bool on)
{
    if (store(m_isVisualMode, on))
        Q_EMIT isVisualModeChanged();
}

void PaneManager::setVisualModeAnchor(int anchor)
{
    if (store(m_visualModeAnchor, anchor))
        Q_EMIT visualModeAnchorChanged();
}

void PaneManager::setCursorIndex(int index)
{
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
    if (m_groupHeaderCount > 0 && isRow(target) && m_filteredItems.at(target).isGroupHeader()) {
        if (const auto item = PaneSelection::nearestNonHeader(m_filteredItems, target, upwardsFirst))
            target = *item;
    }
    m_cursorIndex = target;
    if (target != previous) {
        Q_EMIT cursorIndexChanged();
        m_notifications->post(PaneNotifications::paneCursorDidChange, this);
    }
}

void PaneManager::setColumnBrowserSelection(OptionalItems selection)
{
    const bool changed = !sameRows(m_columnBrowserSelection, selection);
    m_columnBrowserSelection = std::move(selection);
    if (changed)
        Q_EMIT columnBrowserSelectionChanged();
}

void PaneManager::setSelectionTotals(qint64 size, int directories, int files)
{
    if (store(m_selectedTotalSize, size))
        Q_EMIT selectedTotalSizeChanged();
    if (store(m_selectedDirectoryCount, directories))
        Q_EMIT selectedDirectoryCountChanged();
    if (store(m_selectedFileCount, files))
        Q_EMIT selectedFileCountChanged();
}

void PaneManager::setGroupBy(GroupBy groupBy)
{
    if (!store(m_groupBy, groupBy))
        return;
    Q_EMIT groupByChanged();
    m_paneDefaults->setGroupBy(m_side, m_groupBy);
    applySortAndFilter();
}

void PaneManager::setGroupHeaderCount(int count)
{
    if (store(m_groupHeaderCount, count))
        Q_EMIT groupHeaderCountChanged();
}

void PaneManager::setSortKey(SortKey key)
{
    if (store(m_sortKey, key))
        Q_EMIT sortKeyChanged();
    onSortSettingStored();
}

void PaneManager::setSortOrder(SortOrder order)
{
    if (store(m_sortOrder, order))
        Q_EMIT sortOrderChanged();
    onSortSettingStored();
}

void PaneManager::setViewMode(ViewMode mode)
{
    if (!store(m_viewMode, mode))
        return;
    Q_EMIT viewModeChanged();
    m_viewSettings->persistViewMode();
    if (m_groupBy != GroupBy::none)
        applySortAndFilter();
}

void PaneManager::setFilterText(const QString& text)
{
    if (!store(m_filterText, text))
        return;
    Q_EMIT filterTextChanged();
    applySortAndFilter();
}

void PaneManager::setShowHiddenFiles(bool show)
{
    if (store(m_showHiddenFiles, show))
        Q_EMIT showHiddenFilesChanged();
    m_viewSettings->rememberHiddenFiles();
    startRefresh();
}

void PaneManager::setFolderPlacement(FolderPlacement placement)
{
    if (store(m_folderPlacement, placement))
        Q_EMIT folderPlacementChanged();
    applySortChange();
}

void PaneManager::setFlatViewMode(FlatViewMode mode)
{
    if (!store(m_flatViewMode, mode))
        return;
    Q_EMIT flatViewModeChanged();
    startRefresh();
}

void PaneManager::setFlatViewMaxDepth(int depth)
{
    if (!store(m_flatViewMaxDepth, depth))
        return;
    Q_EMIT flatViewMaxDepthChanged();
    if (m_flatViewMode != FlatViewMode::off)
        startRefresh();
}

void PaneManager::setTabs(QList<Tab> tabs)
{
    if (store(m_tabs, std::move(tabs)))
        Q_EMIT tabsChanged();
}

void PaneManager::setListingGeneration(qint64 generation)
{
    if (store(m_listingGeneration, generation))
        Q_EMIT listingGenerationChanged();
}

void PaneManager::setActiveTabLoading(bool loading)
{
    if (m_activeTabIndex < 0 || m_activeTabIndex >= m_tabs.size())
        return;
    QList<Tab> tabs = m_tabs;
    tabs[m_activeTabIndex].isLoading = loading;
    setTabs(std::move(tabs));
}

// --- follow-ups ---

void PaneManager::onSelectedIndicesStored()
{
    const PaneSelection::Totals totals = PaneSelection::totals(m_filteredItems, m_selectedIndices);
    setSelectionTotals(totals.size, totals.directories, totals.files);
    postStateDidChange();
}

void PaneManager::onSortSettingStored()
{
    persistSort();
    if (!m_isSettingSortPair)
        applySortChange();
}

void PaneManager::postStateDidChange()
{
    m_notifications->post(PaneNotifications::paneStateDidChange, this);
}

// --- listing ---

RefreshTaskRef PaneManager::startRefresh()
{
    if (m_refreshTask)
        m_refreshTask->cancel();
    auto task = std::make_shared<RefreshTask>();
    setRefreshTask(task);
    m_pipeline->start(task);
    return task;
}

QCoro::Task<> PaneManager::refresh()
{
    return m_pipeline->runWithReconnection(nullptr);
}

// --- sorting, filtering, grouping ---

void PaneManager::applySortAndFilter()
{
    const QSet<QString> selectedPaths = PaneSelection::pathsAt(m_filteredItems, m_selectedIndices);
    const std::optional<QString> cursorPath = cursorRowPath();
    const QList<int> order = sortedOrder();

    const double filterStart = PerfStats::now();
    const QList<int> shown = PaneRows::filtered(m_items, order, m_filterText);
    if (!m_filterText.isEmpty())
        PerfStats::recordFilter(PerfStats::elapsedMs(filterStart));

    PaneRows::Settings settings;
    settings.groupBy = m_groupBy;
    settings.viewMode = m_viewMode;
    settings.currentPath = m_currentPath;
    settings.allowsParentRow = m_flatViewMode == FlatViewMode::off && !m_virtualPath;
    settings.now = m_clock->wallNow().toLocalTime();
    PaneRows::Rows rows = PaneRows::arranged(m_items, shown, settings);
    setGroupHeaderCount(rows.headerCount);
    setFilteredItems(std::move(rows.rows));

    placeCursorAfterRebuild(cursorPath);
    if (!selectedPaths.isEmpty()) {
        setSelectedIndices(PaneSelection::indicesOfPaths(m_filteredItems, selectedPaths));
    } else {
        QSet<int> stillRows;
        for (int index : std::as_const(m_selectedIndices)) {
            if (index < m_filteredItems.size())
                stillRows.insert(index);
        }
        setSelectedIndices(std::move(stillRows));
    }
}

void PaneManager::placeCursorAfterRebuild(const std::optional<QString>& cursorPath)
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
    const int rowCount = int(m_filteredItems.size());
    if (m_cursorIndex >= rowCount)
        setCursorIndex(rowCount > 0 ? rowCount - 1 : 0);
    if (m_groupHeaderCount >= 1 && isRow(m_cursorIndex)
        && m_filteredItems.at(m_cursorIndex).isGroupHeader()) {
        if (const auto item = PaneSelection::nearestNonHeader(m_filteredItems, m_cursorIndex, false))
            setCursorIndex(*item);
    }
}

std::optional<QString> PaneManager::cursorRowPath() const
{
    if (!isRow(m_cursorIndex))
        return std::nullopt;
    return m_filteredItems.at(m_cursorIndex).path();
}

QString PaneManager::sortSettingsText() const
{
    return toRaw(m_sortKey) + QLatin1Char('|') + toRaw(m_sortOrder) + QLatin1Char('|')
        + toRaw(m_folderPlacement);
}

QString PaneManager::currentSortCacheKey() const
{
    return QString::number(m_itemsVersion) + QLatin1Char('|') + sortSettingsText();
}

SortJob PaneManager::makeSortJob(const QList<FileItem>& items)
{
    ++m_sortPassCount;
    SortJob job = ::makeSortJob(items, m_sortKey, m_sortOrder, m_folderPlacement);
    if (m_sortKey == SortKey::git && m_gitSnapshot) {
        for (const FileItem& item : items) {
            if (const auto status = gitStatus(item))
                job.gitPriority.insert(item.path(), priority(*status));
        }
    }
    return job;
}

QList<int> PaneManager::sortedOrder()
{
    const QString key = currentSortCacheKey();
    if (m_sortCache && m_sortCache->key == key)
        return m_sortCache->order;
    const SortJob::Timed timed = makeSortJob(m_items).runTimed();
    m_sortCache = SortCache{key, timed.order};
    PerfStats::recordSort(timed.ms, timed.order.size(), false);
    return timed.order;
}

void PaneManager::applySortChange()
{
    const QString key = currentSortCacheKey();
    if (m_items.size() < kBackgroundSortThreshold || (m_sortCache && m_sortCache->key == key)) {
        applySortAndFilter();
        return;
    }
    auto job = std::make_shared<SortJob>(makeSortJob(m_items));
    cancelBackgroundSort();
    sortInBackground(key, std::move(job), m_backgroundSortToken);
}

QCoro::Task<> PaneManager::sortInBackground(QString key, std::shared_ptr<SortJob> job, quint64 token)
{
    QPointer<PaneManager> self(this);
    auto sorting = onIoPool([job] { return job->runTimed(); });
    SortJob::Timed timed = co_await sorting;
    PerfStats::recordSort(timed.ms, timed.order.size(), true);
    if (!self || token != m_backgroundSortToken || currentSortCacheKey() != key)
        co_return;
    m_sortCache = SortCache{key, std::move(timed.order)};
    applySortAndFilter();
}

QCoro::Task<std::optional<PaneManager::Presorted>> PaneManager::presortInBackground(QList<FileItem> items)
{
    if (items.size() < kBackgroundSortThreshold)
        co_return std::nullopt;
    auto job = std::make_shared<SortJob>(makeSortJob(items));
    QString settings = sortSettingsText();
    auto sorting = onIoPool([job] { return job->runTimed(); });
    SortJob::Timed timed = co_await sorting;
    PerfStats::recordSort(timed.ms, timed.order.size(), true);
    co_return Presorted{std::move(timed.order), std::move(settings)};
}

void PaneManager::cancelBackgroundSort()
{
    ++m_backgroundSortToken;
}

void PaneManager::toggleSort(SortKey key)
{
    if (key != m_sortKey) {
        setSort(key, SortOrder::ascending);
        return;
    }
    setSortOrder(m_sortOrder == SortOrder::ascending ? SortOrder::descending : SortOrder::ascending);
}

void PaneManager::setSort(SortKey key, SortOrder order)
{
    if (key == m_sortKey && order == m_sortOrder)
        return;
    m_isSettingSortPair = true;
    setSortKey(key);
    setSortOrder(order);
    m_isSettingSortPair = false;
    applySortChange();
}

void PaneManager::persistSort()
{
    m_viewSettings->persistSort();
}

// --- view settings, Git, virtual listings, live refresh ---

void PaneManager::saveViewSettingsAsDefaults()
{
    m_viewSettings->saveViewSettingsAsDefaults();
}

void PaneManager::restoreDefaultViewSettings()
{
    m_viewSettings->restoreDefaultViewSettings();
}

void PaneManager::setGitSnapshot(OptionalGitSnapshot snapshot)
{
    if (store(m_gitSnapshot, std::move(snapshot)))
        Q_EMIT gitSnapshotChanged();
    if (m_sortKey == SortKey::git)
        ++m_itemsVersion;
}

std::optional<QString> PaneManager::gitBranch() const
{
    return m_gitSnapshot ? m_gitSnapshot->branch : std::nullopt;
}

std::optional<GitStatus> PaneManager::gitStatus(const FileItem& item) const
{
    if (!m_gitSnapshot)
        return std::nullopt;
    if (const auto own = m_gitSnapshot->statusByPath.constFind(item.path());
        own != m_gitSnapshot->statusByPath.constEnd())
        return *own;
    if (!item.isDirectory())
        return std::nullopt;
    QString key = item.path();
    if (key.size() > 1 && key.endsWith(u'/'))
        key.chop(1);
    if (const auto below = m_gitSnapshot->aggregateByDirectory.constFind(key);
        below != m_gitSnapshot->aggregateByDirectory.constEnd())
        return *below;
    return std::nullopt;
}

void PaneManager::setVirtualPath(OptionalText label)
{
    if (store(m_virtualPath, std::move(label)))
        Q_EMIT virtualPathChanged();
}

void PaneManager::loadVirtualResults(const QString& label, QList<FileItem> items)
{
    m_virtualListing->loadVirtualResults(label, std::move(items));
}

void PaneManager::searchByTag(const QString& name)
{
    m_virtualListing->searchByTag(name);
}

void PaneManager::clearVirtualPath()
{
    m_virtualListing->clearVirtualPath();
}

const OptionalText& PaneManager::activeTagSearchName() const
{
    return m_virtualListing->activeTagSearchName();
}

const OptionalText& PaneManager::watchedPath() const
{
    return m_liveRefresh->dirWatchPath();
}

// --- navigation, tabs, providers ---

std::optional<Tab> PaneManager::activeTab() const
{
    if (m_activeTabIndex < 0 || m_activeTabIndex >= m_tabs.size())
        return std::nullopt;
    return m_tabs.at(m_activeTabIndex);
}

bool PaneManager::isInArchive() const
{
    return ProviderSwitcher::isArchive(m_provider.get());
}

void PaneManager::showProvider(ProviderRef provider, const QString& path, OptionalCredential credential)
{
    // The tab may have gone while the old provider closed.
    const std::optional<Tab> tab = activeTab();
    if (tab) {
        m_providers.insert(tab->id, provider);
        Q_EMIT providersChanged();
        m_credentials.insert(tab->id, credential);
    }
    setProvider(std::move(provider));
    setActiveCredential(std::move(credential));
    resetHistory(path);
    setCurrentPath(path);
    updateActiveTab();
    persistTabs();

    setFilterText(QString());
    setSelectedIndices({});
    setCursorIndex(0);
    cancelBackgroundSort();
    setItems({});
    setTotalSize(0);
    setGitSnapshot(std::nullopt);
    applySortAndFilter();
}

void PaneManager::persistTabs()
{
    m_tabOperations->persist();
}

OptionalCredential PaneManager::pendingRestoredConnection() const
{
    const std::optional<Tab> active = activeTab();
    if (!active)
        return std::nullopt;
    const auto pending = m_pendingConnections.constFind(active->id);
    return pending == m_pendingConnections.cend() ? std::nullopt : OptionalCredential(*pending);
}

QCoro::Task<bool> PaneManager::pendingConnectionCanAskForPassword()
{
    return m_restored->canAskForPassword();
}
