/*
 * Turns connect commands and typed server addresses into dialogs, and the connections those report
 * into calls of one PaneConnector. A command replaces the previous dialog of its kind, shows the
 * new one as a sheet and returns; the dialog later calls its onConnect function, which passes the
 * provider on and schedules the dialog's deletion. A typed address goes to the connector first,
 * which can come back through showConnectionDialog() for a prefilled dialog. The dialogs are
 * tracked by QPointer, so a slot becomes null by itself when its dialog is destroyed.
 */
#include "Quillmast/ui/connect/ConnectionLaunchers.h"

#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/commands/CommandTable.h"
#include "Quillmast/model/connect/ConnectionAlerts.h"
#include "Quillmast/model/connect/PaneConnector.h"
#include "Quillmast/model/connections/ConnectionKinds.h"
#include "Quillmast/model/items/ShareLinkCommand.h"
#include "Quillmast/ui/connect/CloudDriveConnectionDialog.h"
#include "Quillmast/ui/connect/FTPConnectionDialog.h"
#include "Quillmast/ui/connect/S3ConnectionDialog.h"
#include "Quillmast/ui/connect/SFTPConnectionDialog.h"
#include "Quillmast/ui/connect/SavedConnectionDialog.h"
#include "Quillmast/ui/connect/SavedKindDialogs.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/window/DualPaneViewController.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

