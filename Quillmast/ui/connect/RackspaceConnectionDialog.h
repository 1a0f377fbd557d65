#pragma once

#include "Quillmast/ui/connect/SavedConnectionDialog.h"

class QComboBox;
class QLineEdit;

// "Connect to Rackspace Cloud Files": the account's user name and API key,
// the region and one container. Connecting signs in at the identity
// service; saved as a Rackspace connection with the API key as its secret.
class RackspaceConnectionDialog : public SavedConnectionDialog
{
    Q_OBJECT

public:
    explicit RackspaceConnectionDialog(ConnectionDialogServices services, QWidget* parent = nullptr);

    QLineEdit* usernameField() const { return m_username; }
    QLineEdit* apiKeyField() const { return m_apiKey; }
    QComboBox* regionPopup() const { return m_region; }
    QLineEdit* containerField() const { return m_container; }

protected:
    Attempt prepareAttempt() override;
    void resetFields() override;
    void fillFields(const StoredCredential& record) override;
    QList<QWidget*> inputControls() const override;

private:
    QLineEdit* m_username;
    QLineEdit* m_apiKey;
    QComboBox* m_region;
    QLineEdit* m_container;
};
