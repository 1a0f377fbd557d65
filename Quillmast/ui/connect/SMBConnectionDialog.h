#pragma once

#include "Quillmast/ui/connect/SavedConnectionDialog.h"

#include "Quillmast/model/connections/SMBConnectionForm.h"

class QCheckBox;
class QLineEdit;

// "Connect to SMB Share": a server, a share, a domain and a login or guest
// access. The share is mounted through the application's mount manager,
// which takes no mount options, so the form offers none; a saved
// connection's option string is kept as it was and goes with its mount.
class SMBConnectionDialog : public SavedConnectionDialog
{
    Q_OBJECT

public:
    explicit SMBConnectionDialog(ConnectionDialogServices services, QWidget* parent = nullptr);
    ~SMBConnectionDialog() override;

    QLineEdit* serverField() const { return m_server; }
    QLineEdit* shareField() const { return m_share; }
    QLineEdit* domainField() const { return m_domain; }
    QLineEdit* usernameField() const { return m_username; }
    QLineEdit* passwordField() const { return m_password; }
    QCheckBox* guestCheckbox() const { return m_guest; }

    // The account fields are usable exactly without guest access; turning
    // it on empties them.
    void guestToggled();

protected:
    Attempt prepareAttempt() override;
    void resetFields() override;
    void fillFields(const StoredCredential& record) override;
    QList<QWidget*> inputControls() const override;
    void connectingChanged(bool busy) override;

private:
    void showFields(const SMBFormFields& fields);

    QLineEdit* m_server;
    QLineEdit* m_share;
    QLineEdit* m_domain;
    QLineEdit* m_username;
    QLineEdit* m_password;
    QCheckBox* m_guest;
    // The fields last shown, with the mount options no control shows.
    SMBFormFields m_shown;
};
