#pragma once

#include "Quillmast/ui/connect/SavedConnectionDialog.h"

class AdvancedOptionsDisclosure;
class QCheckBox;
class QComboBox;
class QLineEdit;
struct SMBFormFields;

// "Connect to SMB Share": a server, a share, a domain and a login or guest
// access, with the mount options (soft mount, no caching, encryption,
// further words) in an advanced block folded away at first. The share is
// mounted through the application's mount manager; a saved connection
// keeps its mount options as one option string and brings them back, its
// advanced block open when it has any.
class SMBConnectionDialog : public SavedConnectionDialog
{
    Q_OBJECT

public:
    // What opening the advanced block adds to the window's height.
    static constexpr int advancedHeight = 130;

    explicit SMBConnectionDialog(ConnectionDialogServices services, QWidget* parent = nullptr);
    ~SMBConnectionDialog() override;

    QLineEdit* serverField() const { return m_server; }
    QLineEdit* shareField() const { return m_share; }
    QLineEdit* domainField() const { return m_domain; }
    QLineEdit* usernameField() const { return m_username; }
    QLineEdit* passwordField() const { return m_password; }
    QCheckBox* guestCheckbox() const { return m_guest; }
    AdvancedOptionsDisclosure& advanced() const { return *m_advanced; }
    QCheckBox* softMountCheckbox() const { return m_softMount; }
    QCheckBox* disableCacheCheckbox() const { return m_disableCache; }
    QComboBox* encryptionPopup() const { return m_encryption; }
    QLineEdit* additionalOptionsField() const { return m_additionalOptions; }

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
    void makeAdvancedBlock();
    void showFields(const SMBFormFields& fields);

    QLineEdit* m_server;
    QLineEdit* m_share;
    QLineEdit* m_domain;
    QLineEdit* m_username;
    QLineEdit* m_password;
    QCheckBox* m_guest;
    AdvancedOptionsDisclosure* m_advanced;
    QCheckBox* m_softMount;
    QCheckBox* m_disableCache;
    QComboBox* m_encryption;
    QLineEdit* m_additionalOptions;
};
