/*
 * Carries out tab operations on the tab list held by PaneLocation: each copies the list, changes
 * it, sets it back and then puts the active index right. The tabs are saved after each such
 * change, and where another folder must be shown, a refresh or navigation follows the save. Tabs
 * are tracked by id, since their positions shift. Listings of tabs left behind wait in m_listings
 * under that id until the tab is entered again or closed.
 */
#include "Quillmast/model/pane/PaneTabs.h"

#include "Quillmast/model/pane/PaneDefaults.h"
#include "Quillmast/model/pane/PaneLoadState.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneNavigator.h"
#include "Quillmast/model/pane/PaneRefresher.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/pane/PaneVirtualListing.h"
#include "Quillmast/model/pane/ProviderSwitcher.h"
#include "TessalCore/core/TessalProvider.h"

PaneTabs::PaneTabs(PaneSide side, Parts parts)
    : m_side(side)
    , m_parts(parts)
{
}

void PaneTabs::addTab(const std::optional<QString>& path)
{
    PaneLocation& location = m_parts.location;
    const QString folder = path.value_or(location.currentPath());
    const Tab tab(folder);
    QList<Tab> tabs = location.tabs();
    tabs.append(tab);
    location.setTabs(std::move(tabs));
    // Comes before the active index moves, so the active tab to be copied from is still the
    // previous one and not the new tab itself.
    location.assignLikeActive(tab.id);
    location.setActiveTabIndex(int(location.tabs().size()) - 1);
    persist();
    m_parts.navigator.navigate(folder);
}

void PaneTabs::closeTab(int index)
{
    PaneLocation& location = m_parts.location;
    QList<Tab> tabs = location.tabs();
    // The last remaining tab cannot be closed, so a valid active tab is left for the steps below.
    if (tabs.size() < 2 || index < 0 || index >= tabs.size())
        return;
    const Tab closed = tabs.takeAt(index);
    location.setTabs(tabs);
    if (m_listings.remove(closed.id) > 0)
        Q_EMIT tabListingsChanged();
    // The tab lets go of its provider first; only then can the switcher tell whether anything else
    // still holds it.
    if (const PaneLocation::ProviderRef provider = location.forgetTab(closed.id))
        m_parts.switcher.disconnectIfUnheld(provider, std::nullopt);

    // The index read here still counts the closed tab. With 4 tabs and tab 2 active, closing 0
    // gives 1, the same tab, while closing 2 keeps 2, now its right neighbour. With tab 3 active,
    // closing either 1 or 3 gives 2: the same tab, or the left neighbour of the one closed.
    int active = location.activeTabIndex();
    if (active < tabs.size()) {
        if (index < active)
            --active;
    } else {
        active = int(tabs.size()) - 1;
    }
    location.setActiveTabIndex(active);
    location.adoptTabProvider(tabs.at(active).id);
    persist();
    showActiveTab();
}

void PaneTabs::moveTab(int from, int to)
{
    PaneLocation& location = m_parts.location;
    QList<Tab> tabs = location.tabs();
    if (from == to || from < 0 || to < 0 || from >= tabs.size() || to >= tabs.size())
        return;
    // Noted by id before the move, because any position between from and to may shift. With tab 1
    // active, moving 0 to 2 leaves the active tab at 0. The shown folder does not change, so
    // nothing is listed again.
    const std::optional<Tab> active = location.activeTab();
    tabs.move(from, to);
    location.setTabs(tabs);
    if (active) {
        for (int i = 0; i < tabs.size(); ++i) {
            if (tabs.at(i).id == active->id) {
                location.setActiveTabIndex(i);
                break;
            }
        }
    }
    persist();
}

