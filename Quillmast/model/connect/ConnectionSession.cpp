/*
 * Runs the blocking work of a connection dialog on the I/O pool and hands back values. Each
 * coroutine copies what its job needs into the lambda, so no job touches the session itself. The
 * keychain store is a raw pointer, though, and must outlive running jobs. connectProvider and
 * testConnection share attempt; the save template goes through store, which posts the change
 * notice.
 */
#include "Quillmast/model/connect/ConnectionSession.h"

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/connections/UserMessage.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/runtime/NotificationCenter.h"

ConnectionSession::ConnectionSession(StoredCredential::CredentialType kind,
                                     ConnectionSessionServices services, QObject* parent)
    : QObject(parent)
    , m_kind(kind)
    , m_services(std::move(services))
{
}

ConnectionSession::~ConnectionSession() = default;

QCoro::Task<ConnectionSession::Saved> ConnectionSession::loadSaved()
{
    KeychainConnectionStore* store = m_services.connections;
    const QString configPath = m_services.sshConfigPath;
    const StoredCredential::CredentialType kind = m_kind;
    auto reading = onIoPool([store, configPath, kind] {
        Saved saved;
        // Read before the store check and outside the try, so the hosts are offered even without a
        // keychain.
        if (!configPath.isEmpty())
            saved.configHosts = SSHConfig::hosts(configPath);
        if (!store)
            return saved;
        // The credentials are assigned first, so a failure in allGroupNames keeps those already
        // read.
        try {
            saved.credentials = store->loadCredentials(kind);
            saved.groupNames = store->allGroupNames();
        } catch (const std::exception&) {
            // Without a keychain the session still connects; it offers nothing saved.
        }
        return saved;
    });
    co_return co_await reading;
}

QCoro::Task<std::optional<StoredCredential>> ConnectionSession::loadConnection(QUuid id)
{
    KeychainConnectionStore* store = m_services.connections;
    if (!store)
        co_return std::nullopt;
    auto loading = onIoPool([store, id]() -> std::optional<StoredCredential> {
        try {
            return store->loadCredential(id);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    });
    co_return co_await loading;
}

QCoro::Task<std::optional<ConnectionSession::Failure>>
ConnectionSession::connectProvider(ProviderRef provider, QString host)
{
    return attempt(std::move(provider), std::move(host), false);
}

QString ConnectionSession::Failure::alertText() const
{
    // Avoids a doubled prefix: "timed out" becomes "Connection failed: timed out", while a message
    // that already starts so is returned unchanged. The comparison is case-sensitive.
    static const QString prefix = QStringLiteral("Connection failed: ");
    return message.startsWith(prefix) ? message : prefix + message;
}

QCoro::Task<std::optional<ConnectionSession::Failure>> ConnectionSession::testConnection(ProviderRef provider,
                                                                                         QString host)
{
    return attempt(std::move(provider), std::move(host), true);
}

QCoro::Task<std::optional<ConnectionSession::Failure>>
ConnectionSession::attempt(ProviderRef provider, QString host, bool disconnectAfter)
{
    // The job holds its own reference, so provider stays alive until the work ends. In a test, an
    // exception from disconnect counts as a failure too.
    auto connecting = onIoPool([provider, disconnectAfter] {
        provider->connect();
        if (disconnectAfter)
            provider->disconnect();
    });
    try {
        co_await connecting;
    } catch (...) {
        co_return Failure{host, userMessage(std::current_exception())};
    }
    co_return std::nullopt;
}

QCoro::Task<> ConnectionSession::store(std::function<bool(KeychainConnectionStore*)> saving)
{
    // The session may be destroyed during the await, so it is watched from before it and checked
    // before announceChange reads m_services.
    QPointer<ConnectionSession> self(this);
    KeychainConnectionStore* store = m_services.connections;
    auto storing = onIoPool([saving = std::move(saving), store] { return saving(store); });
    // An exception from saving is not caught here and reaches whoever awaits the save.
    const bool stored = co_await storing;
    if (self && stored)
        announceChange();
}

QCoro::Task<std::optional<QString>> ConnectionSession::remove(QUuid id)
{
    KeychainConnectionStore* store = m_services.connections;
    // Without a store the answer is the same as after a removal: no error.
    if (!store)
        co_return std::nullopt;
    auto removing = onIoPool([store, id] { store->deleteCredential(id); });
    try {
        co_await removing;
    } catch (...) {
        co_return userMessage(std::current_exception());
    }
    co_return std::nullopt;
}

void ConnectionSession::announceChange() const
{
    // No context means no notice; a context without its own center posts to the default one.
    if (const WindowContext* context = m_services.context)
        (context->notifications ? *context->notifications : NotificationCenter::defaultCenter())
            .post(connectionsDidChange);
}
