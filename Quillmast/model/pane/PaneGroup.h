#pragma once

#include <QList>

#include <functional>
#include <memory>

class QObject;
class RestoredConnections;
struct StoredCredential;
class TessalProvider;

// The panes that may share provider objects (both panes of the window share
// one local provider). A pane asks it before disconnecting a provider, so a
// connection stays open while any tab of any pane still shows it.
// GUI thread only.
class PaneGroup
{
public:
    static PaneGroup& shared();

    // The pane's restored connections are shared with the other panes;
    // holds answers whether the pane shows a provider or holds it for a tab.
    void add(const QObject* pane, std::function<bool(const TessalProvider*)> holds,
             RestoredConnections& restored);
    void remove(const QObject* pane);
    // Whether a pane other than pane shows provider or holds it for a tab.
    bool isHeldByOtherPane(const QObject* pane, const TessalProvider* provider) const;

    // The placeholder a pane's restored tabs of this record wait on, so both
    // panes share one; a new unconnected provider when no pane has one.
    std::shared_ptr<TessalProvider> restoredPlaceholder(
        const StoredCredential& record,
        const std::function<std::shared_ptr<TessalProvider>(const StoredCredential&)>& makeProvider) const;
    // Hands a restored connection to every tab of every pane that waited on
    // placeholder; false when no tab took it.
    bool adoptRestoredConnection(const std::shared_ptr<TessalProvider>& provider,
                                 const StoredCredential& record,
                                 const std::shared_ptr<TessalProvider>& placeholder) const;

private:
    struct Member
    {
        const QObject* pane;
        std::function<bool(const TessalProvider*)> holds;
        RestoredConnections* restored;
    };

    QList<Member> m_panes;
};