void PaneTabs::switchTab(int index)
{
    PaneLocation& location = m_parts.location;
    if (index < 0 || index >= location.tabs().size() || index == location.activeTabIndex())
        return;
    // Must come first: it reads the active tab and the virtual path, and leaving the virtual
    // listing before this would let search results pass for the folder's own rows.
    cacheLeavingTab();
    // Search results and the repository state belong to the tab left: the
    // arriving tab lists its own folder.
    m_parts.virtualListing.leaveWithoutRefresh();
    location.setActiveTabIndex(index);
    // Selected indices refer to the old rows and would mark unrelated items in the new ones.
    m_parts.rows.setSelectedIndices({});
    const Tab arriving = location.tabs().at(index);
    showCachedListing(arriving.id, arriving.path);
    location.adoptTabProvider(arriving.id);
    persist();
    // Cached rows only bridge the wait; the folder is listed again here in either case.
    showActiveTab();
}

void PaneTabs::nextTab()
{
    const PaneLocation& location = m_parts.location;
    // Wraps from the last tab to the first: with 3 tabs, 2 gives 3 % 3 = 0. A single tab gives its
    // own index, which switchTab ignores. There must be at least one tab, or this divides by zero.
    switchTab((location.activeTabIndex() + 1) % int(location.tabs().size()));
}

void PaneTabs::previousTab()
{
    const PaneLocation& location = m_parts.location;
    const int active = location.activeTabIndex();
    switchTab(active == 0 ? int(location.tabs().size()) - 1 : active - 1);
}

void PaneTabs::showActiveTab()
{
    const std::optional<Tab> active = m_parts.location.activeTab();
    if (!active)
        return;
    if (active->path == m_parts.location.currentPath())
        m_parts.refresher.start();
    else
        m_parts.navigator.returnTo(active->path);
}

// Only a clean listing is worth showing again: one still loading, failed
// or virtual would show the wrong rows.
void PaneTabs::cacheLeavingTab()
{
    const PaneLoadState& load = m_parts.load;
    const std::optional<Tab> leaving = m_parts.location.activeTab();
    if (!leaving || load.isLoading() || load.error() || load.virtualPath())
        return;
    const PaneRowState& rows = m_parts.rows;
    m_listings.insert(leaving->id, Listing{m_parts.location.currentPath(), rows.items(), rows.totalSize()});
    Q_EMIT tabListingsChanged();
}

void PaneTabs::showCachedListing(const QUuid& tab, const QString& path)
{
    PaneRowState& rows = m_parts.rows;
    // Taken out of the cache whether or not it is used, so a kept listing is shown at most once
    // and one for another path is dropped.
    const std::optional<Listing> cached
        = m_listings.contains(tab) ? std::optional<Listing>(m_listings.take(tab)) : std::nullopt;
    if (cached)
        Q_EMIT tabListingsChanged();
    // A sort still running on the old rows must not deliver its result over the new ones.
    rows.cancelBackgroundSort();
    rows.setGitSnapshot(std::nullopt);
    if (cached && cached->path == path) {
        rows.showListing(cached->items, cached->totalSize, cached->path);
        return;
    }
    rows.setItems({});
    rows.setTotalSize(0);
    rows.applySortAndFilter();
}

void PaneTabs::persist()
{
    const PaneLocation& location = m_parts.location;
    QList<SavedTab> saved;
    qint64 activeIndex = 0;
    for (int i = 0; i < location.tabs().size(); ++i) {
        const Tab& tab = location.tabs().at(i);
        const TessalProvider* provider = location.providers().value(tab.id).get();
        SavedTab entry{tab.path, std::nullopt};
        if (!ProviderTraits::of(provider).isLocalDisk) {
            // A record still waiting to connect takes precedence over the one in credentials.
            const PaneLocation::OptionalCredential pending = location.pendingConnection(tab.id);
            const PaneLocation::OptionalCredential record
                = pending ? pending : location.credentials().value(tab.id);
            // Neither an archive nor a connection without a saved record can reopen.
            if (!record)
                continue;
            entry.connection = record->toJson(StoredCredential::DateForm::referenceSeconds);
        }
        // The saved index counts saved entries, not tabs, as some are skipped. With tabs A, X, B
        // where X is skipped and B is active, the saved index is 1. If X is active it stays 0, the
        // nearest saved tab to its left.
        if (i <= location.activeTabIndex())
            activeIndex = saved.size();
        saved.append(std::move(entry));
    }
    m_parts.defaults.setSavedTabs(m_side, saved, activeIndex);
}
