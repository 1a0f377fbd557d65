#pragma once

#include "Quillmast/model/connections/ConnectionRecordSaving.h"
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/ui/connect/ConnectionDialogServices.h"

#include <QDialog>
#include <QList>
#include <QSize>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ConnectionDialogForm;
class ConnectionExtrasView;
class ConnectionSession;
class QLabel;
class QLineEdit;
struct ConnectionExtras;

// The frame of the dialogs that connect a pane to a share or a cloud
// container of a saved kind (WebDAV, AFP, Rackspace, SMB, NFS): the saved
// connections of the kind by name with a Delete that asks first, the kind's
// own rows, "Save to Keychain", the extras block, the status line and Connect. Connect
// checks the form, connects, saves a new record when the box is ticked and
// hands the provider with the record (none when nothing was saved) to
// onConnect, then closes; a failure stays on the status line. Cancel only
// hides the dialog: an attempt in flight runs on and still saves and hands
// on. A view of its ConnectionSession, which reads and writes the keychain
// and connects on the I/O pool.
class SavedConnectionDialog : public QDialog
{
    Q_OBJECT

public:
    using ProviderRef = std::shared_ptr<TessalProvider>;
    using OnConnect = std::function<void(ProviderRef, std::optional<StoredCredential>)>;

    ~SavedConnectionDialog() override;

    // Called once per successful connection, after the dialog closed.
    void setOnConnect(OnConnect onConnect) { m_onConnect = std::move(onConnect); }
    // Reads the saved connections, then opens as a sheet of parent.
    void showAsSheet(QWidget* parent);
    // The saved connections of the kind, newest first, into "Saved:".
    QCoro::Task<> reloadSavedConnections();

    ConnectionDialogForm& form() const { return *m_form; }
    ConnectionExtrasView& extrasView() const { return *m_extras; }
    const QList<StoredCredential>& savedCredentials() const { return m_savedCredentials; }
    // The size the dialog was made with, before the extras block grew it.
    QSize contentSize() const { return m_contentSize; }
    // The status text while connecting.
    const QString& progressText() const { return m_progressText; }
    // The controls disabled while connecting.
    QList<QWidget*> busyControls() const;

    // A choice in "Saved:": 0 empties the form, 1 (the separator) does
    // nothing, 2 and on fill it from that saved connection.
    QCoro::Task<> savedConnectionSelected(int index);
    // Asks, then removes the selected saved connection and empties the form.
    QCoro::Task<> deleteConnection();
    // Checks, connects, saves as asked, hands the provider on and closes.
    QCoro::Task<> connectToServer();

Q_SIGNALS:
    // A saved connection chosen in the list was read into the fields.
    void savedConnectionLoaded();

protected:
    struct Frame
    {
        QString title;
        QSize contentSize;
        StoredCredential::CredentialType kind;
        QString progressText = QStringLiteral("Connecting...");
        // Whether Delete is enabled when the saved connection chosen cannot be read.
        bool deleteEnabledWhenUnreadable = true;
        // Whether a saved connection chosen is read again from the keychain
        // (with its secret, stamped as used) or taken as the list holds it.
        bool rereadsChosenConnection = true;
        // The width of the label column.
        int labelWidth = 80;
    };

    // Where the kind's controls go.
    struct Layout
    {
        // Label and control, one row each.
        QList<std::pair<QString, QWidget*>> rows;
        // A line above everything, or null.
        QWidget* note = nullptr;
        // Check boxes below the rows, on the controls' left edge, above the save box.
        QList<QWidget*> checks;
        // A block below those, the width of the dialog, or null.
        QWidget* block = nullptr;
        // A second block below the first (the contents of a disclosure), or null.
        QWidget* blockBody = nullptr;
        // The save box below the blocks rather than below the checks.
        bool saveBelowBlocks = false;
    };

    // What Connect goes on with once the form is checked.
    struct Attempt
    {
        // Why the form cannot connect; the rest is empty then.
        QString error;
        ProviderRef provider;
        // The server, for a failure's message.
        QString host;
        // The connection as the user reads it, for a failed save's notice.
        QString displayName;
        // Stores a new record of the connection with the extras; on the I/O pool.
        std::function<ConnectionRecordSaving::Kept(KeychainConnectionStore*, const ConnectionExtras&)> save;
    };

    SavedConnectionDialog(const Frame& frame, ConnectionDialogServices services, QWidget* parent);

    // Lays out the dialog with the kind's rows (label and control); made once
    // the kind's controls exist. note: a line above everything, or null.
    void build(const QList<std::pair<QString, QWidget*>>& rows, QWidget* note = nullptr);
    void build(const Layout& layout);

    // A text field of the kind's rows.
    static QLineEdit* makeField(const QString& placeholder, QWidget* parent);
    // A right-aligned label of the label column.
    QLabel* makeLabel(const QString& text, QWidget* parent) const;

    virtual Attempt prepareAttempt() = 0;
    // The kind's own fields to their defaults.
    virtual void resetFields() = 0;
    // The kind's own fields from a saved record with its secret.
    virtual void fillFields(const StoredCredential& record) = 0;
    // The kind's own input controls, disabled while connecting.
    virtual QList<QWidget*> inputControls() const = 0;
    // After the busy controls changed state: the kind's controls whose
    // state depends on more than being busy.
    virtual void connectingChanged(bool /*busy*/) { }

    const ConnectionDialogServices& services() const { return m_services; }

private:
    void setConnecting(bool busy);
    void connectActions();

    ConnectionDialogServices m_services;
    QSize m_contentSize;
    QString m_progressText;
    bool m_deleteEnabledWhenUnreadable;
    bool m_rereadsChosenConnection;
    int m_labelWidth;
    ConnectionSession* m_session;
    ConnectionDialogForm* m_form;
    ConnectionExtrasView* m_extras;
    QList<StoredCredential> m_savedCredentials;
    OnConnect m_onConnect;
};
