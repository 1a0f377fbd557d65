#pragma once

#include "Quillmast/model/connect/ServerAddress.h"
#include "Quillmast/ui/connect/ConnectionDialogServices.h"

#include <QObject>
#include <QPointer>

class CommandRegistry;
class DualPaneViewController;
class PaneConnector;
class S3ConnectionDialog;
class SFTPConnectionDialog;

// The connection dialogs of one main window and what they lead to: Go >
// Connect to SFTP Server... (Ctrl+K) opens its dialog as a sheet of the
// window, and a connection it reports becomes the active pane's; a server
// address typed in Go to Path opens through the window's PaneConnector;
// Disconnect brings the active pane home. Go > Connect to S3 Storage... opens
// the S3 dialog the same way, and Copy Share Link shares the cursor item of
// a pane that can. The other kinds' dialogs arrive with their providers, so
// their commands have no handler yet.
class ConnectionLaunchers : public QObject
{
    Q_OBJECT

public:
    // view's window is the parent of every dialog.
    ConnectionLaunchers(DualPaneViewController& view, ConnectionDialogServices services,
                        QObject* parent = nullptr);
    ~ConnectionLaunchers() override;

    // sftpConnect, connectS3, copyShareLink and disconnectServer (while the
    // active pane shows a server).
    void registerOn(CommandRegistry& registry);

    PaneConnector& connector() const { return *m_connector; }
    // The SFTP dialog while it is open or connecting.
    SFTPConnectionDialog* sftpDialog() const;
    // The S3 dialog while it is open or connecting.
    S3ConnectionDialog* s3Dialog() const;

    void connectSFTP();
    void connectS3();
    // The dialog of the address's kind, filled in from it.
    void showConnectionDialog(const ServerAddress& address);
    // What Go to Path was given: true when it was a server address (opened,
    // or refused with a notice), false for a path.
    bool openTypedAddress(const QString& typed);

private:
    SFTPConnectionDialog* makeSFTPDialog();

    DualPaneViewController& m_view;
    ConnectionDialogServices m_services;
    PaneConnector* m_connector;
    QPointer<SFTPConnectionDialog> m_sftpDialog;
    QPointer<S3ConnectionDialog> m_s3Dialog;
};
