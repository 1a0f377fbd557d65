#pragma once

#include "Quillmast/ui/connect/SavedConnectionDialog.h"

class QComboBox;
class QLineEdit;

// "Connect to WebDAV Server": an http or https address (a base path
// included), an optional login and the Basic or Digest flavour. Connected
// at "/" of the address; saved, with a user name, as a WebDAV connection
// that keeps the address as typed.
class WebDAVConnectionDialog : public SavedConnectionDialog
{
    Q_OBJECT

public:
    explicit WebDAVConnectionDialog(ConnectionDialogServices services, QWidget* parent = nullptr);

    QLineEdit* urlField() const { return m_url; }
    QLineEdit* usernameField() const { return m_username; }
    QLineEdit* passwordField() const { return m_password; }
    QComboBox* authTypePopup() const { return m_authType; }

protected:
    Attempt prepareAttempt() override;
    void resetFields() override;
    void fillFields(const StoredCredential& record) override;
    QList<QWidget*> inputControls() const override;

private:
    QLineEdit* m_url;
    QLineEdit* m_username;
    QLineEdit* m_password;
    QComboBox* m_authType;
};
