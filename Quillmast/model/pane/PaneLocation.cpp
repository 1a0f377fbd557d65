/*
 * Keeps a pane's place and announces what changes in it. The maps by tab id hold what each tab
 * has, while m_provider and m_activeCredential are what the pane shows, so changing a map alone
 * does not change the view until adoptTabProvider() or adoptConnection() copies it over. Lists and
 * maps are mostly edited as a copy and handed to a setter, which compares old with new and signals
 * only a real difference. The path, the history and the tab's title are separate steps for the
 * caller.
 */
#include "Quillmast/model/pane/PaneLocation.h"

#include "Quillmast/model/pane/PaneStartup.h"
#include "TessalCore/core/PathComponents.h"
#include "TessalCore/core/TessalProvider.h"

PaneLocation::PaneLocation(PaneStart start, QObject* parent)
    : QObject(parent)
    , m_currentPath(std::move(start.currentPath))
    , m_tabs(std::move(start.tabs))
    , m_activeTabIndex(start.activeTabIndex)
    , m_providers(std::move(start.providers))
    , m_credentials(std::move(start.credentials))
    , m_pendingConnections(std::move(start.pendingConnections))
{
    // at() needs a valid index, so the start must bring at least one tab. The provider is set
    // before resetHistory(), which stores it with the first entry; a tab without one leaves it
    // null.
    const QUuid active = m_tabs.at(m_activeTabIndex).id;
    m_provider = m_providers.value(active);
    m_activeCredential = m_credentials.value(active);
    resetHistory(m_currentPath);
}

bool PaneLocation::setCurrentPath(const QString& path)
{
    if (m_currentPath == path)
        return false;
    m_currentPath = path;
    Q_EMIT currentPathChanged();
    return true;
}

void PaneLocation::setProvider(ProviderRef provider)
{
    m_provider = std::move(provider);
    Q_EMIT providerChanged();
}

bool PaneLocation::isLocalProvider() const
{
    return ProviderTraits::of(m_provider.get()).isLocalDisk;
}

// --- history ---

void PaneLocation::setHistory(PaneHistory history)
{
    m_history = std::move(history);
    // The stack and the index are derived from m_history, which is already replaced when the first
    // signal goes out. In a slot of the stack's signal historyIndex() still gives the old index.
    // Stepping back from 1 to 0 in an unchanged stack signals the index alone.
    QStringList stack = m_history.paths();
    if (m_historyStack != stack) {
        m_historyStack = std::move(stack);
        Q_EMIT historyStackChanged();
    }
    if (m_historyIndex != m_history.index()) {
        m_historyIndex = m_history.index();
        Q_EMIT historyIndexChanged();
    }
}

void PaneLocation::pushHistory(const QString& path)
{
    PaneHistory history = m_history;
    history.push(path, m_provider);
    setHistory(std::move(history));
}

void PaneLocation::resetHistory(const QString& path)
{
    PaneHistory history;
    history.reset(path, m_provider);
    setHistory(std::move(history));
}

// Moves only the history: the current path stays as it is, and the caller sets it from the answer.
QString PaneLocation::moveInHistory(int index)
{
    PaneHistory history = m_history;
    history.moveTo(index);
    setHistory(std::move(history));
    return m_history.pathAt(index);
}

// --- tabs ---

void PaneLocation::setTabs(QList<Tab> tabs)
{
    if (m_tabs == tabs)
        return;
    m_tabs = std::move(tabs);
    Q_EMIT tabsChanged();
}

void PaneLocation::setActiveTabIndex(int index)
{
    if (m_activeTabIndex == index)
        return;
    m_activeTabIndex = index;
    Q_EMIT activeTabIndexChanged();
}

std::optional<Tab> PaneLocation::activeTab() const
{
    if (m_activeTabIndex < 0 || m_activeTabIndex >= m_tabs.size())
        return std::nullopt;
    return m_tabs.at(m_activeTabIndex);
}

bool PaneLocation::updateActiveTab()
{
    if (m_activeTabIndex < 0 || m_activeTabIndex >= m_tabs.size())
        return false;
    QList<Tab> tabs = m_tabs;
    tabs[m_activeTabIndex].path = m_currentPath;
    tabs[m_activeTabIndex].title = tabTitle(m_currentPath);
    setTabs(std::move(tabs));
    return true;
}

void PaneLocation::setActiveTabLoading(bool loading)
{
    if (m_activeTabIndex < 0 || m_activeTabIndex >= m_tabs.size())
        return;
    QList<Tab> tabs = m_tabs;
    tabs[m_activeTabIndex].isLoading = loading;
    setTabs(std::move(tabs));
}

QString PaneLocation::tabTitle(const QString& path) const
{
    if (isLocalProvider())
        return PathComponents::last(path);
    // On a server /srv/www is named by its last component, while / or an empty path takes the
    // provider's name, so a provider must be set by then.
    if (!path.isEmpty() && path != QLatin1String("/"))
        return PathComponents::last(path);
    return m_provider->displayName();
}

// --- providers and connections per tab ---

void PaneLocation::setActiveCredential(OptionalCredential credential)
{
    if (m_activeCredential == credential)
        return;
    m_activeCredential = std::move(credential);
    Q_EMIT activeCredentialChanged();
}

