/*
 * Builds one pane out of parts and passes its public calls on to them. Location, rows, load state
 * and options hold the state; the refresher, navigator, switcher and tab operations work on it,
 * and changes come back through forwardChangeSignals(). The constructor fills in missing services,
 * then makes the parts in order of need, since later ones take references to earlier ones;
 * callbacks through the pane close the remaining circles. Settings are restored once the signals
 * are connected, and the pane joins its group last. The destructor first undoes what could still
 * call into the pane from outside.
 */
#include "Quillmast/model/pane/PaneManager.h"

#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/connections/SavedConnectionProviders.h"
#include "Quillmast/model/git/GitStatusService.h"
#include "Quillmast/model/pane/ArchiveFrame.h"
#include "Quillmast/model/pane/PaneDefaults.h"
#include "Quillmast/model/pane/PaneGroup.h"
#include "Quillmast/model/pane/PaneListingOptions.h"
#include "Quillmast/model/pane/PaneLiveRefresh.h"
#include "Quillmast/model/pane/PaneLoadState.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneNavigator.h"
#include "Quillmast/model/pane/PaneNotifications.h"
#include "Quillmast/model/pane/PaneRefresher.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/pane/PaneStartup.h"
#include "Quillmast/model/pane/PaneTabs.h"
#include "Quillmast/model/pane/PaneViewSettings.h"
#include "Quillmast/model/pane/PaneVirtualListing.h"
#include "Quillmast/model/pane/PerFolderSettingsStore.h"
#include "Quillmast/model/pane/ProviderSwitcher.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "Quillmast/model/pane/RestoredConnections.h"
#include "TessalCore/core/ProviderRegistry.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QPointer>

