#pragma once

#include "Quillmast/ui/connect/SavedConnectionDialog.h"

#include "Quillmast/model/connections/NFSConnectionForm.h"

class QCheckBox;
class QLineEdit;

// "Connect to NFS Export": a server, an export path and read-only. The
// export is mounted through the application's mount manager, which takes
// no version and no mount options, so the form offers none; a read-only
// connection mounts as any other and its pane refuses every change.
// "Save to Favorites" keeps the connection in the list with its version
// and option string and no password item; a saved one chosen fills the
// form from the list as it was read, and what no control shows is kept.
class NFSConnectionDialog : public SavedConnectionDialog
{
    Q_OBJECT

public:
    explicit NFSConnectionDialog(ConnectionDialogServices services, QWidget* parent = nullptr);
    ~NFSConnectionDialog() override;

    QLineEdit* serverField() const { return m_server; }
    QLineEdit* exportPathField() const { return m_exportPath; }
    QCheckBox* readOnlyCheckbox() const { return m_readOnly; }

    // Empties the form; the save box stays as it is.
    void clearForm();

protected:
    Attempt prepareAttempt() override;
    void resetFields() override;
    void fillFields(const StoredCredential& record) override;
    QList<QWidget*> inputControls() const override;

private:
    void showFields(const NFSFormFields& fields);

    QLineEdit* m_server;
    QLineEdit* m_exportPath;
    QCheckBox* m_readOnly;
    // The fields last shown, with the version and options no control shows.
    NFSFormFields m_shown;
};
