/*
 * Sets up the shared CloudDriveProvider base for Dropbox by passing it fixed labels, the account's
 * settings and a factory that builds the DropboxInterface for a session. The static
 * fromCloudStorage is the other way in: it looks for a local sync folder first and creates a
 * provider only if there is one.
 */
#include "TessalCore/cloud/DropboxProvider.h"

#include "TessalCore/cloud/DropboxInterface.h"

const QString DropboxProvider::kProviderID = QStringLiteral("dropbox");

DropboxProvider::DropboxProvider(const DropboxConnectionConfig& config, CloudDriveEnvironment environment)
    : CloudDriveProvider(
        {kProviderID, QStringLiteral("Dropbox: "), QStringLiteral("Dropbox folder not found"),
         QStringLiteral("Dropbox API"), false},
        config.accountId, config.accessToken, config.tokenExpiry, config.useCloudStorage,
        std::move(environment),
        [](std::shared_ptr<CloudDriveSession> session, const CloudDriveEnvironment& environment) {
            // An address set in the environment takes precedence over the default, each base on
            // its own.
            return std::make_shared<DropboxInterface>(
                std::move(session), environment.apiBase.value_or(DropboxInterface::defaultApiBase),
                environment.contentBase.value_or(DropboxInterface::defaultContentBase));
        })
{
}

std::optional<QString> DropboxProvider::detectCloudStorageFolder(const QString& home)
{
    return CloudSyncFolders::dropbox(home);
}

std::shared_ptr<DropboxProvider> DropboxProvider::fromCloudStorage(CloudDriveEnvironment environment)
{
    // The home folder is read here because environment is moved into the provider below.
    const auto folder = detectCloudStorageFolder(environment.home.value_or(CloudSyncFolders::home()));
    if (!folder)
        return nullptr;
    auto provider = std::make_shared<DropboxProvider>(
        DropboxConnectionConfig{QStringLiteral("Local"), {}, {}, {}, true}, std::move(environment));
    provider->adoptSyncFolder(*folder);
    return provider;
}

std::optional<QString> DropboxProvider::detectSyncFolder(const QString& home) const
{
    return detectCloudStorageFolder(home);
}
