#pragma once

#include "Quillmast/model/connections/StoredCredential.h"

#include <QList>

class QWidget;
struct ConnectionDialogServices;
class SavedConnectionDialog;

// A connection kind whose dialog is a SavedConnectionDialog, and how to make
// that dialog. Its Go menu command is the kind's row in ConnectionKinds.
struct SavedKindDialog
{
    StoredCredential::CredentialType type;
    SavedConnectionDialog* (*make)(ConnectionDialogServices services, QWidget* parent);
};

namespace SavedKindDialogs {

const QList<SavedKindDialog>& all();

}  // namespace SavedKindDialogs
