#pragma once

#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/pane/PaneHistory.h"
#include "Quillmast/model/pane/Tab.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

struct PaneStart;
class TessalProvider;

// Where a pane is: the provider and folder it shows, its history, its tabs
// and, per tab, the provider, the saved connection and whether that
// connection still waits to connect. Each value announces its own change;
// a provider is announced on every assignment. GUI thread only.
class PaneLocation : public QObject
{
    Q_OBJECT

public:
    using ProviderRef = std::shared_ptr<TessalProvider>;
    using OptionalCredential = std::optional<StoredCredential>;

    PaneLocation(PaneStart start, QObject* parent = nullptr);

    const QString& currentPath() const { return m_currentPath; }
    // True when the path changed.
    bool setCurrentPath(const QString& path);
    const ProviderRef& provider() const { return m_provider; }
    void setProvider(ProviderRef provider);
    bool isLocalProvider() const;

    // --- history ---
    const PaneHistory& history() const { return m_history; }
    const QStringList& historyStack() const { return m_historyStack; }
    int historyIndex() const { return m_historyIndex; }
    void pushHistory(const QString& path);
    void resetHistory(const QString& path);
    // Steps to the entry and answers its path.
    QString moveInHistory(int index);

    // --- tabs ---
    const QList<Tab>& tabs() const { return m_tabs; }
    void setTabs(QList<Tab> tabs);
    int activeTabIndex() const { return m_activeTabIndex; }
    void setActiveTabIndex(int index);
    std::optional<Tab> activeTab() const;
    // The active tab follows the shown folder; false without one.
    bool updateActiveTab();
    void setActiveTabLoading(bool loading);
    // The folder's name, or for a server's root the provider's name.
    QString tabTitle(const QString& path) const;

    // --- providers and connections per tab ---
    const QHash<QUuid, ProviderRef>& providers() const { return m_providers; }
    const OptionalCredential& activeCredential() const { return m_activeCredential; }
    void setActiveCredential(OptionalCredential credential);
    const QHash<QUuid, OptionalCredential>& credentials() const { return m_credentials; }
    // The tab holds provider with credential from now on.
    void assignTab(const QUuid& tab, ProviderRef provider, OptionalCredential credential);
    // A new tab takes the active tab's provider, record and waiting connection.
    void assignLikeActive(const QUuid& tab);
    // Forgets the tab's provider, record and waiting connection; answers the
    // provider, or null when it was still waiting to connect.
    ProviderRef forgetTab(const QUuid& tab);
    // The pane shows the tab's provider and record; nothing for an unknown tab.
    void adoptTabProvider(const QUuid& tab);
    // The saved connection the tab still waits to connect.
    OptionalCredential pendingConnection(const QUuid& tab) const;
    // The saved connection the active tab still waits to connect.
    OptionalCredential activePendingConnection() const;
    bool forgetPendingConnection(const QUuid& tab);
    const QHash<QUuid, StoredCredential>& pendingConnections() const { return m_pendingConnections; }
    // The provider the waiting tabs of the record hold, if any.
    ProviderRef placeholderFor(const QUuid& recordId) const;
    // Gives the connection to the tabs waiting on placeholder (or, without
    // one, to waiting tabs that hold no provider); true when one took it.
    bool adoptConnection(const ProviderRef& provider, const StoredCredential& record,
                         const ProviderRef& placeholder);

Q_SIGNALS:
    void currentPathChanged();
    void historyStackChanged();
    void historyIndexChanged();
    void providerChanged();
    void providersChanged();
    void tabsChanged();
    void activeTabIndexChanged();
    void activeCredentialChanged();
    void credentialsChanged();
    void pendingConnectionsChanged();

private:
    void setHistory(PaneHistory history);
    void setCredentials(QHash<QUuid, OptionalCredential> credentials);
    void setPendingConnections(QHash<QUuid, StoredCredential> pending);

    QString m_currentPath;
    ProviderRef m_provider;
    PaneHistory m_history;
    QStringList m_historyStack;
    int m_historyIndex = -1;
    QList<Tab> m_tabs;
    int m_activeTabIndex = 0;
    QHash<QUuid, ProviderRef> m_providers;
    OptionalCredential m_activeCredential;
    QHash<QUuid, OptionalCredential> m_credentials;
    // Restored tabs whose saved connection has not connected yet.
    QHash<QUuid, StoredCredential> m_pendingConnections;
};
