/*
 * Moves a window's panes between the local disk and servers, with coroutines that connect a
 * provider, choose a start folder and hand both to showInPane. Sidebar settings, typed addresses
 * and workspace panes first become a StoredCredential, from which the provider is built. Blocking
 * work waits on the I/O pool, and the connector or a pane may be gone afterwards; what later steps
 * need is therefore copied into a Leaving and QPointers beforehand, and the pointers are tested
 * after the wait. A provider that transfers still hold when its pane leaves it is disconnected
 * once TransferHolds reports its release.
 */
#include "Quillmast/model/connect/PaneConnector.h"

#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/batch/TransferHolds.h"
#include "Quillmast/model/connect/AccountName.h"
#include "Quillmast/model/connect/ConnectionAlerts.h"
#include "Quillmast/model/connect/ConnectionSession.h"
#include "Quillmast/model/connect/Workspace.h"
#include "Quillmast/model/connections/ConnectionKinds.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/connections/TrimmedBlanks.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/ProviderTraits.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/sftp/SSHConfig.h"

#include <QThreadPool>

#include <algorithm>

namespace {

using Type = StoredCredential::CredentialType;

// A decimal integer with an optional sign; 0 when there is none.
qint64 portOf(const QString& text)
{
    // Text that is no number and a number too large for qint64 both give 0, so settingsRecord
    // turns "abc" into 22 for SFTP and 21 for FTP.
    bool ok = false;
    const qint64 port = text.toLongLong(&ok, 10);
    return ok ? port : 0;
}

// Tells a missing key from an empty value: the first gives none, the second an empty string.
std::optional<QString> setting(const PaneConnector::ConnectionSettings& config, const char* key)
{
    const auto found = config.constFind(QLatin1String(key));
    return found == config.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

StoredCredential::CredentialType credentialType(const ServerAddress& address)
{
    // FTPS addresses have no credential type of their own; they share Type::ftp, and only the TLS
    // mark tells their records apart.
    return address.kind == ServerAddress::Kind::sftp ? Type::sftp : Type::ftp;
}

// An FTP record keeps its TLS choice in privateKeyPath, as the text "tls" that addressRecord also
// writes. Any other text there, such as a key's path, counts as no TLS.
bool savedMatch(const StoredCredential& credential, const ServerAddress& address)
{
    return address.matches(credential.host, credential.port, credential.username,
                           credential.privateKeyPath == QLatin1String("tls"));
}

}  // namespace

PaneConnector::PaneConnector(DualPaneController& panes, PaneConnectorServices services, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_services(std::move(services))
{
    // Both defaults are settled once here, so sftpUser can use the values without testing for
    // empty ones.
    if (m_services.sshConfigPath.isEmpty())
        m_services.sshConfigPath = AppPaths::homeDir() + QStringLiteral("/.ssh/config");
    if (m_services.loginName.isEmpty())
        m_services.loginName = accountLoginName();
}

// --- a connected provider ---

QCoro::Task<> PaneConnector::openRemoteConnection(ProviderRef provider,
                                                  std::optional<StoredCredential> credential)
{
    // Read now: the connector may be gone once a step below has waited.
    const Leaving leave = leaving();
    // Both panes are fixed before the first wait: if the user changes sides while the start folder
    // is probed, the connection still opens in the pane that was active at the call.
    QPointer<PaneManager> active = &m_panes.activePaneManager();
    QPointer<PaneManager> other = &m_panes.inactivePaneManager();
    const QString folder = co_await remoteStartPath(credential, provider);
    if (!active)
        co_return;
    // From here on only locals and static functions are used, so the connector may be destroyed
    // without stopping the paired folder from opening.
    co_await showInPane(leave, active, provider, folder, credential);
    co_await openPairedLocalFolder(leave, credential, other);
}

QCoro::Task<QString> PaneConnector::remoteStartPath(std::optional<StoredCredential> credential,
                                                    ProviderRef provider)
{
    if (!credential || !credential->initialPath)
        co_return QStringLiteral("/");
    QString path = trimmedBlanks(*credential->initialPath);
    if (path.isEmpty())
        co_return QStringLiteral("/");
    // A folder saved as "/www/" is probed and opened as "/www". The size test keeps "/" itself
    // from becoming an empty path.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // The lambda runs on a pool thread and holds its own copies of the provider pointer and the
    // path. A folder that is not found falls back to the root and does not fail the connection.
    auto probe = onIoPool([provider, path] { return provider->exists(path); });
    const bool exists = co_await probe;
    co_return exists ? path : QStringLiteral("/");
}

QCoro::Task<> PaneConnector::openPairedLocalFolder(Leaving leaving,
                                                   std::optional<StoredCredential> credential,
                                                   QPointer<PaneManager> pane)
{
    if (!credential || !credential->localPath)
        co_return;
    QString path = credential->localPath->trimmed();
    if (path.isEmpty())
        co_return;
    // Replaces just the first character: with the home folder "/home/me", "~/Sites" becomes
    // "/home/me/Sites".
    if (path.startsWith(QLatin1Char('~')))
        path = AppPaths::homeDir() + path.mid(1);
    auto probe = onIoPool([path] { return LocalFileInfo::isFolder(path); });
    const bool isFolder = co_await probe;
    // A missing folder, or a path that is a plain file, leaves the pane as it is, without an
    // alert.
    if (!isFolder || !pane)
        co_return;
    // A pane already on the local disk keeps its provider and only changes folder. Any other
    // provider has to be left through showInPane, so that transfers still using it are respected.
    if (pane->isLocalProvider())
        co_await pane->navigate(path);
    else
        co_await showInPane(leaving, pane, localDisk(), path, std::nullopt);
}

// --- saved connections from the sidebar ---

QCoro::Task<> PaneConnector::openSavedConnection(QString type, ConnectionSettings config)
{
    QPointer<PaneConnector> self(this);
    std::optional<StoredCredential> record;
    // A missing or malformed id parses to a null QUuid, which skips the keychain and connects from
    // the settings alone.
    const QUuid id = QUuid::fromString(config.value(QStringLiteral("id")));
    if (KeychainConnectionStore* store = m_services.connections; store && !id.isNull()) {
        auto load = onIoPool([store, id] { return store->loadCredential(id); });
        try {
            record = co_await load;
        } catch (const std::exception&) {
            // An unreadable keychain leaves the settings to connect with.
        }
    }
    // connectWithConfig reads members, so the connector must still exist after the keychain read.
    if (!self)
        co_return;
    if (record)
        co_await connectWithConfig(type, config, record->password, record->nickname, record);
    else
        co_await connectWithConfig(type, config, std::nullopt, std::nullopt, std::nullopt);
}

std::optional<StoredCredential> PaneConnector::settingsRecord(const QString& type,
                                                              const ConnectionSettings& config,
                                                              const std::optional<QString>& password,
                                                              const std::optional<QString>& nickname)
{
    const std::optional<Type> kind = StoredCredential::fromRaw(type);
    if (!kind)
        return std::nullopt;
    qint64 port = portOf(config.value(QStringLiteral("port")));
    QString username = config.value(QStringLiteral("username"));
    // Zero, negative and unreadable ports take the protocol's default for SFTP and FTP. Other
    // kinds keep what portOf gave, 0 for an absent port.
    if (*kind == Type::sftp && port < 1)
        port = 22;
    if (*kind == Type::ftp) {
        if (port < 1)
            port = 21;
        if (username.isEmpty())
            username = QStringLiteral("anonymous");
    }
    StoredCredential record(*kind, QString(), config.value(QStringLiteral("host")), port, username);
    record.password = password;
    // A bit mask of what this kind takes from the settings. A value in the map whose bit is not
    // set is ignored, so a stray "region" cannot reach a kind without regionField.
    const int fields = ConnectionKinds::of(*kind).settingsFields;
    if (fields & ConnectionKind::nicknameField)
        record.nickname = nickname;
    // For a field the kind does have, the target is overwritten even when the key is missing, and
    // is then none.
    const auto take
        = [&](ConnectionKind::SettingsField field, const char* key, std::optional<QString>& into) {
              if (fields & field)
                  into = setting(config, key);
          };
    take(ConnectionKind::privateKeyPathField, "privateKeyPath", record.privateKeyPath);
    take(ConnectionKind::regionField, "region", record.region);
    take(ConnectionKind::bucketField, "bucket", record.bucket);
    take(ConnectionKind::endpointField, "endpoint", record.endpoint);
    return record;
}

QCoro::Task<> PaneConnector::connectWithConfig(QString type, ConnectionSettings config,
                                               std::optional<QString> password,
                                               std::optional<QString> nickname,
                                               std::optional<StoredCredential> credential)
{
    // Read now: the connector may be gone once a step below has waited.
    const Leaving leave = leaving();
    QPointer<PaneConnector> self(this);
    QPointer<PaneManager> active = &m_panes.activePaneManager();
    QPointer<PaneManager> other = &m_panes.inactivePaneManager();
    // A saved connection opens from its record, as saved tabs do: the
    // settings lose what a host and port cannot say, such as an address's
    // scheme and path.
    std::optional<StoredCredential> recipe
        = credential ? credential : settingsRecord(type, config, password, nickname);
    // A record does not excuse an unknown type: it is checked here for that case, while
    // settingsRecord has already checked it for the other.
    if (!recipe || (credential && !StoredCredential::fromRaw(type)))
        co_return;
    const ProviderRef provider = makeProvider(*recipe);
    // The result holds a failure or nothing. Showing the message needs the connector's services,
    // so it is skipped when the connector is gone; a success goes on without the connector,
    // through leave and the pane pointers.
    if (const auto failure = co_await ConnectionSession::connectProvider(provider, recipe->host)) {
        if (self)
            co_await showFailure(failure->message);
        co_return;
    }
    // Passes on credential and not recipe: a connection made from settings alone starts at "/",
    // opens no paired folder and gives the pane no record.
    const QString folder = co_await remoteStartPath(credential, provider);
    if (!active)
        co_return;
    co_await showInPane(leave, active, provider, folder, credential);
    co_await openPairedLocalFolder(leave, credential, other);
}

// --- typed addresses ---

bool PaneConnector::provider(const TessalProvider& provider, const ServerAddress& address)
{
    // A provider without a server login matches no address. Comparing the type as well keeps an
    // SFTP pane from answering for an FTP address on the same host.
    const std::optional<ServerLogin> login = provider.serverLogin();
    // A server provider's id is the raw type of its kind's records ("sftp", "ftp").
    return login && login->providerID == StoredCredential::toRaw(credentialType(address))
        && address.matches(login->host, login->port, login->username, login->useTLS);
}

QCoro::Task<> PaneConnector::openServerAddress(ServerAddress address)
{
    QPointer<PaneConnector> self(this);
    QPointer<PaneManager> active = &m_panes.activePaneManager();
    // The provider at hand is reused, so no second connection to the same server is opened and the
    // keychain is not read.
    if (provider(*active->provider(), address)) {
        co_await active->navigate(address.path);
        co_return;
    }

    QList<StoredCredential> matches;
    if (KeychainConnectionStore* store = m_services.connections) {
        const Type type = credentialType(address);
        // The store is asked by type alone; savedMatch then compares host, port, user and TLS. If
        // loading throws, matches stays empty and the address is treated as if nothing were saved.
        auto load = onIoPool([store, type] { return store->loadCredentials(type); });
        try {
            matches = co_await load;
        } catch (const std::exception&) {
            // Without a keychain there are no saved connections to match.
        }
        // Tested only in this branch, because without a store nothing has waited yet. The steps
        // below read members again.
        if (!self)
            co_return;
        matches.removeIf([&](const StoredCredential& saved) { return !savedMatch(saved, address); });
        // Puts the most recent use first, since only the first match is opened. Records with equal
        // times keep the order the store gave them.
        std::stable_sort(
            matches.begin(), matches.end(),
            [](const StoredCredential& a, const StoredCredential& b) { return a.lastUsedAt > b.lastUsedAt; });
    }
    if (!matches.isEmpty()) {
        co_await openSavedMatch(matches.first(), address);
        co_return;
    }

    // These can be tried without asking: SFTP gets a user from sftpUser, and FTP without a user
    // name logs in as anonymous.
    if (address.kind == ServerAddress::Kind::sftp || !address.username) {
        const StoredCredential record = addressRecord(address);
        // Factories are chosen in order: makeAddressProvider, then the makeProvider service, then
        // PaneManager::makeProvider, the last two inside the member makeProvider.
        co_await connectNew(m_services.makeAddressProvider ? m_services.makeAddressProvider(record)
                                                           : makeProvider(record),
                            address);
    } else if (m_services.showConnectionDialog) {
        // No password is known for a named FTP user: the dialog asks for it.
        m_services.showConnectionDialog(address);
    }
}

QString PaneConnector::sftpUser(const ServerAddress& address) const
{
    if (address.username)
        return *address.username;
    // The search ends at the first entry whose alias equals the typed host. When that entry names
    // no user, the login name is used, as it is when no entry matches.
    for (const SSHConfigHost& host : SSHConfig::hosts(m_services.sshConfigPath)) {
        if (host.alias == address.host) {
            if (host.user)
                return *host.user;
            break;
        }
    }
    return m_services.loginName;
}

StoredCredential PaneConnector::addressRecord(const ServerAddress& address) const
{
    if (address.kind == ServerAddress::Kind::sftp)
        return StoredCredential(Type::sftp, QString(), address.host, address.port, sftpUser(address));
    StoredCredential record(Type::ftp, QString(), address.host, address.port, QStringLiteral("anonymous"));
    if (address.kind == ServerAddress::Kind::ftps)
        record.privateKeyPath = QStringLiteral("tls");
    return record;
}

QCoro::Task<> PaneConnector::openSavedMatch(StoredCredential credential, ServerAddress address)
{
    // Read now: the connector may be gone once a step below has waited.
    const Leaving leave = leaving();
    QPointer<PaneConnector> self(this);
    QPointer<PaneManager> active = &m_panes.activePaneManager();
    QPointer<PaneManager> other = &m_panes.inactivePaneManager();
    // The listed record, without its password, is still worth a try.
    credential = co_await storedVersionOf(std::move(credential));
    if (!self)
        co_return;
    const ProviderRef provider = makeProvider(credential);
    if (const auto failure = co_await ConnectionSession::connectProvider(provider, credential.host)) {
        if (self)
            co_await showFailure(failure->message);
        co_return;
    }
    // A typed folder is opened without a probe. With "/" the record's own start folder is used
    // instead: for a saved "/www" the pane opens "/www" if the server has it.
    QString folder = address.path;
    if (folder == QLatin1String("/"))
        folder = co_await remoteStartPath(credential, provider);
    if (!active)
        co_return;
    co_await showInPane(leave, active, provider, folder, credential);
    co_await openPairedLocalFolder(leave, credential, other);
}

QCoro::Task<> PaneConnector::connectNew(ProviderRef provider, ServerAddress address)
{
    // Read now: the connector may be gone once a step below has waited.
    const Leaving leave = leaving();
    QPointer<PaneConnector> self(this);
    QPointer<PaneManager> active = &m_panes.activePaneManager();
    // A result here means failure. Its text is not shown, as the dialog takes the place of the
    // alert that the saved connections give.
    if (co_await ConnectionSession::connectProvider(provider, address.host)) {
        // A new server usually wants a password or a key: the dialog offers both.
        if (self && m_services.showConnectionDialog)
            m_services.showConnectionDialog(address);
        co_return;
    }
    // No record goes with the provider, so the pane shows the server without a saved connection
    // behind it.
    if (active)
        co_await showInPane(leave, active, provider, address.path, std::nullopt);
}

// --- disconnecting ---

bool PaneConnector::canDisconnect() const
{
    // Every server, share, cloud drive and plug-in file system is a
    // connection of its own; the local disk and what is built on it close
    // with their folders, archives with their files.
    const ProviderTraits traits = ProviderTraits::of(m_panes.activePaneManager().provider().get());
    return !traits.usesLocalPaths && !traits.isArchive;
}

QCoro::Task<> PaneConnector::disconnectActivePane()
{
    // Read now: the connector may be gone once a step below has waited.
    const Leaving leave = leaving();
    if (!canDisconnect())
        co_return;
    QPointer<PaneManager> pane = &m_panes.activePaneManager();
    const ProviderRef provider = pane->provider();
    TransferHolds& holds = *leave.holds;
    // The two cases run in opposite order. A provider that transfers use must stay connected, so
    // the pane leaves it first and the disconnect waits for the release; an unused one is
    // disconnected first and then replaced in the pane.
    if (holds.isHeld(provider.get())) {
        // Asked for by name, it goes even where a tab shows it, once its transfers are done.
        co_await pane->switchProvider(localDisk(), AppPaths::homeDir(), std::nullopt, false);
        // The callback holds a shared pointer, which keeps the provider alive after the pane has
        // let go of it. The disconnect itself goes to the pool, off the thread that reports the
        // release.
        holds.whenReleased(provider, [provider] { ioPool()->start([provider] { provider->disconnect(); }); });
        co_return;
    }
    auto disconnecting = onIoPool([provider] { provider->disconnect(); });
    co_await disconnecting;
    // The pane may have been closed while the disconnect ran.
    if (pane)
        co_await pane->switchProvider(localDisk(), AppPaths::homeDir(), std::nullopt, true);
}

// --- workspaces ---

QCoro::Task<> PaneConnector::restoreWorkspace(Workspace workspace)
{
    QPointer<PaneConnector> self(this);
    QPointer<PaneManager> right = &m_panes.rightPaneManager();
    // One pane after the other: the right one starts to connect only when the left one has
    // finished, including any failure alert. A failed left pane does not stop the right one.
    co_await restorePane(m_panes.leftPaneManager(), workspace.left);
    if (self && right)
        co_await restorePane(*right, workspace.right);
}

QCoro::Task<> PaneConnector::restorePane(PaneManager& target, WorkspacePane location)
{
    // Read now: the connector may be gone once a step below has waited.
    const Leaving leave = leaving();
    QPointer<PaneManager> pane = &target;
    if (!location.connection) {
        if (pane->isLocalProvider())
            co_await pane->navigate(location.path);
        else
            co_await showInPane(leave, pane, localDisk(), location.path, std::nullopt);
        co_return;
    }
    // This already opens the record's start folder, so a different workspace folder takes a second
    // step: with a start folder "/www" and a saved "/logs" the pane goes to "/www" and then to
    // "/logs".
    const bool connected = co_await connectFromCredential(*location.connection, pane);
    if (connected && pane && location.path != QLatin1String("/"))
        co_await pane->navigate(location.path);
}

// Gives true only after the pane has been switched. A failed connection, a connector that is gone
// and a closed pane all give false, and restorePane then leaves the folder alone.
QCoro::Task<bool> PaneConnector::connectFromCredential(StoredCredential credential,
                                                       QPointer<PaneManager> pane)
{
    // Read now: the connector may be gone once a step below has waited.
    const Leaving leave = leaving();
    QPointer<PaneConnector> self(this);
    // A connection deleted since the workspace was saved still tries its snapshot.
    const StoredCredential record = co_await storedVersionOf(std::move(credential));
    if (!self)
        co_return false;
    const ProviderRef provider = makeProvider(record);
    if (const auto failure = co_await ConnectionSession::connectProvider(provider, record.host)) {
        // The alert names the connection because a single restore can fail for both panes.
        if (self)
            co_await showFailure(QStringLiteral("Could not restore ") + record.displayString()
                                 + QStringLiteral(": ") + failure->message);
        co_return false;
    }
    const QString folder = co_await remoteStartPath(record, provider);
    if (!pane)
        co_return false;
    co_await showInPane(leave, pane, provider, folder, record);
    co_return true;
}

// --- shared steps ---

QCoro::Task<StoredCredential> PaneConnector::storedVersionOf(StoredCredential credential)
{
    KeychainConnectionStore* store = m_services.connections;
    if (!store)
        co_return credential;
    // The store pointer and the id are copied, so the wait needs nothing from the connector.
    // Callers test their own pointer before they touch members again.
    const QUuid id = credential.id;
    auto load = onIoPool([store, id] { return store->loadCredential(id); });
    // An id the store does not know and an exception both end at the last co_return, with the
    // record that was passed in.
    try {
        if (std::optional<StoredCredential> loaded = co_await load)
            co_return *loaded;
    } catch (const std::exception&) {
    }
    co_return credential;
}

// Reads members, so it must be called before the first wait. holds is a plain pointer: the
// registry has to outlive the operations that carry it. panes turns null by itself when the
// controller is destroyed.
PaneConnector::Leaving PaneConnector::leaving()
{
    return {m_services.holds ? m_services.holds : &TransferHolds::shared(), &m_panes};
}

QCoro::Task<> PaneConnector::showInPane(Leaving leaving, QPointer<PaneManager> pane, ProviderRef provider,
                                        QString folder, std::optional<StoredCredential> credential)
{
    if (!pane)
        co_return;
    const ProviderRef old = pane->provider();
    // Asked once, before the switch, and used twice: it tells switchProvider not to disconnect the
    // old provider and then queues the later disconnect. Showing the same provider again is not
    // leaving it, so it does not count as held.
    const bool held = old && old != provider && leaving.holds->isHeld(old.get());
    co_await pane->switchProvider(provider, folder, credential, !held);
    if (held)
        disconnectAfterTransfers(leaving, old);
}

void PaneConnector::disconnectAfterTransfers(Leaving leaving, ProviderRef provider)
{
    // May run long after the pane was switched, so it captures the provider and a QPointer to the
    // panes, but no connector. With the panes gone there is no tab left to ask, and the provider
    // is disconnected.
    leaving.holds->whenReleased(provider, [provider, panes = leaving.panes] {
        // A tab may have gone back to it meanwhile.
        if (panes
            && (panes->leftPaneManager().holdsForAnyTab(provider.get())
                || panes->rightPaneManager().holdsForAnyTab(provider.get())))
            return;
        ioPool()->start([provider] { provider->disconnect(); });
    });
}

PaneConnector::ProviderRef PaneConnector::makeProvider(const StoredCredential& credential) const
{
    return m_services.makeProvider ? m_services.makeProvider(credential)
                                   : PaneManager::makeProvider(credential);
}

PaneConnector::ProviderRef PaneConnector::localDisk()
{
    // Makes a new object for each call, so panes sent to the local disk from here do not share a
    // provider.
    return std::make_shared<LocalProvider>(QStringLiteral("/"));
}

// info is a reference, so the caller must await this task while the text still exists, as the
// calls here do within one expression. The context and its prompter are used without a null test
// and must be set.
QCoro::Task<> PaneConnector::showFailure(const QString& info)
{
    co_await m_services.context->prompter->ask(
        ConnectionAlerts::connectionFailed(info, m_services.context->window));
}
