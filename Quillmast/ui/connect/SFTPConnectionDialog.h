#pragma once

#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/ui/connect/ConnectionDialogServices.h"

#include <QDialog>
#include <QList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ConnectionDialogForm;
class ConnectionExtrasView;
class ConnectionSession;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;
class TessalProvider;
struct SFTPFormFields;
struct SSHConfigHost;

// "Connect to SFTP Server": the user describes an SSH server, optionally
// reached through jump hosts, tests it, connects and saves it in the
// keychain. The saved SFTP connections (the first nine on Ctrl+1 to Ctrl+9)
// and the hosts of the user's ssh client configuration are its starting
// points. A connection that succeeds goes to onConnect with its record, and
// the dialog closes. A view of its ConnectionSession, which reads and writes
// the keychain and connects on the I/O pool.
class SFTPConnectionDialog : public QDialog
{
    Q_OBJECT

public:
    using OnConnect = std::function<void(std::shared_ptr<TessalProvider>, std::optional<StoredCredential>)>;

    // The height of the jump-host rows.
    static constexpr int jumpHostHeight = 140;

    explicit SFTPConnectionDialog(ConnectionDialogServices services, QWidget* parent = nullptr);
    ~SFTPConnectionDialog() override;

    // Called once per successful connection, with the record it built.
    void setOnConnect(OnConnect onConnect) { m_onConnect = std::move(onConnect); }
    // Fills the server fields; the focus goes to the password with a user
    // name, else to the user name.
    void prefill(const QString& host, int port, const std::optional<QString>& username,
                 const std::optional<QString>& initialPath);
    // Reads the saved connections, then opens as a sheet of parent.
    void showAsSheet(QWidget* parent);
    // Reads the saved connections and the ssh configuration into the list.
    QCoro::Task<> reloadSavedConnections();

    ConnectionDialogForm& form() const { return *m_form; }
    ConnectionExtrasView& extrasView() const { return *m_extras; }
    QLineEdit* nicknameField() const { return m_nickname; }
    QLineEdit* hostField() const { return m_host; }
    QLineEdit* portField() const { return m_port; }
    QLineEdit* usernameField() const { return m_username; }
    QLineEdit* passwordField() const { return m_password; }
    QLineEdit* privateKeyField() const { return m_privateKey; }
    QLineEdit* initialPathField() const { return m_initialPath; }
    QLineEdit* jumpHostField() const { return m_jumpHost; }
    QLineEdit* jumpPortField() const { return m_jumpPort; }
    QLineEdit* jumpUsernameField() const { return m_jumpUsername; }
    QLineEdit* jumpKeyField() const { return m_jumpKey; }
    QToolButton* jumpHostDisclosure() const { return m_disclosure; }
    bool isJumpHostExpanded() const { return m_isJumpHostExpanded; }
    const std::optional<QUuid>& selectedCredentialId() const { return m_selectedCredentialId; }
    const QList<StoredCredential>& savedCredentials() const { return m_savedCredentials; }

    // Opens or closes the jump-host rows; nothing when already so.
    void setJumpHostExpanded(bool expanded);
    // A choice in the list: clears the fields, loads a saved connection
    // (with its password) or a configuration host.
    QCoro::Task<> savedConnectionSelected(int index);
    // Asks, then removes the selected saved connection.
    QCoro::Task<> deleteSelectedConnection();
    // Connects once and disconnects again; the result shows on the status line.
    QCoro::Task<> testConnection();
    // Connects, saves as the form says, hands the provider on and closes.
    QCoro::Task<> connectToServer();

Q_SIGNALS:
    // A saved connection chosen in the list was read into the fields.
    void savedConnectionLoaded();

private:
    void buildControls();
    QWidget* buildJumpHostContainer();
    void connectActions();
    SFTPFormFields fields() const;
    void clearFields();
    void fillFromSSHConfig(const SSHConfigHost& host);
    void setConnecting(bool busy);
    void closeDialog();
    void browseForKey(QLineEdit* field, const QString& message);

    ConnectionDialogServices m_services;
    ConnectionSession* m_session = nullptr;
    ConnectionDialogForm* m_form;
    ConnectionExtrasView* m_extras;
    QLineEdit* m_nickname;
    QLineEdit* m_host;
    QLineEdit* m_port;
    QLineEdit* m_username;
    QLineEdit* m_password;
    QLineEdit* m_privateKey;
    QLineEdit* m_initialPath;
    QPushButton* m_browseKey;
    QToolButton* m_disclosure;
    QWidget* m_jumpContainer = nullptr;
    QLineEdit* m_jumpHost;
    QLineEdit* m_jumpPort;
    QLineEdit* m_jumpUsername;
    QLineEdit* m_jumpKey;
    QPushButton* m_browseJumpKey;
    bool m_isJumpHostExpanded = false;
    QList<StoredCredential> m_savedCredentials;
    std::optional<QUuid> m_selectedCredentialId;
    OnConnect m_onConnect;
};
