/*
 * Pairs connection kinds with functions that make their dialogs, so a caller can go through the
 * kinds without knowing the dialog classes; the table is built on the first call of all() and
 * shared afterwards.
 */
#include "Quillmast/ui/connect/SavedKindDialogs.h"

#include "Quillmast/ui/connect/AFPConnectionDialog.h"
#include "Quillmast/ui/connect/ConnectionDialogServices.h"
#include "Quillmast/ui/connect/NFSConnectionDialog.h"
#include "Quillmast/ui/connect/RackspaceConnectionDialog.h"
#include "Quillmast/ui/connect/SMBConnectionDialog.h"
#include "Quillmast/ui/connect/WebDAVConnectionDialog.h"

namespace {

// A constructor's address cannot be taken, so each instantiation wraps one in the plain function
// signature that SavedKindDialog::make holds.
template <typename Dialog> SavedConnectionDialog* dialog(ConnectionDialogServices services, QWidget* parent)
{
    return new Dialog(std::move(services), parent);
}

}  // namespace

namespace SavedKindDialogs {

const QList<SavedKindDialog>& all()
{
    using Type = StoredCredential::CredentialType;
    static const QList<SavedKindDialog> dialogs{
        {Type::webdav, &dialog<WebDAVConnectionDialog>},
        {Type::afp, &dialog<AFPConnectionDialog>},
        {Type::rackspace, &dialog<RackspaceConnectionDialog>},
        {Type::smb, &dialog<SMBConnectionDialog>},
        {Type::nfs, &dialog<NFSConnectionDialog>},
    };
    return dialogs;
}

}  // namespace SavedKindDialogs
