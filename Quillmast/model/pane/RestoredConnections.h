#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class KeychainConnectionStore;
class PaneGroup;
class PaneLocation;
class RefreshTask;
struct StoredCredential;
class TessalProvider;

// Connects the restored server tabs of a pane on their first listing: the
// record is read again from the keychain by its id (password included),
// connected on a worker, and the connection taken over by every restored
// tab, of this pane or the other, that waited on the same placeholder.
// At most one attempt runs per tab. GUI thread only.
class RestoredConnections : public QObject
{
    Q_OBJECT

public:
    using ProviderFactory = std::function<std::shared_ptr<TessalProvider>(const StoredCredential&)>;

    // Without a store, tabs connect with their saved record and no password.
    RestoredConnections(PaneLocation& location, PaneGroup& group, KeychainConnectionStore* store,
                        ProviderFactory makeProvider);

    // Before a listing: connects the active tab when it still waits. A
    // failure of the connection-loss kind passes unchanged, any other
    // becomes connectionFailed; a success that no longer concerns the
    // tab shown ends in operationCancelled.
    QCoro::Task<> connectActiveTabIfNeeded(std::shared_ptr<RefreshTask> listing);
    // A non-empty password replaces the stored one.
    QCoro::Task<> connectTab(QUuid tab, std::optional<QString> password);
    // Whether a prompt for the active tab's password makes sense. Reads the
    // keychain on a worker and writes nothing.
    QCoro::Task<bool> canAskForPassword();

    // The provider this pane's restored tabs of the record wait on, if any.
    std::shared_ptr<TessalProvider> placeholderFor(const QUuid& recordId) const;
    // Gives the connection to the tabs waiting on placeholder (or, without
    // one, to waiting tabs that hold no provider); true when one took it.
    bool adopt(const std::shared_ptr<TessalProvider>& provider, const StoredCredential& record,
               const std::shared_ptr<TessalProvider>& placeholder);

Q_SIGNALS:
    // An attempt to connect a tab started or ended.
    void restoreConnectsChanged();

private:
    struct Attempt;

    QCoro::Task<> attempt(std::shared_ptr<Attempt> attempt, StoredCredential record,
                          std::optional<QString> password, std::shared_ptr<TessalProvider> placeholder);

    PaneLocation& m_location;
    PaneGroup& m_group;
    KeychainConnectionStore* m_store;
    ProviderFactory m_makeProvider;
    QHash<QUuid, std::shared_ptr<Attempt>> m_attempts;
};
