/*
 * Sets up a OneDrive provider, either from an account's settings or from a sync folder found on
 * this machine. Both ways end in the one constructor, which hands the base class its fixed texts,
 * the account data and a factory for the Graph interface. Folder detection is left to
 * CloudSyncFolders.
 */
#include "TessalCore/cloud/OneDriveProvider.h"

#include "TessalCore/cloud/OneDriveInterface.h"

const QString OneDriveProvider::kProviderID = QStringLiteral("onedrive");
const QString OneDriveProvider::defaultGraphBase = QStringLiteral("https://graph.microsoft.com/v1.0");

OneDriveProvider::OneDriveProvider(const OneDriveConnectionConfig& config, CloudDriveEnvironment environment)
    : CloudDriveProvider(
        {kProviderID, QStringLiteral("OneDrive: "), QStringLiteral("OneDrive sync folder not found"),
         QStringLiteral("OneDrive API"), false},
        config.accountId, config.accessToken, config.tokenExpiry, config.useCloudStorage,
        std::move(environment),
        [](std::shared_ptr<CloudDriveSession> session, const CloudDriveEnvironment& environment) {
            // Uses this function's own environment parameter, as the constructor's may already be
            // moved from; an apiBase set there replaces the public Graph address.
            return std::make_shared<OneDriveInterface>(std::move(session),
                                                       environment.apiBase.value_or(defaultGraphBase));
        })
{
}

std::optional<CloudSyncFolder> OneDriveProvider::detectCloudStorageFolder(const QString& home)
{
    return CloudSyncFolders::oneDrive(home);
}

std::shared_ptr<OneDriveProvider> OneDriveProvider::fromCloudStorage(CloudDriveEnvironment environment)
{
    // Read before environment is moved into the provider below.
    const auto folder = detectCloudStorageFolder(environment.home.value_or(CloudSyncFolders::home()));
    if (!folder)
        return nullptr;
    auto provider = std::make_shared<OneDriveProvider>(
        OneDriveConnectionConfig{folder->account, {}, {}, {}, true}, std::move(environment));
    provider->adoptSyncFolder(folder->path);
    return provider;
}

std::optional<QString> OneDriveProvider::detectSyncFolder(const QString& home) const
{
    // Keeps the path and drops the account name.
    const auto folder = detectCloudStorageFolder(home);
    return folder ? std::optional(folder->path) : std::nullopt;
}
