#pragma once

#include "TessalCore/cloud/CloudDriveEnvironment.h"
#include "TessalCore/cloud/CloudSyncFolders.h"

#include <QString>

#include <memory>
#include <optional>

class CloudDriveProvider;

// The three cloud drives a pane can be connected to from a dialog.
enum class CloudDriveKind { googleDrive, oneDrive, dropbox };

// What differs between the cloud drive dialogs, texts as shown.
struct CloudDriveDialogTexts
{
    // The window title and the heading.
    QString title;
    QString syncFolderRadio;
    QString apiRadio;
    // The folder line when no sync folder was found (in orange).
    QString notDetected;
    QString accountPlaceholder;
    // The status line when the sync folder is gone at Connect.
    QString syncFolderMissing;
};

// The values of a cloud drive form in interface mode, texts as typed.
struct CloudDriveAccountFields
{
    QString account;
    QString accessToken;
};

// The rules of the cloud drive connection forms as data: where each drive's
// sync folder is found, what the folder line says, what interface mode
// needs. Nothing is saved: no account or token outlives the form.
namespace CloudDriveConnectionForm {

const CloudDriveDialogTexts& texts(CloudDriveKind kind);

// The sync folder the kind's provider would serve, found the providers' way
// in home; for Dropbox the account is the one its sync-folder provider
// takes, "Local".
std::optional<CloudSyncFolder> detect(CloudDriveKind kind, const QString& home = CloudSyncFolders::home());

// The line above the mode choice for a detection; shown in green when a
// folder was found.
QString folderLine(CloudDriveKind kind, const std::optional<CloudSyncFolder>& found);

// The account and token to connect with, or the first message that says
// what is missing. The account loses the blanks around it (any Unicode
// space and tabs, not line breaks); the token stays exactly as typed.
struct Account
{
    QString account;
    QString accessToken;
    QString error;
};
Account account(const CloudDriveAccountFields& fields);

// A sync-folder provider on the folder found again now, not yet connected;
// none when there is none any more.
std::shared_ptr<CloudDriveProvider> syncFolderProvider(CloudDriveKind kind,
                                                       CloudDriveEnvironment environment = {});

}  // namespace CloudDriveConnectionForm
