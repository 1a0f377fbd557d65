#pragma once

#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/ui/connect/ConnectionDialogServices.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ConnectionExtrasView;
class ConnectionSession;
class TessalProvider;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
enum class FTPFilenameEncoding;

// "Connect to FTP Server": host and port, an anonymous or named login,
// FTPS, the folder to open first, the character set of the server's file
// names and the extras of a saved connection. The saved FTP connections
// fill it in. Connect records the host's encoding, saves when asked (before
// it tries, so a failed attempt stays saved), connects and hands the
// provider with its record to onConnect; a failure is an alert and the
// dialog stays as it was. The controls stay enabled while an attempt runs.
// A view of its ConnectionSession, which saves and connects on the I/O pool.
class FTPConnectionDialog : public QDialog
{
    Q_OBJECT

public:
    using OnConnect = std::function<void(std::shared_ptr<TessalProvider>, std::optional<StoredCredential>)>;

    explicit FTPConnectionDialog(ConnectionDialogServices services, QWidget* parent = nullptr);
    ~FTPConnectionDialog() override;

    // Called once per successful connection, after the dialog closed.
    void setOnConnect(OnConnect onConnect) { m_onConnect = std::move(onConnect); }
    // Fills the server fields; a user name turns the anonymous login off and
    // takes the focus to the password, else the focus is on the user name.
    void prefill(const QString& host, int port, const std::optional<QString>& username, bool useTLS,
                 const std::optional<QString>& initialPath);
    // Reads the saved connections, then opens as a sheet of parent.
    void showAsSheet(QWidget* parent);
    // "New Connection..." and the saved FTP connections, newest first.
    QCoro::Task<> reloadSavedConnections();

    QComboBox* savedConnectionsPopup() const { return m_savedConnections; }
    QLineEdit* hostField() const { return m_host; }
    QLineEdit* portField() const { return m_port; }
    QCheckBox* anonymousCheckbox() const { return m_anonymous; }
    QLineEdit* usernameField() const { return m_username; }
    QLineEdit* passwordField() const { return m_password; }
    QCheckBox* useTLSCheckbox() const { return m_useTLS; }
    QLineEdit* initialPathField() const { return m_initialPath; }
    QComboBox* encodingPopup() const { return m_encoding; }
    QCheckBox* saveCredentialsCheckbox() const { return m_save; }
    QPushButton* connectButton() const { return m_connect; }
    QPushButton* cancelButton() const { return m_cancel; }
    ConnectionExtrasView& extrasView() const { return *m_extras; }

    // A choice in the list: a saved connection fills the form, anything
    // else empties it.
    QCoro::Task<> savedConnectionSelected(int index);
    // Greys out the login fields for an anonymous login and back.
    void updateFieldsForAnonymous();
    // Validates, saves as asked, connects, hands the provider on and closes.
    QCoro::Task<> connectAction();

Q_SIGNALS:
    // A saved connection chosen in the list was read into the fields.
    void savedConnectionLoaded();

private:
    void buildControls();
    void selectEncoding(FTPFilenameEncoding encoding);
    void resetFields();
    void rejectField(QLineEdit* field);

    ConnectionDialogServices m_services;
    ConnectionSession* m_session;
    QComboBox* m_savedConnections;
    QLineEdit* m_host;
    QLineEdit* m_port;
    QCheckBox* m_anonymous;
    QLineEdit* m_username;
    QLineEdit* m_password;
    QCheckBox* m_useTLS;
    QLineEdit* m_initialPath;
    QComboBox* m_encoding;
    QCheckBox* m_save;
    ConnectionExtrasView* m_extras;
    QPushButton* m_cancel;
    QPushButton* m_connect;
    OnConnect m_onConnect;
};
