#include "Quillmast/model/pane/RestoredConnections.h"

#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/pane/PaneGroup.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/core/TessalProvider.h"

#include <QPointer>

struct RestoredConnections::Attempt
{
    RefreshTask done;
    std::exception_ptr failure;
};

namespace {

using Type = StoredCredential::CredentialType;

bool kindTakesPassword(const StoredCredential& record)
{
    switch (record.type) {
    case Type::s3:
    case Type::ftp:
    case Type::webdav:
    case Type::smb:
    case Type::afp:
    case Type::rackspace: return true;
    case Type::sftp: return !record.privateKeyPath || record.privateKeyPath->isEmpty();
    case Type::nfs:
    case Type::googleDrive:
    case Type::oneDrive:
    case Type::dropbox: return false;
    }
    return false;
}

TessalError asConnectionFailure(std::exception_ptr failure)
{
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

RestoredConnections::RestoredConnections(PaneManager& pane, KeychainConnectionStore* store)
    : m_pane(pane)
    , m_store(store)
{
}

QCoro::Task<> RestoredConnections::connectActiveTabIfNeeded(std::shared_ptr<RefreshTask> listing)
{
    const std::optional<Tab> active = m_pane.activeTab();
    if (!active || (!m_pane.m_pendingConnections.contains(active->id) && !m_attempts.contains(active->id)))
        co_return;
    QPointer<PaneManager> pane(&m_pane);
    std::exception_ptr failure;
    try {
        auto connecting = connectTab(active->id, std::nullopt);
        co_await connecting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        throw asConnectionFailure(failure);
    const bool stillShown = pane && pane->activeTab() && pane->activeTab()->id == active->id;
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
    const auto pending = m_pane.m_pendingConnections.constFind(tab);
    if (pending == m_pane.m_pendingConnections.cend())
        co_return;
    const StoredCredential record = *pending;
    const ProviderRef placeholder = m_pane.m_providers.value(tab);
    auto running = std::make_shared<Attempt>();
    m_attempts.insert(tab, running);
    QPointer<PaneManager> pane(&m_pane);
    auto attempting = attempt(running, record, std::move(password), placeholder);
    co_await attempting;
    // This object lives exactly as long as its pane.
    if (pane)
        m_attempts.remove(tab);
    running->done.markFinished();
    if (running->failure)
        std::rethrow_exception(running->failure);
}

QCoro::Task<> RestoredConnections::attempt(std::shared_ptr<Attempt> attempt, StoredCredential record,
                                           std::optional<QString> password, ProviderRef placeholder)
{
    QPointer<PaneManager> pane(&m_pane);
    KeychainConnectionStore* store = m_store;
    PaneGroup* group = m_pane.m_group;
    const auto makeProvider = m_pane.m_providerFactory;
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
        const ProviderRef provider = makeProvider(used);
        auto connecting = onIoPool([provider] { provider->connect(); });
        co_await connecting;
        if (!pane || !group->adoptRestoredConnection(provider, used, placeholder)) {
            auto disconnecting = onIoPool([provider] { provider->disconnect(); });
            co_await disconnecting;
        }
    } catch (...) {
        attempt->failure = std::current_exception();
    }
}

QCoro::Task<bool> RestoredConnections::canAskForPassword()
{
    const std::optional<StoredCredential> pending = m_pane.pendingRestoredConnection();
    if (!pending)
        co_return false;
    KeychainConnectionStore* store = m_store;
    const QUuid id = pending->id;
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
    const PaneManager& pane = m_pane;
    for (auto it = pane.m_pendingConnections.cbegin(); it != pane.m_pendingConnections.cend(); ++it) {
        if (it.value().id == recordId)
            return pane.m_providers.value(it.key());
    }
    return nullptr;
}

bool RestoredConnections::adopt(const std::shared_ptr<TessalProvider>& provider,
                                const StoredCredential& record,
                                const std::shared_ptr<TessalProvider>& placeholder)
{
    PaneManager& pane = m_pane;
    bool adopted = false;
    for (const Tab& tab : std::as_const(pane.m_tabs)) {
        if (!pane.m_pendingConnections.contains(tab.id))
            continue;
        const auto held = pane.m_providers.constFind(tab.id);
        const bool waits = held != pane.m_providers.cend() ? *held == placeholder : !placeholder;
        if (!waits)
            continue;
        pane.m_providers.insert(tab.id, provider);
        pane.m_credentials.insert(tab.id, record);
        pane.m_pendingConnections.remove(tab.id);
        adopted = true;
    }
    if (!adopted)
        return false;
    Q_EMIT pane.providersChanged();
    const std::optional<Tab> active = pane.activeTab();
    if (active && pane.m_providers.value(active->id) == provider) {
        pane.setProvider(provider);
        pane.setActiveCredential(record);
    }
    return true;
}
