#pragma once

#include "Quillmast/model/connect/ServerAddress.h"
#include "Quillmast/model/connections/StoredCredential.h"

#include <QMap>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class DualPaneController;
class KeychainConnectionStore;
class PaneManager;
class TessalProvider;
class TransferHolds;
struct Workspace;
struct WindowContext;
struct WorkspacePane;

// What connecting panes takes from the application; tests pass their own.
struct PaneConnectorServices
{
    using ProviderRef = std::shared_ptr<TessalProvider>;

    // Where typed addresses find saved connections; none are found without one.
    KeychainConnectionStore* connections = nullptr;
    // The window whose prompter reports failures, in alerts over it. Required.
    const WindowContext* context = nullptr;
    // A new provider for a saved connection; PaneManager::makeProvider when empty.
    std::function<ProviderRef(const StoredCredential&)> makeProvider;
    // A new provider for the unsaved record of a typed address; makeProvider when empty.
    std::function<ProviderRef(const StoredCredential&)> makeAddressProvider;
    // The user's ssh client configuration; ~/.ssh/config when empty.
    QString sshConfigPath;
    // The user a typed SFTP address logs in as when neither it nor the
    // configuration names one; the account's login name when empty.
    QString loginName;
    // Opens the connection dialog filled in from an address the pane could
    // not connect to by itself.
    std::function<void(const ServerAddress&)> showConnectionDialog;
    // What running and queued transfers work through; the shared registry when null.
    TransferHolds* holds = nullptr;
};

// Points the panes of one main window at servers: a provider a connection
// dialog connected, a typed server address, a saved workspace's panes; and
// back to the local disk. Every operation reads the active pane when it is
// called. The provider a pane leaves is disconnected unless a tab still
// shows it; while running or queued transfers use it, only after the last. Keychain reads and connections run
// on the I/O pool; GUI thread only.
class PaneConnector : public QObject
{
    Q_OBJECT

public:
    using ProviderRef = std::shared_ptr<TessalProvider>;

    PaneConnector(DualPaneController& panes, PaneConnectorServices services, QObject* parent = nullptr);

    // A connected provider from a connection dialog: the active pane shows
    // it at the record's start folder, the other pane the record's paired
    // local folder.
    QCoro::Task<> openRemoteConnection(ProviderRef provider, std::optional<StoredCredential> credential);

    // The settings of a saved connection as the sidebar lists it: "id",
    // "host", "port", "username" and the kind's own keys.
    using ConnectionSettings = QMap<QString, QString>;

    // A saved connection chosen in the sidebar: the keychain's record with
    // the settings' "id" opens as it was saved, with its password; without
    // one the settings alone are connected to.
    QCoro::Task<> openSavedConnection(QString type, ConnectionSettings config);
    // Connects a new provider for the kind ("sftp", "ftp", "s3"...) and shows
    // it in the active pane at the record's start folder, the other pane
    // showing the record's paired local folder; the record becomes the
    // pane's connection. With a record the provider is built from it, else
    // from the settings and password. A failed connection says so and
    // leaves the panes alone; an unknown kind does nothing.
    QCoro::Task<> connectWithConfig(QString type, ConnectionSettings config, std::optional<QString> password,
                                    std::optional<QString> nickname,
                                    std::optional<StoredCredential> credential);
    // The unsaved record a kind's provider is built from when the settings
    // come without one; none for an unknown kind.
    static std::optional<StoredCredential> settingsRecord(const QString& type,
                                                          const ConnectionSettings& config,
                                                          const std::optional<QString>& password,
                                                          const std::optional<QString>& nickname);

    // A typed address: navigates when the active pane already shows that
    // server, else opens the most recently used matching saved connection,
    // else connects afresh (SFTP as the configured or login user, anonymous
    // FTP), falling back to the prefilled connection dialog.
    QCoro::Task<> openServerAddress(ServerAddress address);
    // Whether the provider is exactly the kind of server the address names,
    // connected to that server.
    static bool provider(const TessalProvider& provider, const ServerAddress& address);

    // Whether the active pane shows a connection it can be disconnected
    // from: anything but the local disk, what is built on it, and archives.
    bool canDisconnect() const;
    // Disconnects the active pane's connection and shows the home folder on
    // the local disk; nothing on the local disk or in an archive.
    QCoro::Task<> disconnectActivePane();

    // The left pane, then the right one; a pane whose connection fails says
    // so and stays where it was.
    QCoro::Task<> restoreWorkspace(Workspace workspace);
    QCoro::Task<> restorePane(PaneManager& pane, WorkspacePane location);

    // Where a new connection starts: the record's initial path when it
    // exists on the server, else "/".
    static QCoro::Task<QString> remoteStartPath(std::optional<StoredCredential> credential,
                                                ProviderRef provider);

private:
    // Who decides when the provider a pane leaves is disconnected.
    struct Leaving
    {
        TransferHolds* holds;
        QPointer<DualPaneController> panes;
    };

    // Static: it runs on after a connection opened, when this connector may be gone.
    static QCoro::Task<> openPairedLocalFolder(Leaving leaving, std::optional<StoredCredential> credential,
                                               QPointer<PaneManager> pane);
    QCoro::Task<bool> connectFromCredential(StoredCredential credential, QPointer<PaneManager> pane);
    QCoro::Task<> openSavedMatch(StoredCredential credential, ServerAddress address);
    QCoro::Task<> connectNew(ProviderRef provider, ServerAddress address);
    ProviderRef makeProvider(const StoredCredential& credential) const;
    // The keychain's record of the connection; the given one when it has
    // none or cannot be read.
    QCoro::Task<StoredCredential> storedVersionOf(StoredCredential credential);
    Leaving leaving();
    // Shows provider in pane, leaving the old one as the class comment says.
    // Static: the paired folder opens after a connection, when this connector may be gone.
    static QCoro::Task<> showInPane(Leaving leaving, QPointer<PaneManager> pane, ProviderRef provider,
                                    QString folder, std::optional<StoredCredential> credential);
    static void disconnectAfterTransfers(Leaving leaving, ProviderRef provider);
    QString sftpUser(const ServerAddress& address) const;
    // What a new connection to the address logs in with; the record is never saved.
    StoredCredential addressRecord(const ServerAddress& address) const;
    QCoro::Task<> showFailure(const QString& info);
    static ProviderRef localDisk();

    DualPaneController& m_panes;
    PaneConnectorServices m_services;
};