void PaneLocation::assignTab(const QUuid& tab, ProviderRef provider, OptionalCredential credential)
{
    // insert() replaces what the tab held. The credential goes in even when it is nullopt, so a
    // key in m_credentials does not mean a saved connection.
    m_providers.insert(tab, std::move(provider));
    Q_EMIT providersChanged();
    QHash<QUuid, OptionalCredential> credentials = m_credentials;
    credentials.insert(tab, std::move(credential));
    setCredentials(std::move(credentials));
}

void PaneLocation::assignLikeActive(const QUuid& tab)
{
    // Where the active tab waits, the new tab shares its placeholder provider. adoptConnection()
    // matches waiting tabs by that pointer, so one connection later serves both.
    const OptionalCredential pending = activeTab() ? pendingConnection(activeTab()->id) : std::nullopt;
    assignTab(tab, m_provider, m_activeCredential);
    if (!pending)
        return;
    QHash<QUuid, StoredCredential> waiting = m_pendingConnections;
    waiting.insert(tab, *pending);
    setPendingConnections(std::move(waiting));
}

PaneLocation::ProviderRef PaneLocation::forgetTab(const QUuid& tab)
{
    const ProviderRef provider = m_providers.take(tab);
    Q_EMIT providersChanged();
    QHash<QUuid, OptionalCredential> credentials = m_credentials;
    credentials.remove(tab);
    setCredentials(std::move(credentials));
    // A connection still pending never opened: there is nothing to close.
    const bool wasPending = forgetPendingConnection(tab);
    return wasPending ? nullptr : provider;
}

void PaneLocation::adoptTabProvider(const QUuid& tab)
{
    const auto provider = m_providers.constFind(tab);
    if (provider == m_providers.cend())
        return;
    setProvider(*provider);
    setActiveCredential(m_credentials.value(tab));
}

bool PaneLocation::forgetPendingConnection(const QUuid& tab)
{
    if (!m_pendingConnections.contains(tab))
        return false;
    QHash<QUuid, StoredCredential> waiting = m_pendingConnections;
    waiting.remove(tab);
    setPendingConnections(std::move(waiting));
    return true;
}

void PaneLocation::setCredentials(QHash<QUuid, OptionalCredential> credentials)
{
    if (m_credentials == credentials)
        return;
    m_credentials = std::move(credentials);
    Q_EMIT credentialsChanged();
}

void PaneLocation::setPendingConnections(QHash<QUuid, StoredCredential> pending)
{
    if (m_pendingConnections == pending)
        return;
    m_pendingConnections = std::move(pending);
    Q_EMIT pendingConnectionsChanged();
}

PaneLocation::OptionalCredential PaneLocation::pendingConnection(const QUuid& tab) const
{
    const auto pending = m_pendingConnections.constFind(tab);
    return pending == m_pendingConnections.cend() ? std::nullopt : OptionalCredential(*pending);
}

PaneLocation::OptionalCredential PaneLocation::activePendingConnection() const
{
    const std::optional<Tab> active = activeTab();
    return active ? pendingConnection(active->id) : std::nullopt;
}

PaneLocation::ProviderRef PaneLocation::placeholderFor(const QUuid& recordId) const
{
    // Null has two meanings here: no tab waits for the record, or the one found holds no provider.
    // adoptConnection() takes a null placeholder for the second case. Hash order is unspecified,
    // so with several matches it is not fixed which one answers.
    for (auto it = m_pendingConnections.cbegin(); it != m_pendingConnections.cend(); ++it) {
        if (it.value().id == recordId)
            return m_providers.value(it.key());
    }
    return nullptr;
}

bool PaneLocation::adoptConnection(const ProviderRef& provider, const StoredCredential& record,
                                   const ProviderRef& placeholder)
{
    bool adopted = false;
    QHash<QUuid, OptionalCredential> credentials = m_credentials;
    QHash<QUuid, StoredCredential> waiting = m_pendingConnections;
    for (const Tab& tab : std::as_const(m_tabs)) {
        if (!waiting.contains(tab.id))
            continue;
        const auto held = m_providers.constFind(tab.id);
        // With P as placeholder, waiting tabs A and B that hold P match, and tab C that holds Q
        // goes on waiting. With a null placeholder, a waiting tab matches that has no entry or a
        // null one.
        const bool waits = held != m_providers.cend() ? *held == placeholder : !placeholder;
        if (!waits)
            continue;
        m_providers.insert(tab.id, provider);
        credentials.insert(tab.id, record);
        waiting.remove(tab.id);
        adopted = true;
    }
    if (!adopted)
        return false;
    // Signalled after the loop, once for however many tabs took the connection. m_providers is
    // already changed in place, but slots of this signal still see the old credentials and waiting
    // connections.
    Q_EMIT providersChanged();
    setCredentials(std::move(credentials));
    setPendingConnections(std::move(waiting));
    const std::optional<Tab> active = activeTab();
    if (active && m_providers.value(active->id) == provider) {
        setProvider(provider);
        setActiveCredential(record);
    }
    return true;
}
