/*
 * Holds one table of what differs between the kinds of saved connection, and the lookups into it.
 * rows() builds the table, all() keeps the single copy, and the other functions search or walk
 * that copy. Each row carries a function that turns a saved record into a provider.
 * StoredCredential has one set of fields for all kinds, so these functions also settle what a
 * field such as bucket or privateKeyPath means for their kind.
 */
#include "Quillmast/model/connections/ConnectionKinds.h"

#include "Quillmast/model/connections/NFSConnectionForm.h"
#include "Quillmast/model/connections/SMBConnectionForm.h"
#include "Quillmast/model/connections/SavedWebDAVAddress.h"
#include "TessalCore/cloud/DropboxProvider.h"
#include "TessalCore/cloud/GoogleDriveProvider.h"
#include "TessalCore/cloud/OneDriveProvider.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/mount/AFPProvider.h"
#include "TessalCore/mount/NFSProvider.h"
#include "TessalCore/mount/SMBProvider.h"
#include "TessalCore/rackspace/RackspaceProvider.h"
#include "TessalCore/s3/S3Provider.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "TessalCore/webdav/WebDAVProvider.h"

#include <algorithm>

namespace {

using Type = StoredCredential::CredentialType;
using Kind = ConnectionKind;
using Secret = ConnectionKind::RestoreSecret;
using Hue = ConnectionKind::BadgeHue;

std::shared_ptr<TessalProvider> sftpProvider(const StoredCredential& credential)
{
    SFTPConnectionConfig config;
    config.host = credential.host;
    config.port = credential.port;
    config.username = credential.username;
    config.password = credential.password;
    // A real key path here; FTP and WebDAV records use the same field for a mode word instead.
    config.privateKeyPath = credential.privateKeyPath;
    config.nickname = credential.nickname;
    config.jumpHost = credential.jumpHost;
    config.jumpPort = credential.jumpPort;
    config.jumpUsername = credential.jumpUsername;
    config.jumpKeyPath = credential.jumpKeyPath;
    return std::make_shared<SFTPProvider>(config);
}

std::shared_ptr<TessalProvider> ftpProvider(const StoredCredential& credential)
{
    FTPConnectionConfig config;
    config.host = credential.host;
    config.port = credential.port;
    config.username = credential.username;
    config.password = credential.password;
    // An FTP record marks TLS by the text "tls" in privateKeyPath, as saveFTPCredential writes it;
    // any other value, or none, means no TLS.
    config.useTLS = credential.privateKeyPath == QLatin1String("tls");
    return std::make_shared<FTPProvider>(config);
}

std::shared_ptr<TessalProvider> s3Provider(const StoredCredential& credential)
{
    S3ConnectionConfig config;
    // An S3 record keeps the access key id as its user name and the secret key as its password. A
    // missing region falls back to us-east-1, while a missing secret or bucket becomes an empty
    // text and the provider is still made.
    config.accessKeyId = credential.username;
    config.secretAccessKey = credential.password.value_or(QString());
    config.region = credential.region.value_or(QStringLiteral("us-east-1"));
    config.bucket = credential.bucket.value_or(QString());
    config.endpoint = credential.endpoint;
    return std::make_shared<S3Provider>(config);
}

std::shared_ptr<TessalProvider> webDAVProvider(const StoredCredential& credential)
{
    WebDAVConnectionConfig config;
    config.url = SavedConnectionProviders::webDAVAddress(credential);
    config.username = credential.username;
    config.password = credential.password;
    // saveWebDAVCredential writes "digest" or "basic" here. Only the exact text "digest" turns
    // digest on, so a record without the field gets false.
    config.useDigestAuth = credential.privateKeyPath == QLatin1String("digest");
    return std::make_shared<WebDAVProvider>(config);
}

std::shared_ptr<TessalProvider> smbProvider(const StoredCredential& credential)
{
    return std::make_shared<SMBProvider>(SMBConnectionForm::savedConfig(credential));
}

std::shared_ptr<TessalProvider> afpProvider(const StoredCredential& credential)
{
    AFPConnectionConfig config;
    config.host = credential.host;
    // The volume is filed under bucket, and a record without one gives an empty volume name.
    config.volume = credential.bucket.value_or(QString());
    config.username = credential.username;
    config.password = credential.password;
    return std::make_shared<AFPProvider>(config);
}

std::shared_ptr<TessalProvider> nfsProvider(const StoredCredential& credential)
{
    return std::make_shared<NFSProvider>(NFSConnectionForm::savedConfig(credential));
}

std::shared_ptr<TessalProvider> rackspaceProvider(const StoredCredential& credential)
{
    RackspaceConnectionConfig config;
    config.username = credential.username;
    // The API key travels in the password field, which is how the keychain comes to hold it.
    config.apiKey = credential.password.value_or(QString());
    config.region = credential.region.value_or(QStringLiteral("DFW"));
    config.container = credential.bucket.value_or(QString());
    return std::make_shared<RackspaceProvider>(config);
}

// The saved user name is the account and the saved password the token;
// without a password the drive's sync folder serves.
template <typename Provider, typename Config>
std::shared_ptr<TessalProvider> cloudDriveProvider(const StoredCredential& credential)
{
    // The values fill Config by position, so each drive's config must keep its members in this
    // order. The last one is true exactly when the record has no password; a password that is
    // present but empty still counts as one.
    return std::make_shared<Provider>(
        Config{credential.username, credential.password, std::nullopt, std::nullopt, !credential.password});
}

// These texts are built during static initialisation. Another file's static initialiser must not
// be the first to call all(), since it could run before them and copy strings that are not there
// yet.
const QString passwordName = QStringLiteral("password");
const QString serverSymbol = QStringLiteral("server.rack");
const QString shareSymbol = QStringLiteral("externaldrive.connected.to.line.below");
const QString shareGlyph = QStringLiteral("\u2318");
const QString cloudGlyph = QStringLiteral("\u2601");

QList<Kind> rows()
{
    // Values go by position, in the order of ConnectionKind's fields. Row order is the order of
    // the Go menu, so rows with the same menuGroup (0, 1 or 2, the number before the last value)
    // must stay together. The settings fields are summed bits: S3 has region 8, bucket 4 and
    // endpoint 16, which gives 28.
    return {
        {Type::sftp, QStringLiteral("SFTP"), &sftpProvider, Kind::nicknameField | Kind::privateKeyPathField,
         Secret::askedWithoutKeyFile, passwordName, serverSymbol, QStringLiteral("\u2301"), Hue::blue,
         QStringLiteral("sftp_connect"), 0, &SFTPProvider::removeStaleTempFiles},
        {Type::ftp, QStringLiteral("FTP"), &ftpProvider, Kind::privateKeyPathField, Secret::asked,
         passwordName, serverSymbol, QStringLiteral("\u2195"), Hue::teal, QStringLiteral("connect_ftp"), 0,
         nullptr},
        {Type::s3, QStringLiteral("S3"), &s3Provider,
         Kind::regionField | Kind::bucketField | Kind::endpointField, Secret::asked,
         QStringLiteral("secret access key"), QStringLiteral("cloud"), QStringLiteral("\u25EF"), Hue::orange,
         QStringLiteral("connect_s3"), 0, nullptr},
        {Type::webdav, QStringLiteral("WebDAV"), &webDAVProvider, Kind::privateKeyPathField, Secret::asked,
         passwordName, QStringLiteral("globe"), QStringLiteral("\u2295"), Hue::indigo,
         QStringLiteral("connect_webdav"), 1, nullptr},
        {Type::smb, QStringLiteral("SMB"), &smbProvider, Kind::bucketField | Kind::privateKeyPathField,
         Secret::asked, passwordName, shareSymbol, shareGlyph, Hue::purple, QStringLiteral("connect_smb"), 1,
         nullptr},
        {Type::afp, QStringLiteral("AFP"), &afpProvider, Kind::bucketField, Secret::asked, passwordName,
         shareSymbol, shareGlyph, Hue::purple, QStringLiteral("connect_afp"), 1, nullptr},
        {Type::nfs, QStringLiteral("NFS"), &nfsProvider,
         Kind::regionField | Kind::bucketField | Kind::endpointField, Secret::neverAsked, passwordName,
         shareSymbol, shareGlyph, Hue::purple, QStringLiteral("connect_nfs"), 1, nullptr},
        {Type::googleDrive, QStringLiteral("Google Drive"),
         &cloudDriveProvider<GoogleDriveProvider, GoogleDriveConnectionConfig>, 0, Secret::neverAsked,
         passwordName, QStringLiteral("externaldrive.badge.icloud"), cloudGlyph, Hue::green,
         QStringLiteral("connect_google_drive"), 2, nullptr},
        {Type::oneDrive, QStringLiteral("OneDrive"),
         &cloudDriveProvider<OneDriveProvider, OneDriveConnectionConfig>, 0, Secret::neverAsked, passwordName,
         QStringLiteral("cloud.fill"), cloudGlyph, Hue::blue, QStringLiteral("connect_one_drive"), 2,
         nullptr},
        {Type::dropbox, QStringLiteral("Dropbox"),
         &cloudDriveProvider<DropboxProvider, DropboxConnectionConfig>, 0, Secret::neverAsked, passwordName,
         QStringLiteral("arrow.down.circle.fill"), cloudGlyph, Hue::blue, QStringLiteral("connect_dropbox"),
         2, nullptr},
        {Type::rackspace, QStringLiteral("Rackspace"), &rackspaceProvider,
         Kind::regionField | Kind::bucketField, Secret::asked, QStringLiteral("API key"),
         QStringLiteral("cloud.bolt"), cloudGlyph, Hue::red, QStringLiteral("connect_rackspace"), 2, nullptr},
    };
}

}  // namespace

