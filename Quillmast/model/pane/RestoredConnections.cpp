/*
 * Turns a tab that was restored with only a saved record into a connected one.
 * connectActiveTabIfNeeded wraps connectTab for a listing and narrows its failures; connectTab
 * shares one Attempt per tab among its callers, and attempt() reads the credential, connects a
 * provider and offers it to the pane group. Failures travel in Attempt::failure, so the starter
 * and those who joined rethrow the same one. The pane can close during a co_await, so code after
 * one checks a QPointer to the location before it touches members.
 */
#include "Quillmast/model/pane/RestoredConnections.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/connections/ConnectionKinds.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/pane/PaneGroup.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/core/TessalProvider.h"

#include <QPointer>

// Shared ownership keeps this alive for coroutines that still wait after its entry has left
// m_attempts. The failure is written before done is marked finished, so a resumed waiter can read
// it.
struct RestoredConnections::Attempt
{
    RefreshTask done;
    std::exception_ptr failure;
};

namespace {

bool kindTakesPassword(const StoredCredential& record)
{
    switch (ConnectionKinds::of(record.type).restoreSecret) {
    case ConnectionKind::RestoreSecret::asked: return true;
    case ConnectionKind::RestoreSecret::askedWithoutKeyFile:
        return !record.privateKeyPath || record.privateKeyPath->isEmpty();
    case ConnectionKind::RestoreSecret::neverAsked: return false;
    }
    return false;
}

TessalError asConnectionFailure(std::exception_ptr failure)
{
    // The pointer must not be null, as std::rethrow_exception requires. A standard exception whose
    // what() is "timed out" becomes connectionFailed("timed out"), while a TessalError that is a
    // connection loss keeps its own kind.
    try {
        std::rethrow_exception(failure);
    } catch (const TessalError& error) {
        return error.isConnectionLoss() ? error : TessalError::connectionFailed(error.errorDescription());
    } catch (const std::exception& error) {
        return TessalError::connectionFailed(QString::fromUtf8(error.what()));
    } catch (...) {
        return TessalError::connectionFailed(QStringLiteral("Unknown failure"));
    }
}

}  // namespace

RestoredConnections::RestoredConnections(PaneLocation& location, PaneGroup& group,
                                         KeychainConnectionStore* store, ProviderFactory makeProvider)
    : m_location(location)
    , m_group(group)
    , m_store(store)
    , m_makeProvider(std::move(makeProvider))
{
}

QCoro::Task<> RestoredConnections::connectActiveTabIfNeeded(std::shared_ptr<RefreshTask> listing)
{
    const std::optional<Tab> active = m_location.activeTab();
    // A tab with a running attempt counts as waiting too, so the listing joins that attempt
    // instead of going ahead of it.
    if (!active || (!m_location.pendingConnection(active->id) && !m_attempts.contains(active->id)))
        co_return;
    QPointer<PaneLocation> location(&m_location);
    std::exception_ptr failure;
    try {
        auto connecting = connectTab(active->id, std::nullopt);
        co_await connecting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        throw asConnectionFailure(failure);
    // The tab shown may have changed, or the pane closed, during the wait. The attempt itself has
    // succeeded by then, so only the listing that asked for it ends.
    const bool stillShown = location && location->activeTab() && location->activeTab()->id == active->id;
    if (!stillShown || (listing && listing->isCancelled()))
        throw TessalError::operationCancelled();
}

QCoro::Task<> RestoredConnections::connectTab(QUuid tab, std::optional<QString> password)
{
    if (const std::shared_ptr<Attempt> running = m_attempts.value(tab)) {
        auto finishing = running->done.waitUntilFinished();
        co_await finishing;
        if (running->failure)
            std::rethrow_exception(running->failure);
        co_return;
    }
    const std::optional<StoredCredential> pending = m_location.pendingConnection(tab);
    if (!pending)
        co_return;
    const StoredCredential record = *pending;
    // Read before the first wait, because it identifies the tabs to hand the connection to, and
    // the tab's provider may have changed by the time the connection is made.
    const std::shared_ptr<TessalProvider> placeholder = m_location.providers().value(tab);
    auto running = std::make_shared<Attempt>();
    m_attempts.insert(tab, running);
    Q_EMIT restoreConnectsChanged();
    QPointer<PaneLocation> location(&m_location);
    auto attempting = attempt(running, record, std::move(password), placeholder);
    co_await attempting;
    // This object lives exactly as long as its pane's location.
    if (location) {
        // The entry goes before done is marked finished, so a waiter resumed by that signal can
        // start a new attempt instead of joining this ended one.
        m_attempts.remove(tab);
        Q_EMIT restoreConnectsChanged();
    }
    running->done.markFinished();
    if (running->failure)
        std::rethrow_exception(running->failure);
}

QCoro::Task<> RestoredConnections::attempt(std::shared_ptr<Attempt> attempt, StoredCredential record,
                                           std::optional<QString> password,
                                           std::shared_ptr<TessalProvider> placeholder)
{
    QPointer<PaneLocation> location(&m_location);
    // Copied into the coroutine, since this object and its members may be gone after a co_await.
    KeychainConnectionStore* store = m_store;
    PaneGroup* group = &m_group;
    const ProviderFactory makeProvider = m_makeProvider;
    try {
        const QUuid id = record.id;
        // Without a connection store only the saved record, without a password, is known.
        auto loading = onIoPool(
            [store, id] { return store ? store->loadCredential(id) : std::optional<StoredCredential>(); });
        std::optional<StoredCredential> loaded;
        try {
            loaded = co_await loading;
        } catch (const std::exception&) {
            // An unreadable keychain leaves the saved record, without a password.
        }
        StoredCredential used = loaded.value_or(record);
        if (password && !password->isEmpty())
            used.password = password;
        const std::shared_ptr<TessalProvider> provider = makeProvider(used);
        auto connecting = onIoPool([provider] { provider->connect(); });
        co_await connecting;
        // The location is tested first, so the group is not reached once the pane is gone. A
        // connection that no tab took is closed on a worker instead of staying open unused.
        if (!location || !group->adoptRestoredConnection(provider, used, placeholder)) {
            auto disconnecting = onIoPool([provider] { provider->disconnect(); });
            co_await disconnecting;
        }
    } catch (...) {
        attempt->failure = std::current_exception();
    }
}

QCoro::Task<bool> RestoredConnections::canAskForPassword()
{
    const std::optional<Tab> active = m_location.activeTab();
    const std::optional<StoredCredential> pending
        = active ? m_location.pendingConnection(active->id) : std::nullopt;
    if (!pending)
        co_return false;
    KeychainConnectionStore* store = m_store;
    const QUuid id = pending->id;
    // An unreadable keychain counts as no stored password, so the prompt is still offered for
    // kinds that take one.
    auto reading = onIoPool([store, id] {
        try {
            return store && store->hasPassword(id);
        } catch (const std::exception&) {
            return false;
        }
    });
    const bool stored = co_await reading;
    co_return !stored && kindTakesPassword(*pending);
}

std::shared_ptr<TessalProvider> RestoredConnections::placeholderFor(const QUuid& recordId) const
{
    return m_location.placeholderFor(recordId);
}

bool RestoredConnections::adopt(const std::shared_ptr<TessalProvider>& provider,
                                const StoredCredential& record,
                                const std::shared_ptr<TessalProvider>& placeholder)
{
    return m_location.adoptConnection(provider, record, placeholder);
}
