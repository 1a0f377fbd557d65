#pragma once

#include "TessalCore/cloud/CloudDriveProvider.h"
#include "TessalCore/cloud/CloudSyncFolders.h"
#include "TessalCore/cloud/DropboxConnectionConfig.h"

// A Dropbox account: its sync folder ("Dropbox" in the home folder), or the
// Dropbox v2 interface with a bearer token, verified at connect by
// "users/get_current_account", whose operations DropboxInterface serves.
class DropboxProvider final : public CloudDriveProvider
{
public:
    static const QString kProviderID;

    explicit DropboxProvider(const DropboxConnectionConfig& config, CloudDriveEnvironment environment = {});

    QString scheme() const override { return kProviderID; }

    static std::optional<QString> detectCloudStorageFolder(const QString& home = CloudSyncFolders::home());
    // A sync-folder provider (account "Local") on the detected folder, not
    // yet connected but already serving it; nothing when none is found.
    static std::shared_ptr<DropboxProvider> fromCloudStorage(CloudDriveEnvironment environment = {});

private:
    std::optional<QString> detectSyncFolder(const QString& home) const override;
};
