#pragma once

#include <QString>

#include <optional>

// A vendor's sync folder found in the home folder, and the account its name
// tells.
struct CloudSyncFolder
{
    QString path;
    QString account;

    bool operator==(const CloudSyncFolder&) const = default;
};

// Where the vendors' desktop clients keep an account on this machine: entries
// of the home folder, taken in the order the file system lists them (hidden
// ones included, never sorted), the first match winning. A home folder that
// cannot be read finds nothing. Serves the providers and the dialogs alike.
namespace CloudSyncFolders {

// The first entry whose name begins with "GoogleDrive-"; the account is
// the rest of the name.
std::optional<CloudSyncFolder> googleDrive(const QString& home);
// The first entry named "OneDrive-<account>", or exactly "OneDrive" (the
// account "Personal", the folder of the common Linux client).
std::optional<CloudSyncFolder> oneDrive(const QString& home);
// "Dropbox" in the home folder, whatever it is (the vendor's Linux client's).
std::optional<QString> dropbox(const QString& home);

// The current user's home folder.
QString home();

}  // namespace CloudSyncFolders
