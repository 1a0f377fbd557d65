#pragma once

#include "TessalCore/cloud/CloudDriveProvider.h"
#include "TessalCore/cloud/CloudSyncFolders.h"
#include "TessalCore/cloud/OneDriveConnectionConfig.h"

// A OneDrive account: its sync folder ("OneDrive" or "OneDrive-<account>"
// in the home folder), or Microsoft Graph with a bearer token, verified at
// connect by GET "/me/drive" (see OneDriveInterface).
class OneDriveProvider final : public CloudDriveProvider
{
public:
    static const QString kProviderID;
    // The public Microsoft Graph v1.0 address.
    static const QString defaultGraphBase;

    explicit OneDriveProvider(const OneDriveConnectionConfig& config, CloudDriveEnvironment environment = {});

    QString scheme() const override { return kProviderID; }

    static std::optional<CloudSyncFolder> detectCloudStorageFolder(const QString& home
                                                                   = CloudSyncFolders::home());
    // A sync-folder provider on the detected folder, not yet connected but
    // already serving it; nothing when no folder is found.
    static std::shared_ptr<OneDriveProvider> fromCloudStorage(CloudDriveEnvironment environment = {});

private:
    std::optional<QString> detectSyncFolder(const QString& home) const override;
};