// Working stand-ins for the optional services a caller left out, made for
// this pane alone, and the services with every gap filled.
struct PaneManager::FallbackServices
{
    explicit FallbackServices(const PaneServices& given)
        : services(given)
    {
        UserDefaults& defaults = *given.app.defaults;
        if (!services.app.notifications)
            services.app.notifications = &ownNotifications.emplace();
        if (!services.app.clock)
            services.app.clock = &Clock::system();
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

    // These pointers may aim at the optionals below, so a copied or moved struct would still point
    // into the old one. The pane keeps it on the heap, where it stays put.
    PaneServices services;
    std::optional<NotificationCenter> ownNotifications;
    std::optional<ProviderRegistry> ownRegistry;
    std::optional<PaneGroup> ownGroup;
    std::optional<PerFolderSettingsStore> ownPerFolderSettings;
};

// Initialisers run in the order the header declares the members, not the order written here, so
// m_fallbacks has to be declared before the members that read from it. The provider must not be
// null: its traits are read at once.
PaneManager::PaneManager(ProviderRef provider, const QString& initialPath, PaneSide side,
                         const PaneServices& given, QObject* parent)
    : QObject(parent)
    , m_side(side)
    , m_fallbacks(std::make_unique<FallbackServices>(given))
    , m_notifications(m_fallbacks->services.app.notifications)
    , m_clock(m_fallbacks->services.app.clock)
    , m_paneDefaults(std::make_unique<PaneDefaults>(*m_fallbacks->services.app.defaults))
    , m_group(m_fallbacks->services.group)
    , m_pause(pauseOrTimer(m_fallbacks->services.pause))
{
    const PaneServices& services = m_fallbacks->services;
    UserDefaults& defaults = *services.app.defaults;
    const RestoredConnections::ProviderFactory providerFactory
        = services.providerFactory ? services.providerFactory : &SavedConnectionProviders::makeProvider;
    const bool isLocal = provider->traits().isLocalDisk;
    // Restored tabs ask the group for their placeholder, so m_group has to be set before this.
    // PaneLocation::adoptConnection() later finds the waiting tabs by that pointer.
    m_location = std::make_unique<PaneLocation>(
        PaneStartup::resolve(provider, isLocal, initialPath, m_side, *m_paneDefaults,
                             [this, providerFactory](const StoredCredential& record) {
                                 return m_group->restoredPlaceholder(record, providerFactory);
                             }));
    m_options = std::make_unique<PaneListingOptions>(m_paneDefaults->showHiddenFiles());
    // The rows ask for the folder and the view through this callback instead of keeping copies
    // that could go stale. The second value is true only for a plain folder: flat view off and no
    // virtual listing.
    m_rows = std::make_unique<PaneRowState>(*m_clock, [this] {
        return PaneRowState::Surroundings{currentPath(),
                                          flatViewMode() == FlatViewMode::off && !isVirtualView()};
    });
    // Set before the signals are connected, so the pane does not announce this first value.
    m_rows->setFolderPlacement(m_paneDefaults->folderPlacement());
    m_load = std::make_unique<PaneLoadState>();

    // The parts made before the refresher reach it through these; it lives
    // as long as they do.
    const auto relist = [this] { m_refresher->start(); };
    // m_tabOperations is still null at this point and is the last part made. Capturing the pane,
    // not the part, lets the callback find it later; running it before that part exists would go
    // through a null pointer.
    const auto persistTabs = [this] { m_tabOperations->persist(); };
    m_liveRefresh = std::make_unique<PaneLiveRefresh>(
        *this, PaneLiveRefresh::Parts{*m_location, *m_rows, *m_load, *m_options}, relist, *m_clock, defaults,
        *services.git, services.pause);
    m_virtualListing = std::make_unique<PaneVirtualListing>(
        *this, PaneVirtualListing::Parts{*m_location, *m_rows, *m_load, *m_notifications, *m_clock},
        services.tagSearchRoots);
    m_restored
        = std::make_unique<RestoredConnections>(*m_location, *m_group, services.connections, providerFactory);
    // The refresher and the reconnector need each other. The refresher is made first and reaches
    // the other through this callback, while the reconnector can take a plain reference. A listing
    // must therefore not start before the reconnector is made.
    m_refresher = std::make_unique<PaneRefresher>(
        *this,
        PaneRefresher::Parts{*m_location, *m_rows, *m_load, *m_options, *m_restored, *m_virtualListing,
                             *m_liveRefresh},
        [this](RefreshTaskRef task) { return m_reconnector->autoReconnectIfDropped(std::move(task)); },
        *m_notifications, *m_clock, services.staleRowsDelay);
    m_reconnector = std::make_unique<PaneReconnector>(
        *this, PaneReconnector::Parts{*m_location, *m_load, *m_refresher, *m_restored}, defaults,
        services.reconnectPause, services.reconnectsAutomatically);
    m_viewSettings = std::make_unique<PaneViewSettings>(
        m_side, PaneViewSettings::Parts{*m_location, *m_rows, *m_options, *m_refresher}, defaults,
        *m_paneDefaults, *services.perFolderSettings);
    // The order from here on is fixed by the references: the switcher needs the view settings, the
    // navigator the switcher, and the tab operations both the navigator and the switcher.
    m_switcher = std::make_unique<ProviderSwitcher>(*this,
                                                    ProviderSwitcher::Parts{*m_location, *m_rows,
                                                                            *m_viewSettings, *m_refresher,
                                                                            *m_virtualListing, *m_group},
                                                    persistTabs);
    m_navigator = std::make_unique<PaneNavigator>(
        *this,
        PaneNavigator::Parts{*m_location, *m_rows, *m_load, *m_refresher, *m_viewSettings, *m_virtualListing,
                             *m_switcher, *services.registry},
        persistTabs);
    m_tabOperations = std::make_unique<PaneTabs>(m_side,
                                                 PaneTabs::Parts{*m_location, *m_rows, *m_load, *m_refresher,
                                                                 *m_navigator, *m_switcher, *m_virtualListing,
                                                                 *m_paneDefaults});
    // Comes after the parts, since a part not yet made cannot be connected, and before the
    // settings, so that what they change also reaches the handlers that post notifications.
    forwardChangeSignals();

    // The settings of the side go first and those of the folder second, so where both bring a
    // value the folder's stands.
    m_viewSettings->restoring([this] { restorePerSideSettings(); });
    m_viewSettings->applyPerFolderSettingsIfEnabled();
    // Joins last: from here on the group can ask the pane about providers, and the answer reads
    // the location and the switcher.
    m_group->add(
        this,
        [this](const TessalProvider* shown) {
            // this-> is needed: the constructor's parameter provider hides the method of that
            // name. The provider shown is checked besides those the tabs hold.
            return this->provider().get() == shown || holdsForAnyTab(shown);
        },
        *m_restored);
}

PaneManager::~PaneManager()
{
    // Comes first, with the parts still alive: it returns only when the watcher's thread no longer
    // runs the reporter, and it drops an armed relisting, whose callback would go through
    // m_refresher.
    m_liveRefresh->stopDirectoryWatch();
    // The group was given a callback with a bare pointer to this pane, so it must let go before
    // the parts are destroyed.
    m_group->remove(this);
    // The task is shared and can live longer than the pane, so it is told to stop; it is null
    // while none is set.
    if (refreshTask())
        refreshTask()->cancel();
}

// The parts announce their own changes; the pane republishes each as its
// property's signal, in the order the parts made them.
void PaneManager::forwardChangeSignals()
{
    // Pane and parts live on the same thread, so these connections are direct and a listener of
    // the pane runs inside the setter that caused the change. A signal added to a part needs its
    // line here too, or the pane stays silent about it.
    const PaneLocation* location = m_location.get();
    connect(location, &PaneLocation::currentPathChanged, this, &PaneManager::currentPathChanged);
    connect(location, &PaneLocation::historyStackChanged, this, &PaneManager::historyStackChanged);
    connect(location, &PaneLocation::historyIndexChanged, this, &PaneManager::historyIndexChanged);
    connect(location, &PaneLocation::providerChanged, this, &PaneManager::providerChanged);
    connect(location, &PaneLocation::providersChanged, this, &PaneManager::providersChanged);
    connect(location, &PaneLocation::tabsChanged, this, &PaneManager::tabsChanged);
    connect(location, &PaneLocation::activeTabIndexChanged, this, &PaneManager::activeTabIndexChanged);
    connect(location, &PaneLocation::activeCredentialChanged, this, &PaneManager::activeCredentialChanged);
    connect(location, &PaneLocation::credentialsChanged, this, &PaneManager::credentialsChanged);
    connect(location, &PaneLocation::pendingConnectionsChanged, this,
            &PaneManager::pendingConnectionsChanged);

    const PaneRowState* rows = m_rows.get();
    connect(rows, &PaneRowState::itemsChanged, this, &PaneManager::itemsChanged);
    connect(rows, &PaneRowState::totalSizeChanged, this, &PaneManager::totalSizeChanged);
    connect(rows, &PaneRowState::filteredItemsChanged, this, &PaneManager::filteredItemsChanged);
    connect(rows, &PaneRowState::groupHeaderCountChanged, this, &PaneManager::groupHeaderCountChanged);
    connect(rows, &PaneRowState::groupByChanged, this, &PaneManager::groupByChanged);
    connect(rows, &PaneRowState::sortKeyChanged, this, &PaneManager::sortKeyChanged);
    connect(rows, &PaneRowState::sortOrderChanged, this, &PaneManager::sortOrderChanged);
    connect(rows, &PaneRowState::folderPlacementChanged, this, &PaneManager::folderPlacementChanged);
    connect(rows, &PaneRowState::viewModeChanged, this, &PaneManager::viewModeChanged);
    connect(rows, &PaneRowState::filterTextChanged, this, &PaneManager::filterTextChanged);
    // Adds a notification, with the pane as sender, for observers that are not connected to the
    // signal. The signal goes first, so its direct slots have run when the notification is posted.
    connect(rows, &PaneRowState::cursorIndexChanged, this, [this] {
        Q_EMIT cursorIndexChanged();
        m_notifications->post(PaneNotifications::paneCursorDidChange, this);
    });
    connect(rows, &PaneRowState::selectedIndicesChanged, this, &PaneManager::selectedIndicesChanged);
    connect(rows, &PaneRowState::selectedTotalSizeChanged, this, &PaneManager::selectedTotalSizeChanged);
    connect(rows, &PaneRowState::selectedDirectoryCountChanged, this,
            &PaneManager::selectedDirectoryCountChanged);
    connect(rows, &PaneRowState::selectedFileCountChanged, this, &PaneManager::selectedFileCountChanged);
    connect(rows, &PaneRowState::selectionStored, this, &PaneManager::postStateDidChange);
    connect(rows, &PaneRowState::columnBrowserSelectionChanged, this,
            &PaneManager::columnBrowserSelectionChanged);
    connect(rows, &PaneRowState::isVisualModeChanged, this, &PaneManager::isVisualModeChanged);
    connect(rows, &PaneRowState::visualModeAnchorChanged, this, &PaneManager::visualModeAnchorChanged);
    connect(rows, &PaneRowState::gitSnapshotChanged, this, &PaneManager::gitSnapshotChanged);

    const PaneLoadState* load = m_load.get();
    connect(load, &PaneLoadState::isLoadingChanged, this, &PaneManager::isLoadingChanged);
    connect(load, &PaneLoadState::loadingProgressChanged, this, &PaneManager::loadingProgressChanged);
    connect(load, &PaneLoadState::errorChanged, this, &PaneManager::errorChanged);
    connect(load, &PaneLoadState::listingGenerationChanged, this, &PaneManager::listingGenerationChanged);
    connect(load, &PaneLoadState::refreshTaskChanged, this, &PaneManager::refreshTaskChanged);
    connect(load, &PaneLoadState::virtualPathChanged, this, &PaneManager::virtualPathChanged);

    const PaneListingOptions* options = m_options.get();
    connect(options, &PaneListingOptions::showHiddenFilesChanged, this, &PaneManager::showHiddenFilesChanged);
    connect(options, &PaneListingOptions::flatViewModeChanged, this, &PaneManager::flatViewModeChanged);
    connect(options, &PaneListingOptions::flatViewMaxDepthChanged, this,
            &PaneManager::flatViewMaxDepthChanged);
    connect(options, &PaneListingOptions::quickSearchBufferChanged, this,
            &PaneManager::quickSearchBufferChanged);

    connect(m_restored.get(), &RestoredConnections::restoreConnectsChanged, this,
            &PaneManager::restoreConnectsChanged);
    const PaneVirtualListing* virtualListing = m_virtualListing.get();
    connect(virtualListing, &PaneVirtualListing::tagSearchQueryChanged, this,
            &PaneManager::tagSearchQueryChanged);
    connect(virtualListing, &PaneVirtualListing::activeTagSearchNameChanged, this,
            &PaneManager::activeTagSearchNameChanged);
    const PaneLiveRefresh* liveRefresh = m_liveRefresh.get();
    connect(liveRefresh, &PaneLiveRefresh::dirWatchSourceChanged, this, &PaneManager::dirWatchSourceChanged);
    connect(liveRefresh, &PaneLiveRefresh::dirWatchPathChanged, this, &PaneManager::dirWatchPathChanged);
    connect(liveRefresh, &PaneLiveRefresh::watchDebounceTaskChanged, this,
            &PaneManager::watchDebounceTaskChanged);
    connect(m_viewSettings.get(), &PaneViewSettings::isRestoringPerFolderChanged, this,
            &PaneManager::isRestoringPerFolderChanged);
    connect(m_tabOperations.get(), &PaneTabs::tabListingsChanged, this, &PaneManager::tabListingsChanged);
    connect(m_switcher.get(), &ProviderSwitcher::archiveStackChanged, this,
            &PaneManager::archiveStackChanged);
}

// All four are read before any is assigned: the sort setters persist the
// pair, which would overwrite a stored order before it was read.
void PaneManager::restorePerSideSettings()
{
    const auto key = m_paneDefaults->sortKey(m_side);
    const auto order = m_paneDefaults->sortOrder(m_side);
    const auto groupBy = m_paneDefaults->groupBy(m_side);
    const auto mode = m_paneDefaults->viewMode(m_side);
    // With git and descending stored while the rows still sort ascending, setSortKey() saves git
    // with ascending. The descending read above survives in order, and setSortOrder() puts it
    // back. A value that was never stored is skipped and leaves the rows as they are.
    if (key)
        setSortKey(*key);
    if (order)
        setSortOrder(*order);
    if (groupBy)
        setGroupBy(*groupBy);
    if (mode)
        setViewMode(*mode);
}

// --- settings and their follow-ups ---

void PaneManager::setCurrentPath(const QString& path)
{
    m_viewSettings->setCurrentPath(path);
}

// Saves and regroups only on a change; the setter of the rows says whether there was one. The
// value is saved for this side, so the other side keeps its own.
void PaneManager::setGroupBy(GroupBy groupBy)
{
    if (!m_rows->setGroupBy(groupBy))
        return;
    m_paneDefaults->setGroupBy(m_side, groupBy);
    m_rows->applySortAndFilter();
}

void PaneManager::setSortKey(SortKey key)
{
    m_viewSettings->setSortKey(key);
}

void PaneManager::setSortOrder(SortOrder order)
{
    m_viewSettings->setSortOrder(order);
}

void PaneManager::setViewMode(ViewMode mode)
{
    m_viewSettings->setViewMode(mode);
}

void PaneManager::setFilterText(const QString& text)
{
    m_rows->filterBy(text);
}

void PaneManager::setShowHiddenFiles(bool show)
{
    m_viewSettings->setShowHiddenFiles(show);
}

void PaneManager::setFolderPlacement(FolderPlacement placement)
{
    m_rows->setFolderPlacement(placement);
    m_rows->applySortChange();
}

void PaneManager::setFlatViewMode(FlatViewMode mode)
{
    if (m_options->setFlatViewMode(mode))
        startRefresh();
}

// The depth is stored in either case, but it matters only to a flat view. Going from 2 to 5 with
// flat view off lists nothing; the 5 waits in the options until setFlatViewMode() turns the view
// on and starts a listing.
void PaneManager::setFlatViewMaxDepth(int depth)
{
    if (m_options->setFlatViewMaxDepth(depth) && flatViewMode() != FlatViewMode::off)
        startRefresh();
}

void PaneManager::postStateDidChange()
{
    m_notifications->post(PaneNotifications::paneStateDidChange, this);
}

// Sorted by git ascending, toggling git gives descending and toggling it again ascending; a
// different key starts at ascending. The new key goes through setSort() together with its order,
// since two setters in a row would save the new key with the old order in between.
void PaneManager::toggleSort(SortKey key)
{
    if (key != sortKey()) {
        setSort(key, SortOrder::ascending);
        return;
    }
    setSortOrder(sortOrder() == SortOrder::ascending ? SortOrder::descending : SortOrder::ascending);
}

void PaneManager::setSort(SortKey key, SortOrder order)
{
    m_viewSettings->setSort(key, order);
}

void PaneManager::persistSort()
{
    m_viewSettings->persistSort();
}

void PaneManager::saveViewSettingsAsDefaults()
{
    m_viewSettings->saveViewSettingsAsDefaults();
}

void PaneManager::restoreDefaultViewSettings()
{
    m_viewSettings->restoreDefaultViewSettings();
}

// --- listing ---

RefreshTaskRef PaneManager::startRefresh()
{
    return m_refresher->start();
}

// Awaited by the caller and given no task, whereas startRefresh() hands one back. Not a coroutine
// itself: it returns the refresher's, as the navigation calls below return the navigator's.
QCoro::Task<> PaneManager::refresh()
{
    return m_refresher->listCurrentFolder(nullptr);
}

QString PaneManager::errorMessage() const
{
    return m_load->errorMessage();
}

// --- virtual listings, live refresh ---

void PaneManager::loadVirtualResults(const QString& label, QList<FileItem> items)
{
    m_virtualListing->loadVirtualResults(label, std::move(items));
}

void PaneManager::loadVirtualResults(const QString& label, QList<FileItem> items, ProviderRef provider,
                                     const QString& folder, OptionalCredential credential)
{
    // The provider comes first, so the results are loaded into a pane that already stands on the
    // provider and folder they belong to.
    m_switcher->adoptProvider(std::move(provider), folder, std::move(credential));
    m_virtualListing->loadVirtualResults(label, std::move(items));
}

void PaneManager::searchByTag(const QString& name)
{
    m_virtualListing->searchByTag(name);
}

// Leaving does not list, so the one listing is started here. Leaving comes first because, while a
// virtual path is set, the end of a listing starts no watch and a Git answer is dropped.
void PaneManager::clearVirtualPath()
{
    m_virtualListing->leaveWithoutRefresh();
    startRefresh();
}

const OptionalText& PaneManager::activeTagSearchName() const
{
    return m_virtualListing->activeTagSearchName();
}

const OptionalText& PaneManager::watchedPath() const
{
    return m_liveRefresh->dirWatchPath();
}

bool PaneManager::isRestoringPerFolder() const
{
    return m_viewSettings->isRestoringPerFolder();
}

// --- navigation ---

QCoro::Task<> PaneManager::navigate(QString path)
{
    return m_navigator->navigate(std::move(path));
}

QCoro::Task<> PaneManager::goBack()
{
    return m_navigator->goBack();
}

QCoro::Task<> PaneManager::goForward()
{
    return m_navigator->goForward();
}

QCoro::Task<> PaneManager::goUp()
{
    return m_navigator->goUp();
}

// Uses goToLocal() and not navigate(), since the path is one of this computer and the pane may be
// showing a server or an archive; the two calls below do the same.
QCoro::Task<> PaneManager::goHome()
{
    return m_navigator->goToLocal(AppPaths::homeDir());
}

QCoro::Task<> PaneManager::goToRoot()
{
    return m_navigator->goToLocal(QStringLiteral("/"));
}

QCoro::Task<> PaneManager::goToVolumes()
{
    return m_navigator->goToLocal(AppPaths::mountRoot());
}

QCoro::Task<> PaneManager::goTo(QString typed)
{
    return m_navigator->goTo(std::move(typed));
}

QCoro::Task<> PaneManager::enter(int index)
{
    return m_navigator->enter(index);
}

QStringList PaneManager::breadcrumbs() const
{
    return PaneNavigator::breadcrumbs(currentPath());
}

// --- tabs ---

void PaneManager::addTab(const std::optional<QString>& path)
{
    m_tabOperations->addTab(path);
}

void PaneManager::closeTab(int index)
{
    m_tabOperations->closeTab(index);
}

void PaneManager::moveTab(int from, int to)
{
    m_tabOperations->moveTab(from, to);
}

void PaneManager::switchTab(int index)
{
    m_tabOperations->switchTab(index);
}

void PaneManager::nextTab()
{
    m_tabOperations->nextTab();
}

void PaneManager::previousTab()
{
    m_tabOperations->previousTab();
}

bool PaneManager::hasCachedListing(const QUuid& tab) const
{
    return m_tabOperations->hasCachedListing(tab);
}

void PaneManager::persistTabs()
{
    m_tabOperations->persist();
}

// --- providers ---

QCoro::Task<> PaneManager::switchProvider(ProviderRef provider, QString initialPath,
                                          OptionalCredential credential, bool disconnectOld)
{
    return m_switcher->switchProvider(std::move(provider), std::move(initialPath), std::move(credential),
                                      disconnectOld);
}

QCoro::Task<> PaneManager::enterNestedArchive(ProviderRef archive, QString innerName, QString tempDir)
{
    return m_switcher->enterNestedArchive(std::move(archive), std::move(innerName), std::move(tempDir));
}

const QList<ArchiveFrame>& PaneManager::archiveStack() const
{
    return m_switcher->archiveStack();
}

bool PaneManager::isInArchive() const
{
    return ProviderSwitcher::isArchive(provider().get());
}

bool PaneManager::holdsForAnyTab(const TessalProvider* provider, const std::optional<QUuid>& except) const
{
    return m_switcher->holdsForAnyTab(provider, except);
}

void PaneManager::showProvider(ProviderRef provider, const QString& path, OptionalCredential credential)
{
    m_switcher->showProvider(std::move(provider), path, std::move(credential));
}

QCoro::Task<> PaneManager::reconnect(std::optional<QString> password)
{
    return m_reconnector->reconnect(std::move(password));
}

// Empty without an active tab or when that tab waits for nothing. The answer is a copy, so it
// stays valid when the connection is adopted and the waiting entry goes.
OptionalCredential PaneManager::pendingRestoredConnection() const
{
    return m_location->activePendingConnection();
}

QCoro::Task<bool> PaneManager::pendingConnectionCanAskForPassword()
{
    return m_restored->canAskForPassword();
}

void PaneManager::applySortAndFilter()
{
    m_rows->applySortAndFilter();
}

void PaneManager::applySortChange()
{
    m_rows->applySortChange();
}

// The cursor, selection and visual mode calls from here on keep nothing in the pane. The rows make
// the change, and their signals return through forwardChangeSignals(), so one call can lead to
// several signals of the pane and, when the cursor index changes, to the paneCursorDidChange
// notification as well.
void PaneManager::moveCursor(int delta, bool extending)
{
    m_rows->moveCursor(delta, extending);
}

void PaneManager::moveCursorPageUp(int pageSize)
{
    m_rows->moveCursorPageUp(pageSize);
}

void PaneManager::moveCursorPageDown(int pageSize)
{
    m_rows->moveCursorPageDown(pageSize);
}

void PaneManager::moveCursorToStart()
{
    m_rows->moveCursorToStart();
}

void PaneManager::moveCursorToEnd()
{
    m_rows->moveCursorToEnd();
}

void PaneManager::moveCursorTo(int index)
{
    m_rows->moveCursorTo(index);
}

void PaneManager::selectAll()
{
    m_rows->selectAll();
}

void PaneManager::invertSelection()
{
    m_rows->invertSelection();
}

void PaneManager::deselectAll()
{
    m_rows->deselectAll();
}

void PaneManager::toggleSelection(int index)
{
    m_rows->toggleSelection(index);
}

void PaneManager::selectRange(int from, int to)
{
    m_rows->selectRange(from, to);
}

int PaneManager::selectByPattern(const QString& pattern, bool includeFolders)
{
    return m_rows->selectByPattern(pattern, includeFolders);
}

int PaneManager::deselectByPattern(const QString& pattern, bool includeFolders)
{
    return m_rows->deselectByPattern(pattern, includeFolders);
}

void PaneManager::toggleVisualMode()
{
    m_rows->toggleVisualMode();
}

void PaneManager::enterVisualMode()
{
    m_rows->enterVisualMode();
}

void PaneManager::exitVisualMode()
{
    m_rows->exitVisualMode();
}

void PaneManager::updateVisualSelection(int row)
{
    m_rows->updateVisualSelection(row);
}

// Items are handed out as copies, here and in the calls below, so they stay usable when a
// relisting replaces the rows, but they no longer follow it.
std::optional<FileItem> PaneManager::cursorItem() const
{
    return m_rows->cursorItem();
}

std::optional<FileItem> PaneManager::currentItem() const
{
    return m_rows->currentItem();
}

QList<FileItem> PaneManager::selectedItems() const
{
    return m_rows->selectedItems();
}

QList<FileItem> PaneManager::listedItems() const
{
    return m_rows->listedItems();
}

std::optional<FileItem> PaneManager::listedItem(const QString& path) const
{
    return m_rows->listedItem(path);
}

QList<FileItem> PaneManager::itemsForOperation() const
{
    return m_rows->itemsForOperation();
}

std::optional<QString> PaneManager::gitBranch() const
{
    return m_rows->gitBranch();
}

std::optional<GitStatus> PaneManager::gitStatus(const FileItem& item) const
{
    return m_rows->gitStatus(item);
}

// History entries are stored with their provider, and the search for an entry is given the one
// shown now. The answer can therefore change with the provider as well as with the stack and the
// index, so a button bound to it has to follow all three signals.
bool PaneManager::canGoBack() const
{
    return m_location->history().backIndex(provider()).has_value();
}

bool PaneManager::canGoForward() const
{
    return m_location->history().forwardIndex(provider()).has_value();
}

std::optional<Tab> PaneManager::activeTab() const
{
    return m_location->activeTab();
}

QString PaneManager::tabTitle(const QString& path) const
{
    return m_location->tabTitle(path);
}

const OptionalCredential& PaneManager::activeCredential() const
{
    return m_location->activeCredential();
}

// A tab can have an entry that is nullopt, so look at the value and not only at the key.
const QHash<QUuid, OptionalCredential>& PaneManager::credentials() const
{
    return m_location->credentials();
}

const QHash<QUuid, StoredCredential>& PaneManager::pendingConnections() const
{
    return m_location->pendingConnections();
}

// Drops only the waiting entry: the tab keeps its provider and credential. False when the tab was
// not waiting.
bool PaneManager::forgetPendingConnection(const QUuid& tab)
{
    return m_location->forgetPendingConnection(tab);
}

bool PaneManager::isLocalProvider() const
{
    return m_location->isLocalProvider();
}

bool PaneManager::isInNestedArchive() const
{
    return !m_switcher->archiveStack().isEmpty();
}

// Goes straight to the usual factory. The one a caller can give in the services is used for
// restored connections and not here.
ProviderRef PaneManager::makeProvider(const StoredCredential& credential)
{
    return SavedConnectionProviders::makeProvider(credential);
}
