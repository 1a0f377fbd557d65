/*
 * Supplies what CloudDriveProvider needs to serve one Google Drive account. The constructor hands
 * the base class its fixed texts, the account's record and a factory that builds the network
 * interface from a session. Both ways of finding a sync folder ask CloudSyncFolders through one
 * static function, so they agree on which folder belongs to a home.
 */
#include "TessalCore/cloud/GoogleDriveProvider.h"

#include "TessalCore/cloud/GoogleDriveInterface.h"

const QString GoogleDriveProvider::kProviderID = QStringLiteral("googledrive");

GoogleDriveProvider::GoogleDriveProvider(const GoogleDriveConnectionConfig& config,
                                         CloudDriveEnvironment environment)
    : CloudDriveProvider(
        {kProviderID, QStringLiteral("Google Drive: "), QStringLiteral("Google Drive sync folder not found"),
         QStringLiteral("Google Drive API"), true},
        config.email, config.accessToken, config.tokenExpiry, config.useCloudStorage, std::move(environment),
        [](std::shared_ptr<CloudDriveSession> session, const CloudDriveEnvironment& environment) {
            // Each address base can be replaced through the environment on its own; where it is
            // unset, the interface's default applies.
            return std::make_shared<GoogleDriveInterface>(
                std::move(session), environment.apiBase.value_or(GoogleDriveInterface::defaultApiBase),
                environment.contentBase.value_or(GoogleDriveInterface::defaultUploadBase));
        })
{
}

std::optional<CloudSyncFolder> GoogleDriveProvider::detectCloudStorageFolder(const QString& home)
{
    return CloudSyncFolders::googleDrive(home);
}

std::shared_ptr<GoogleDriveProvider> GoogleDriveProvider::fromCloudStorage(CloudDriveEnvironment environment)
{
    const auto folder = detectCloudStorageFolder(environment.home.value_or(CloudSyncFolders::home()));
    if (!folder)
        return nullptr;
    // No tokens are filled in: with useCloudStorage true the account name and the folder are
    // enough.
    auto provider = std::make_shared<GoogleDriveProvider>(
        GoogleDriveConnectionConfig{folder->account, {}, {}, {}, true}, std::move(environment));
    // The folder is adopted here because the caller gets the provider before any connect.
    provider->adoptSyncFolder(folder->path);
    return provider;
}

std::optional<QString> GoogleDriveProvider::detectSyncFolder(const QString& home) const
{
    const auto folder = detectCloudStorageFolder(home);
    return folder ? std::optional(folder->path) : std::nullopt;
}
