#pragma once

#include "Quillmast/model/commands/WindowPart.h"
#include "Quillmast/model/connect/ServerAddress.h"
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/ui/connect/ConnectionDialogServices.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class CloudDriveConnectionDialog;
class CommandRegistry;
enum class CloudDriveKind;
class DualPaneViewController;
class FTPConnectionDialog;
class PaneConnector;
class S3ConnectionDialog;
class SavedConnectionDialog;
class SFTPConnectionDialog;
struct SavedKindDialog;

// The connection dialogs of one main window and what they lead to: Go >
// Connect to SFTP Server... (Ctrl+K), Connect to FTP Server... and Connect to
// S3 Storage... open their dialogs as sheets of the window, and a connection
// one reports becomes the active pane's; a server address typed in Go to Path
// opens through the window's PaneConnector; Disconnect brings the active pane
// home; Copy Share Link shares the cursor item of a pane that can. The
// Connect items of the kinds in SavedKindDialogs open their share and cloud
// dialogs the same way; Connect to Google Drive..., Connect to OneDrive...
// and Connect to Dropbox... open the cloud drive dialogs, whose drive the
// active pane then shows at "/".
class ConnectionLaunchers : public QObject, public WindowPart
{
    Q_OBJECT

public:
    // view's window is the parent of every dialog.
    ConnectionLaunchers(DualPaneViewController& view, ConnectionDialogServices services,
                        QObject* parent = nullptr);
    ~ConnectionLaunchers() override;

    // sftpConnect, connectFTP, connectS3, the Connect command of each kind
    // in SavedKindDialogs, connectGoogleDrive, connectOneDrive,
    // connectDropbox, copyShareLink and disconnectServer (while the active
    // pane shows a server).
    void registerOn(CommandRegistry& registry) override;

    PaneConnector& connector() const { return *m_connector; }
    // The SFTP dialog while it is open or connecting.
    SFTPConnectionDialog* sftpDialog() const;
    // The S3 dialog while it is open or connecting.
    S3ConnectionDialog* s3Dialog() const;
    // The FTP dialog while it is open or connecting.
    FTPConnectionDialog* ftpDialog() const;

    // The dialog of a kind in SavedKindDialogs while it is open or connecting.
    SavedConnectionDialog* savedKindDialog(StoredCredential::CredentialType type) const;
    // The cloud drive dialog of that kind while it is open or connecting.
    CloudDriveConnectionDialog* cloudDriveDialog(CloudDriveKind kind) const;

    void connectSFTP();
    void connectS3();
    void connectFTP();
    // Opens the dialog of a kind in SavedKindDialogs.
    void connectSavedKind(const SavedKindDialog& kind);
    void connectCloudDrive(CloudDriveKind kind);
    // The dialog of the address's kind, filled in from it.
    void showConnectionDialog(const ServerAddress& address);
    // What Go to Path was given: true when it was a server address (opened,
    // or refused with a notice), false for a path.
    bool openTypedAddress(const QString& typed);

private:
    SFTPConnectionDialog* makeSFTPDialog();
    FTPConnectionDialog* makeFTPDialog();

    DualPaneViewController& m_view;
    ConnectionDialogServices m_services;
    PaneConnector* m_connector;
    QPointer<SFTPConnectionDialog> m_sftpDialog;
    QPointer<S3ConnectionDialog> m_s3Dialog;
    QPointer<FTPConnectionDialog> m_ftpDialog;
    QHash<StoredCredential::CredentialType, QPointer<SavedConnectionDialog>> m_savedKindDialogs;
    // One slot per CloudDriveKind.
    QPointer<CloudDriveConnectionDialog> m_cloudDriveDialogs[3];
};
