#include "TessalCore/cloud/DropboxProvider.h"

#include "TessalCore/cloud/CloudDriveInterface.h"
#include "TessalCore/cloud/CloudDriveSession.h"
#include "TessalCore/core/TessalError.h"

const QString DropboxProvider::kProviderID = QStringLiteral("dropbox");
const QString DropboxProvider::defaultApiBase = QStringLiteral("https://api.dropboxapi.com/2");

namespace {

class DropboxInterface : public CloudDriveInterface
{
public:
    DropboxInterface(std::shared_ptr<CloudDriveSession> session, QString apiBase)
        : CloudDriveInterface(std::move(session))
        , m_apiBase(std::move(apiBase))
    {
    }

    // Any 2xx answer counts; its body is not kept.
    void verify() override
    {
        CloudDriveSession::Request request;
        request.method = "POST";
        request.url = QUrl(m_apiBase + QStringLiteral("/users/get_current_account"));
        request.headers.set("Content-Type", "application/json");
        request.body = "{}";
        const int status = session().fetch(request).status;
        if (status < 200 || status > 299)
            throw TessalError::connectionFailed(QStringLiteral("API request failed"));
    }

private:
    const QString m_apiBase;
};

}  // namespace

DropboxProvider::DropboxProvider(const DropboxConnectionConfig& config, CloudDriveEnvironment environment)
    : CloudDriveProvider(
        {kProviderID, QStringLiteral("Dropbox: "), QStringLiteral("Dropbox folder not found"),
         QStringLiteral("Dropbox API"), false},
        config.accountId, config.accessToken, config.tokenExpiry, config.useCloudStorage,
        std::move(environment),
        [](std::shared_ptr<CloudDriveSession> session, const CloudDriveEnvironment& environment) {
            return std::make_shared<DropboxInterface>(std::move(session),
                                                      environment.apiBase.value_or(defaultApiBase));
        })
{
}

std::optional<QString> DropboxProvider::detectCloudStorageFolder(const QString& home)
{
    return CloudSyncFolders::dropbox(home);
}

std::shared_ptr<DropboxProvider> DropboxProvider::fromCloudStorage(CloudDriveEnvironment environment)
{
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