ConnectionLaunchers::ConnectionLaunchers(DualPaneViewController& view, ConnectionDialogServices services,
                                         QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_services(std::move(services))
{
    // The connector gets its own copies of the services it needs, so they are read from
    // m_services, the parameter having been moved from.
    PaneConnectorServices connecting;
    connecting.connections = m_services.connections;
    connecting.context = m_services.context;
    connecting.sshConfigPath = m_services.sshConfigPath;
    connecting.makeProvider = m_services.makeProvider;
    connecting.showConnectionDialog = [this](const ServerAddress& address) { showConnectionDialog(address); };
    m_connector = new PaneConnector(view.controller(), std::move(connecting), this);
    // The handlers reach m_connector through openTypedAddress(), so they are set only once it
    // exists.
    for (PaneViewController* pane : {&view.leftPaneController(), &view.rightPaneController()})
        pane->setServerAddressHandler([this](const QString& typed) { return openTypedAddress(typed); });
}

// The dialogs are children of the window, not of this object, so they have to be deleted here. A
// slot whose dialog is already gone is null, and deleting null does nothing.
ConnectionLaunchers::~ConnectionLaunchers()
{
    delete m_sftpDialog;
    delete m_s3Dialog;
    delete m_ftpDialog;
    for (const QPointer<SavedConnectionDialog>& dialog : std::as_const(m_savedKindDialogs))
        delete dialog;
    for (QPointer<CloudDriveConnectionDialog>& dialog : m_cloudDriveDialogs)
        delete dialog;
}

SFTPConnectionDialog* ConnectionLaunchers::sftpDialog() const
{
    return m_sftpDialog;
}

S3ConnectionDialog* ConnectionLaunchers::s3Dialog() const
{
    return m_s3Dialog;
}

FTPConnectionDialog* ConnectionLaunchers::ftpDialog() const
{
    return m_ftpDialog;
}

SavedConnectionDialog* ConnectionLaunchers::savedKindDialog(StoredCredential::CredentialType type) const
{
    // A type whose dialog was never opened gives null; value() adds no entry for it, as operator[]
    // would on a non-const hash.
    return m_savedKindDialogs.value(type);
}

CloudDriveConnectionDialog* ConnectionLaunchers::cloudDriveDialog(CloudDriveKind kind) const
{
    // The enum value is the array index, so it must lie in 0 to 2; a fourth kind needs a larger
    // array.
    return m_cloudDriveDialogs[int(kind)];
}

void ConnectionLaunchers::registerOn(CommandRegistry& registry)
{
    registry.add(CommandId::sftpConnect, [this](const CommandContext&) { connectSFTP(); });
    registry.add(CommandId::connectS3, [this](const CommandContext&) { connectS3(); });
    ShareLinkCommand::Services sharing;
    sharing.prompter = m_services.prompter();
    sharing.window = m_view.window();
    sharing.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    sharing.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    (new ShareLinkCommand(m_view.controller(), std::move(sharing), this))->registerOn(registry);
    registry.add(CommandId::connectFTP, [this](const CommandContext&) { connectFTP(); });
    // The handler below keeps a reference to kind, so the elements of all() must live as long as
    // the registered commands.
    for (const SavedKindDialog& kind : SavedKindDialogs::all()) {
        // A kind whose connectCommand names no known command is left out.
        if (const std::optional<CommandId> command
            = CommandTable::fromRaw(ConnectionKinds::of(kind.type).connectCommand))
            registry.add(*command, [this, &kind](const CommandContext&) { connectSavedKind(kind); });
    }
    registry.add(CommandId::connectGoogleDrive,
                 [this](const CommandContext&) { connectCloudDrive(CloudDriveKind::googleDrive); });
    registry.add(CommandId::connectOneDrive,
                 [this](const CommandContext&) { connectCloudDrive(CloudDriveKind::oneDrive); });
    registry.add(CommandId::connectDropbox,
                 [this](const CommandContext&) { connectCloudDrive(CloudDriveKind::dropbox); });
    // The second function tells whether the command is available at the moment.
    registry.add(
        CommandId::disconnectServer, [this](const CommandContext&) { m_connector->disconnectActivePane(); },
        [this](const CommandContext&) { return m_connector->canDisconnect(); });
}

// Makes and wires the dialog but does not show it, so that showConnectionDialog() can prefill it
// first. The callback may hold a bare dialog pointer because the dialog itself is what calls it;
// self covers this object being gone by then.
SFTPConnectionDialog* ConnectionLaunchers::makeSFTPDialog()
{
    // A new launch replaces the dialog of the last one.
    delete m_sftpDialog;
    auto* dialog = new SFTPConnectionDialog(m_services, m_view.window());
    m_sftpDialog = dialog;
    QPointer<ConnectionLaunchers> self(this);
    dialog->setOnConnect(
        [self, dialog](std::shared_ptr<TessalProvider> provider, std::optional<StoredCredential> credential) {
            if (!self)
                return;
            self->m_connector->openRemoteConnection(std::move(provider), std::move(credential));
            // The dialog is still running the coroutine that called this.
            dialog->deleteLater();
        });
    return dialog;
}

FTPConnectionDialog* ConnectionLaunchers::makeFTPDialog()
{
    delete m_ftpDialog;
    auto* dialog = new FTPConnectionDialog(m_services, m_view.window());
    m_ftpDialog = dialog;
    QPointer<ConnectionLaunchers> self(this);
    dialog->setOnConnect(
        [self, dialog](std::shared_ptr<TessalProvider> provider, std::optional<StoredCredential> credential) {
            if (!self)
                return;
            self->m_connector->openRemoteConnection(std::move(provider), std::move(credential));
            // The dialog is the caller, so it must outlive this call. Until the event loop deletes
            // it, ftpDialog() still returns it, and a new launch in that time deletes it directly.
            dialog->deleteLater();
        });
    return dialog;
}

// Does nothing while the window is hidden, as a sheet needs a visible window to attach to.
void ConnectionLaunchers::connectSFTP()
{
    if (!m_view.window()->isVisible())
        return;
    makeSFTPDialog()->showAsSheet(m_view.window());
}

void ConnectionLaunchers::connectS3()
{
    if (!m_view.window()->isVisible())
        return;
    // A new launch replaces the dialog of the last one.
    delete m_s3Dialog;
    auto* dialog = new S3ConnectionDialog(m_services, m_view.window());
    m_s3Dialog = dialog;
    QPointer<ConnectionLaunchers> self(this);
    dialog->setOnConnect(
        [self, dialog](std::shared_ptr<TessalProvider> provider, std::optional<StoredCredential> credential) {
            if (!self)
                return;
            self->m_connector->openRemoteConnection(std::move(provider), std::move(credential));
            // The dialog is still running the coroutine that called this.
            dialog->deleteLater();
        });
    dialog->showAsSheet(m_view.window());
}

void ConnectionLaunchers::connectFTP()
{
    if (!m_view.window()->isVisible())
        return;
    makeFTPDialog()->showAsSheet(m_view.window());
}

void ConnectionLaunchers::connectCloudDrive(CloudDriveKind kind)
{
    if (!m_view.window()->isVisible())
        return;
    // Each kind has its own slot, so opening one drive's dialog leaves those of the other drives
    // alone.
    QPointer<CloudDriveConnectionDialog>& slot = m_cloudDriveDialogs[int(kind)];
    // A new launch replaces the dialog of the last one.
    delete slot;
    auto* dialog = new CloudDriveConnectionDialog(kind, m_services, m_view.window());
    slot = dialog;
    QPointer<ConnectionLaunchers> self(this);
    dialog->setOnConnect([self, dialog](std::shared_ptr<TessalProvider> provider) {
        if (!self)
            return;
        // This dialog reports no credential, so the connector is told there is none.
        self->m_connector->openRemoteConnection(std::move(provider), std::nullopt);
        // The dialog is still running the coroutine that called this.
        dialog->deleteLater();
    });
    dialog->showAsSheet(m_view.window());
}

void ConnectionLaunchers::connectSavedKind(const SavedKindDialog& kind)
{
    if (!m_view.window()->isVisible())
        return;
    // Adds a null entry on first use. slot refers into the hash, so nothing may insert into or
    // remove from m_savedKindDialogs before the new dialog is assigned to it.
    QPointer<SavedConnectionDialog>& slot = m_savedKindDialogs[kind.type];
    // A new launch replaces the dialog of the last one.
    delete slot;
    SavedConnectionDialog* dialog = kind.make(m_services, m_view.window());
    slot = dialog;
    QPointer<ConnectionLaunchers> self(this);
    dialog->setOnConnect(
        [self, dialog](std::shared_ptr<TessalProvider> provider, std::optional<StoredCredential> credential) {
            if (!self)
                return;
            self->m_connector->openRemoteConnection(std::move(provider), std::move(credential));
            // The dialog is still running the coroutine that called this.
            dialog->deleteLater();
        });
    dialog->showAsSheet(m_view.window());
}

void ConnectionLaunchers::showConnectionDialog(const ServerAddress& address)
{
    if (!m_view.window()->isVisible())
        return;
    // A bare "/" counts as no path given and becomes nullopt; "/pub" is passed on as it is.
    const std::optional<QString> initialPath
        = address.path == QLatin1String("/") ? std::nullopt : std::optional<QString>(address.path);
    if (address.kind == ServerAddress::Kind::sftp) {
        SFTPConnectionDialog* dialog = makeSFTPDialog();
        dialog->prefill(address.host, address.port, address.username, initialPath);
        dialog->showAsSheet(m_view.window());
        return;
    }
    // Any kind other than sftp ends up here; the boolean passed to prefill() is true for ftps
    // alone.
    FTPConnectionDialog* dialog = makeFTPDialog();
    dialog->prefill(address.host, address.port, address.username, address.kind == ServerAddress::Kind::ftps,
                    initialPath);
    dialog->showAsSheet(m_view.window());
}

// Has three outcomes: a refused address shows a notice and a valid one is opened, both answering
// true, while text that is neither answers false and is left to the caller.
bool ConnectionLaunchers::openTypedAddress(const QString& typed)
{
    const ServerAddress::Parsed parsed = ServerAddress::parse(typed);
    if (!parsed.refusal.isEmpty()) {
        // Needs a context with a prompter: prompter() gives null without a context, and the result
        // is dereferenced unchecked.
        m_services.prompter()->ask(ConnectionAlerts::invalidServerAddress(parsed.refusal, m_view.window()));
        return true;
    }
    if (!parsed.address)
        return false;
    m_connector->openServerAddress(*parsed.address);
    return true;
}
