#pragma once

#include "Quillmast/ui/connect/SavedConnectionDialog.h"

class AdvancedOptionsDisclosure;
class QCheckBox;
class QComboBox;
class QLineEdit;
struct NFSFormFields;

// "Connect to NFS Export": a server, an export path, the NFS version and
// read-only, with soft mount, interruptible, transport, time-outs and
// further words in an advanced block. The export is mounted through the
// application's mount manager. "Save to Favorites" keeps the connection in
// the list with its version and option string and no password item; a
// saved one chosen fills the form from the list as it was read.
class NFSConnectionDialog : public SavedConnectionDialog
{
    Q_OBJECT

public:
    // What opening the advanced block adds to the window's height.
    static constexpr int advancedHeight = 170;

    explicit NFSConnectionDialog(ConnectionDialogServices services, QWidget* parent = nullptr);
    ~NFSConnectionDialog() override;

    QLineEdit* serverField() const { return m_server; }
    QLineEdit* exportPathField() const { return m_exportPath; }
    QComboBox* nfsVersionPopup() const { return m_version; }
    QCheckBox* readOnlyCheckbox() const { return m_readOnly; }
    AdvancedOptionsDisclosure& advanced() const { return *m_advanced; }
    QCheckBox* softMountCheckbox() const { return m_softMount; }
    QCheckBox* interruptibleCheckbox() const { return m_interruptible; }
    QComboBox* protocolPopup() const { return m_protocol; }
    QLineEdit* timeoutField() const { return m_timeout; }
    QLineEdit* deadTimeoutField() const { return m_deadTimeout; }
    QLineEdit* additionalOptionsField() const { return m_additionalOptions; }

    // Empties the form; the save box and the advanced block stay as they are.
    void clearForm();

protected:
    Attempt prepareAttempt() override;
    void resetFields() override;
    void fillFields(const StoredCredential& record) override;
    QList<QWidget*> inputControls() const override;

private:
    void makeAdvancedBlock();
    void showFields(const NFSFormFields& fields);

    QLineEdit* m_server;
    QLineEdit* m_exportPath;
    QComboBox* m_version;
    QCheckBox* m_readOnly;
    AdvancedOptionsDisclosure* m_advanced;
    QCheckBox* m_softMount;
    QCheckBox* m_interruptible;
    QComboBox* m_protocol;
    QLineEdit* m_timeout;
    QLineEdit* m_deadTimeout;
    QLineEdit* m_additionalOptions;
};
