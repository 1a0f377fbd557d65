#pragma once

#include "Quillmast/ui/connect/SavedConnectionDialog.h"

class QLabel;
class QLineEdit;

// "Connect to AFP Share": a server, a volume and a login. The volume is
// mounted through the application's mount manager and served from its
// mount point; a note says that AFP is deprecated. Saved as an AFP
// connection with the volume in bucket.
class AFPConnectionDialog : public SavedConnectionDialog
{
    Q_OBJECT

public:
    explicit AFPConnectionDialog(ConnectionDialogServices services, QWidget* parent = nullptr);

    QLabel* warningLabel() const { return m_warning; }
    QLineEdit* serverField() const { return m_server; }
    QLineEdit* volumeField() const { return m_volume; }
    QLineEdit* usernameField() const { return m_username; }
    QLineEdit* passwordField() const { return m_password; }

protected:
    Attempt prepareAttempt() override;
    void resetFields() override;
    void fillFields(const StoredCredential& record) override;
    QList<QWidget*> inputControls() const override;

private:
    QLabel* m_warning;
    QLineEdit* m_server;
    QLineEdit* m_volume;
    QLineEdit* m_username;
    QLineEdit* m_password;
};
