/*
 * Maps a saved credential to a provider object by its type. makeProvider picks the class, and a
 * helper for each supported type copies the record's fields into that class's config, the S3 one
 * filling in defaults for absent fields. Types without a provider still give a pointer that is not
 * null, to an UnavailableProvider labelled by kindName, so the caller handles every kind alike.
 */
#include "Quillmast/model/pane/SavedConnectionProviders.h"

#include "Quillmast/model/connections/StoredCredential.h"
#include "TessalCore/core/UnavailableProvider.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/s3/S3Provider.h"
#include "TessalCore/sftp/SFTPProvider.h"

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
    // A type without a case above is shown by its raw text instead of an empty name.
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
    // For FTP, privateKeyPath carries the TLS switch instead of a path: only the exact text "tls"
    // turns TLS on, while an absent value or "TLS" leaves it off.
    config.useTLS = credential.privateKeyPath == QLatin1String("tls");
    return config;
}

S3ConnectionConfig s3Config(const StoredCredential& credential)
{
    S3ConnectionConfig config;
    config.accessKeyId = credential.username;
    config.secretAccessKey = credential.password.value_or(QString());
    // Only an absent region takes the default; one saved as an empty text is passed on as it is.
    config.region = credential.region.value_or(QStringLiteral("us-east-1"));
    config.bucket = credential.bucket.value_or(QString());
    config.endpoint = credential.endpoint;
    return config;
}

}  // namespace

std::shared_ptr<TessalProvider> makeProvider(const StoredCredential& credential)
{
    switch (credential.type) {
    case Type::sftp: return std::make_shared<SFTPProvider>(sftpConfig(credential));
    case Type::ftp: return std::make_shared<FTPProvider>(ftpConfig(credential));
    case Type::s3: return std::make_shared<S3Provider>(s3Config(credential));
    // WebDAV, for example, ends here and gets the label "WebDAV (not available yet)".
    default: break;
    }
    return std::make_shared<UnavailableProvider>(StoredCredential::toRaw(credential.type),
                                                 kindName(credential.type)
                                                     + QStringLiteral(" (not available yet)"));
}

}  // namespace SavedConnectionProviders