namespace ConnectionKinds {

const QList<ConnectionKind>& all()
{
    // Built once, on the first call, and not changed afterwards, so references and pointers into
    // it stay valid while the program runs.
    static const QList<ConnectionKind> kinds = rows();
    return kinds;
}

const ConnectionKind& of(StoredCredential::CredentialType type)
{
    // Every CredentialType has its row.
    const QList<ConnectionKind>& kinds = all();
    // The result is dereferenced without a check for the end of the list, so a new CredentialType
    // and its row must be added together.
    return *std::find_if(kinds.begin(), kinds.end(),
                         [type](const ConnectionKind& kind) { return kind.type == type; });
}

void removeStaleTempFiles()
{
    for (const ConnectionKind& kind : all()) {
        // Most kinds have no such function; in the present table the SFTP row alone sets one.
        if (kind.removeStaleTempFiles)
            kind.removeStaleTempFiles();
    }
}

const ConnectionKind* ofRaw(const QString& raw)
{
    // An unknown name stops here and gives null, so of() is asked only about types that exist.
    const std::optional<StoredCredential::CredentialType> type = StoredCredential::fromRaw(raw);
    return type ? &of(*type) : nullptr;
}

const ConnectionKind* ofBadgeKey(const QString& key)
{
    for (const ConnectionKind& kind : all()) {
        // The key itself is not upper-cased: "GOOGLE DRIVE" matches, "Google Drive" does not.
        if (key == kind.name.toUpper() || key == StoredCredential::toRaw(kind.type).toUpper())
            return &kind;
    }
    return nullptr;
}

}  // namespace ConnectionKinds
