#pragma once

#include "Quillmast/model/connect/ServerAddress.h"
#include "Quillmast/ui/connect/ConnectionDialogServices.h"

#include <QObject>
#include <QPointer>

class CommandRegistry;
class DualPaneViewController;
class FTPConnectionDialog;
class PaneConnector;
class SFTPConnectionDialog;

// The connection dialogs of one main window and what they lead to: Go >
// Connect to SFTP Server... (Ctrl+K) and Connect to FTP Server... open their
// dialogs as sheets of the window, and a connection one reports becomes the
// active pane's; a server address typed in Go to Path opens through the
// window's PaneConnector; Disconnect brings the active pane home. The other
// kinds' dialogs arrive with their providers, so their commands have no
// handler yet.
class ConnectionLaunchers : public QObject
{
    Q_OBJECT

public:
    // view's window is the parent of every dialog.
    ConnectionLaunchers(DualPaneViewController& view, ConnectionDialogServices services,
                        QObject* parent = nullptr);
    ~ConnectionLaunchers() override;

    // sftpConnect, connectFTP and disconnectServer (while the active pane
    // shows a server).
    void registerOn(CommandRegistry& registry);

    PaneConnector& connector() const { return *m_connector; }
    // The SFTP dialog while it is open or connecting.
    SFTPConnectionDialog* sftpDialog() const;
    // The FTP dialog while it is open or connecting.
    FTPConnectionDialog* ftpDialog() const;

    void connectSFTP();
    void connectFTP();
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
    QPointer<FTPConnectionDialog> m_ftpDialog;
};
