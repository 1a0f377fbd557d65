#include "Quillmast/model/connections/SavedConnectionProviders.h"

#include "Quillmast/model/connections/NFSConnectionForm.h"
#include "Quillmast/model/connections/SMBConnectionForm.h"
#include "Quillmast/model/connections/StoredCredential.h"
#include "TessalCore/cloud/DropboxProvider.h"
#include "TessalCore/cloud/GoogleDriveProvider.h"
#include "TessalCore/cloud/OneDriveProvider.h"
#include "TessalCore/core/UnavailableProvider.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/mount/AFPProvider.h"
#include "TessalCore/mount/NFSProvider.h"
#include "TessalCore/mount/SMBProvider.h"
#include "TessalCore/rackspace/RackspaceProvider.h"
#include "TessalCore/s3/S3Provider.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "TessalCore/webdav/WebDAVProvider.h"

namespace SavedConnectionProviders {

namespace {

using Type = StoredCredential::CredentialType;

QString kindName(Type type)
{
    switch (type) {
    case Type::sftp: return QStringLiteral("SFTP");
    case Type::s3: return QStringLiteral("S3");
    case Type::ftp: return QStringLiteral("FTP");
    case Type::webdav: return QStringLiteral("WebDAV");
    case Type::smb: return QStringLiteral("SMB");
    case Type::afp: return QStringLiteral("AFP");
    case Type::nfs: return QStringLiteral("NFS");
    case Type::googleDrive: return QStringLiteral("Google Drive");
    case Type::oneDrive: return QStringLiteral("OneDrive");
    case Type::dropbox: return QStringLiteral("Dropbox");
    case Type::rackspace: return QStringLiteral("Rackspace");
    }
    return StoredCredential::toRaw(type);
}

SFTPConnectionConfig sftpConfig(const StoredCredential& credential)
{
    SFTPConnectionConfig config;
    config.host = credential.host;
    config.port = credential.port;
    config.username = credential.username;
    config.password = credential.password;
    config.privateKeyPath = credential.privateKeyPath;
    config.nickname = credential.nickname;
    config.jumpHost = credential.jumpHost;
    config.jumpPort = credential.jumpPort;
    config.jumpUsername = credential.jumpUsername;
    config.jumpKeyPath = credential.jumpKeyPath;
    return config;
}

FTPConnectionConfig ftpConfig(const StoredCredential& credential)
{
    FTPConnectionConfig config;
    config.host = credential.host;
    config.port = credential.port;
    config.username = credential.username;
    config.password = credential.password;
    config.useTLS = credential.privateKeyPath == QLatin1String("tls");
    return config;
}

S3ConnectionConfig s3Config(const StoredCredential& credential)
{
    S3ConnectionConfig config;
    config.accessKeyId = credential.username;
    config.secretAccessKey = credential.password.value_or(QString());
    config.region = credential.region.value_or(QStringLiteral("us-east-1"));
    config.bucket = credential.bucket.value_or(QString());
    config.endpoint = credential.endpoint;
    return config;
}

WebDAVConnectionConfig webDAVConfig(const StoredCredential& credential)
{
    WebDAVConnectionConfig config;
    config.url = webDAVAddress(credential);
    config.username = credential.username;
    config.password = credential.password;
    config.useDigestAuth = credential.privateKeyPath == QLatin1String("digest");
    return config;
}

AFPConnectionConfig afpConfig(const StoredCredential& credential)
{
    AFPConnectionConfig config;
    config.host = credential.host;
    config.volume = credential.bucket.value_or(QString());
    config.username = credential.username;
    config.password = credential.password;
    return config;
}

RackspaceConnectionConfig rackspaceConfig(const StoredCredential& credential)
{
    RackspaceConnectionConfig config;
    config.username = credential.username;
    config.apiKey = credential.password.value_or(QString());
    config.region = credential.region.value_or(QStringLiteral("DFW"));
    config.container = credential.bucket.value_or(QString());
    return config;
}

// The saved user name is the account and the saved password the token;
// without a password the drive's sync folder serves.
template <typename Config> Config cloudDriveConfig(const StoredCredential& credential)
{
    return {credential.username, credential.password, std::nullopt, std::nullopt, !credential.password};
}

}  // namespace

QString webDAVAddress(const StoredCredential& credential)
{
    if (credential.endpoint && !credential.endpoint->isEmpty())
        return *credential.endpoint;
    // Saved without its address: the scheme follows the port, the path is gone.
    QString address = credential.port == 443 ? QStringLiteral("https://") : QStringLiteral("http://");
    address += credential.host;
    if (credential.port != 80 && credential.port != 443)
        address += QLatin1Char(':') + QString::number(credential.port);
    return address;
}

std::shared_ptr<TessalProvider> makeProvider(const StoredCredential& credential)
{
    switch (credential.type) {
    case Type::sftp: return std::make_shared<SFTPProvider>(sftpConfig(credential));
    case Type::ftp: return std::make_shared<FTPProvider>(ftpConfig(credential));
    case Type::s3: return std::make_shared<S3Provider>(s3Config(credential));
    case Type::webdav: return std::make_shared<WebDAVProvider>(webDAVConfig(credential));
    case Type::afp: return std::make_shared<AFPProvider>(afpConfig(credential));
    case Type::smb: return std::make_shared<SMBProvider>(SMBConnectionForm::savedConfig(credential));
    case Type::nfs: return std::make_shared<NFSProvider>(NFSConnectionForm::savedConfig(credential));
    case Type::rackspace: return std::make_shared<RackspaceProvider>(rackspaceConfig(credential));
    case Type::googleDrive:
        return std::make_shared<GoogleDriveProvider>(
            cloudDriveConfig<GoogleDriveConnectionConfig>(credential));
    case Type::oneDrive:
        return std::make_shared<OneDriveProvider>(cloudDriveConfig<OneDriveConnectionConfig>(credential));
    case Type::dropbox:
        return std::make_shared<DropboxProvider>(cloudDriveConfig<DropboxConnectionConfig>(credential));
    default: break;
    }
    return std::make_shared<UnavailableProvider>(StoredCredential::toRaw(credential.type),
                                                 kindName(credential.type)
                                                     + QStringLiteral(" (not available yet)"));
}

}  // namespace SavedConnectionProviders
