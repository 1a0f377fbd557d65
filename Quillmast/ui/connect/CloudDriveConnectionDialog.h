#pragma once

#include "Quillmast/model/connect/CloudDriveConnectionForm.h"
#include "Quillmast/ui/connect/ConnectionDialogServices.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ConnectionDialogForm;
class TessalProvider;
class QLabel;
class QLineEdit;
class QRadioButton;

// "Connect to Google Drive", "Connect to OneDrive" or "Connect to Dropbox":
// the drive through the sync folder its desktop client keeps (preselected
// when one was found as the dialog opened), or through the vendor's
// interface with an account and an access token the user pastes. Connect
// hands the connected provider to onConnect and closes; a failure stays on
// the status line with the input kept. Nothing is saved, no authorisation
// flow runs. Cancel only hides the dialog: an attempt in flight runs on and
// still hands the drive on.
class CloudDriveConnectionDialog : public QDialog
{
    Q_OBJECT

public:
    using ProviderRef = std::shared_ptr<CloudDriveProvider>;
    using OnConnect = std::function<void(std::shared_ptr<TessalProvider>)>;

    static constexpr QSize contentSize{480, 320};

    // Looks for the kind's sync folder in the home folder once, here.
    CloudDriveConnectionDialog(CloudDriveKind kind, ConnectionDialogServices services,
                               QWidget* parent = nullptr);
    ~CloudDriveConnectionDialog() override;

    // Called once per successful connection, after the dialog closed.
    void setOnConnect(OnConnect onConnect) { m_onConnect = std::move(onConnect); }
    // Opens as a window-modal sheet of parent.
    void showAsSheet(QWidget* parent);

    CloudDriveKind kind() const { return m_kind; }
    // The sync folder found when the dialog opened.
    const std::optional<CloudSyncFolder>& detected() const { return m_detected; }

    QLabel* headingLabel() const { return m_heading; }
    QLabel* cloudStorageStatusLabel() const { return m_folderLine; }
    QRadioButton* useCloudStorageButton() const { return m_useCloudStorage; }
    QRadioButton* useAPIButton() const { return m_useAPI; }
    QLineEdit* accountIdField() const { return m_account; }
    QLineEdit* accessTokenField() const { return m_accessToken; }
    ConnectionDialogForm& form() const { return *m_form; }

    // Either radio button: the fields are usable exactly in interface mode.
    void connectionModeChanged();
    // Checks the mode's input, connects, hands the drive on and closes.
    QCoro::Task<> connectToDrive();

private:
    void buildLayout();
    void setConnecting(bool busy);
    // The interface-mode provider of the kind, through the services' factory.
    ProviderRef apiProvider(const CloudDriveConnectionForm::Account& account) const;

    const CloudDriveKind m_kind;
    const ConnectionDialogServices m_services;
    const std::optional<CloudSyncFolder> m_detected;
    QLabel* m_heading;
    QLabel* m_folderLine;
    QRadioButton* m_useCloudStorage;
    QRadioButton* m_useAPI;
    QLineEdit* m_account;
    QLineEdit* m_accessToken;
    ConnectionDialogForm* m_form;
    OnConnect m_onConnect;
};
