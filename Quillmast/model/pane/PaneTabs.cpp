#include "Quillmast/model/pane/PaneTabs.h"

#include "Quillmast/model/pane/PaneDefaults.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/pane/PaneNavigator.h"
#include "TessalCore/core/PathComponents.h"
#include "TessalCore/local/LocalProvider.h"

#include <typeinfo>

PaneTabs::PaneTabs(PaneManager& pane)
    : m_pane(pane)
{
}

QString PaneTabs::tabTitle(const QString& path) const
{
    const TessalProvider& provider = *m_pane.provider();
    if (typeid(provider) == typeid(LocalProvider))
        return PathComponents::last(path);
    if (!path.isEmpty() && path != QLatin1String("/"))
        return PathComponents::last(path);
    return provider.displayName();
}

void PaneTabs::addTab(const std::optional<QString>& path)
{
    PaneManager& pane = m_pane;
    const QString folder = path.value_or(pane.currentPath());
    const Tab tab(folder);
    std::optional<StoredCredential> pending;
    if (const auto active = pane.activeTab()) {
        const auto found = pane.m_pendingConnections.constFind(active->id);
        if (found != pane.m_pendingConnections.cend())
            pending = *found;
    }
    QList<Tab> tabs = pane.tabs();
    tabs.append(tab);
    pane.setTabs(std::move(tabs));
    pane.m_providers.insert(tab.id, pane.provider());
    Q_EMIT pane.providersChanged();
    pane.m_credentials.insert(tab.id, pane.activeCredential());
    if (pending)
        pane.m_pendingConnections.insert(tab.id, *pending);
    pane.setActiveTabIndex(int(pane.tabs().size()) - 1);
    pane.persistTabs();
    pane.navigate(folder);
}

void PaneTabs::closeTab(int index)
{
    PaneManager& pane = m_pane;
    QList<Tab> tabs = pane.tabs();
    if (tabs.size() < 2 || index < 0 || index >= tabs.size())
        return;
    const Tab closed = tabs.takeAt(index);
    pane.setTabs(tabs);
    m_listings.remove(closed.id);
    const ProviderRef provider = pane.m_providers.take(closed.id);
    Q_EMIT pane.providersChanged();
    pane.m_credentials.remove(closed.id);
    const bool wasPending = pane.m_pendingConnections.remove(closed.id) > 0;
    // A connection still pending never opened: there is nothing to close.
    if (provider && !wasPending)
        pane.disconnectIfUnheld(provider);

    int active = pane.activeTabIndex();
    if (active < tabs.size()) {
        if (index < active)
            --active;
    } else {
        active = int(tabs.size()) - 1;
    }
    pane.setActiveTabIndex(active);
    adoptTabProvider(tabs.at(active).id);
    pane.persistTabs();
    showActiveTab();
}

void PaneTabs::moveTab(int from, int to)
{
    PaneManager& pane = m_pane;
    QList<Tab> tabs = pane.tabs();
    if (from == to || from < 0 || to < 0 || from >= tabs.size() || to >= tabs.size())
        return;
    const std::optional<Tab> active = pane.activeTab();
    tabs.move(from, to);
    pane.setTabs(tabs);
    if (active) {
        for (int i = 0; i < tabs.size(); ++i) {
            if (tabs.at(i).id == active->id) {
                pane.setActiveTabIndex(i);
                break;
            }
        }
    }
    pane.persistTabs();
}

void PaneTabs::switchTab(int index)
{
    PaneManager& pane = m_pane;
    if (index < 0 || index >= pane.tabs().size() || index == pane.activeTabIndex())
        return;
    cacheLeavingTab();
    pane.setActiveTabIndex(index);
    pane.setSelectedIndices({});
    const Tab arriving = pane.tabs().at(index);
    showCachedListing(arriving.id, arriving.path);
    adoptTabProvider(arriving.id);
    pane.persistTabs();
    showActiveTab();
}

void PaneTabs::nextTab()
{
    switchTab((m_pane.activeTabIndex() + 1) % int(m_pane.tabs().size()));
}

void PaneTabs::previousTab()
{
    const int active = m_pane.activeTabIndex();
    switchTab(active == 0 ? int(m_pane.tabs().size()) - 1 : active - 1);
}

void PaneTabs::showActiveTab()
{
    const std::optional<Tab> active = m_pane.activeTab();
    if (!active)
        return;
    if (active->path == m_pane.currentPath())
        m_pane.startRefresh();
    else
        m_pane.navigate(active->path);
}

// Only a clean listing is worth showing again: one still loading, failed
// or virtual would show the wrong rows.
void PaneTabs::cacheLeavingTab()
{
    const PaneManager& pane = m_pane;
    const std::optional<Tab> leaving = pane.activeTab();
    if (!leaving || pane.isLoading() || pane.error() || pane.isVirtualView())
        return;
    m_listings.insert(leaving->id, Listing{pane.currentPath(), pane.items(), pane.totalSize()});
}

void PaneTabs::showCachedListing(const QUuid& tab, const QString& path)
{
    PaneManager& pane = m_pane;
    const std::optional<Listing> cached
        = m_listings.contains(tab) ? std::optional<Listing>(m_listings.take(tab)) : std::nullopt;
    pane.cancelBackgroundSort();
    if (cached && cached->path == path) {
        pane.setItems(cached->items);
        pane.m_listedFolder = cached->path;
        pane.setTotalSize(cached->totalSize);
    } else {
        pane.setItems({});
        pane.setTotalSize(0);
    }
    pane.applySortAndFilter();
}

void PaneTabs::adoptTabProvider(const QUuid& tab)
{
    PaneManager& pane = m_pane;
    const auto provider = pane.m_providers.constFind(tab);
    if (provider == pane.m_providers.cend())
        return;
    pane.setProvider(*provider);
    pane.setActiveCredential(pane.m_credentials.value(tab));
}

void PaneTabs::persist()
{
    const PaneManager& pane = m_pane;
    QList<SavedTab> saved;
    qint64 activeIndex = 0;
    for (int i = 0; i < pane.m_tabs.size(); ++i) {
        const Tab& tab = pane.m_tabs.at(i);
        const TessalProvider* provider = pane.m_providers.value(tab.id).get();
        SavedTab entry{tab.path, std::nullopt};
        if (!provider || typeid(*provider) != typeid(LocalProvider)) {
            const auto pending = pane.m_pendingConnections.constFind(tab.id);
            const OptionalCredential record = pending != pane.m_pendingConnections.cend()
                ? OptionalCredential(*pending)
                : pane.m_credentials.value(tab.id);
            // Neither an archive nor a connection without a saved record can reopen.
            if (!record)
                continue;
            entry.connection = record->toJson(StoredCredential::DateForm::referenceSeconds);
        }
        if (i <= pane.m_activeTabIndex)
            activeIndex = saved.size();
        saved.append(std::move(entry));
    }
    pane.m_paneDefaults->setSavedTabs(pane.m_side, saved, activeIndex);
}
