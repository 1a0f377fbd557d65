#pragma once

#include "TessalCore/cloud/CloudDriveProvider.h"
#include "TessalCore/cloud/CloudSyncFolders.h"
#include "TessalCore/cloud/GoogleDriveConnectionConfig.h"

// A Google Drive account: its sync folder (the first "GoogleDrive-<account>"
// in the home folder), or the Drive v3 interface with a bearer token (see
// GoogleDriveInterface), verified at connect by "/about"; a token whose
// expiry has come is refused before anything is sent.
class GoogleDriveProvider final : public CloudDriveProvider
{
public:
    static const QString kProviderID;

    explicit GoogleDriveProvider(const GoogleDriveConnectionConfig& config,
                                 CloudDriveEnvironment environment = {});

    QString scheme() const override { return kProviderID; }

    static std::optional<CloudSyncFolder> detectCloudStorageFolder(const QString& home
                                                                   = CloudSyncFolders::home());
    // A sync-folder provider on the detected folder, not yet connected but
    // already serving it; nothing when no folder is found.
    static std::shared_ptr<GoogleDriveProvider> fromCloudStorage(CloudDriveEnvironment environment = {});

private:
    std::optional<QString> detectSyncFolder(const QString& home) const override;
};
