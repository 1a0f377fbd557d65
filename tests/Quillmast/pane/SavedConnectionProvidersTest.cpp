/*
 * Checks how PaneManager::makeProvider() turns a saved record into a provider: the record's type
 * picks the class, and its fields become the connection settings. For S3, SFTP and FTP the result
 * is cast to its class and its settings are compared with the expected ones, in most tests as a
 * whole, so that a field lost on the way shows up. Cloud drives are told apart by ID, label and
 * share link refusal. None of the tests connects, and the server providers have to come back
 * unconnected.
 */
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "TessalCore/core/ShareLinkProvider.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/s3/S3Provider.h"
#include "TessalCore/sftp/SFTPProvider.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

using Type = StoredCredential::CredentialType;

// The reason a provider refuses a share link with: tells its mode apart
// without asking for its class.
QString shareLinkRefusal(TessalProvider& provider)
{
    // Gives null for a provider that offers no share links, which gets a text of its own so that
    // it cannot pass for a refusal.
    ShareLinkProvider* links = ShareLinkProvider::of(&provider);
    if (!links)
        return QStringLiteral("no share links");
    try {
        links->createShareLink(QStringLiteral("/a"), ShareAccessLevel::viewer);
    } catch (const TessalError& error) {
        return error.reason();
    }
    // No case expects this text, so a provider that did hand out a link would fail the comparison.
    return QStringLiteral("no refusal");
}

// The cloud drives have landed: the user is the account, a saved password the
// token, and without one the drive's sync folder serves.
TEST(MakeProvider, CloudDriveConnectionsGetTheirDrivesInTheModeThePasswordChooses)
{
    struct Case
    {
        Type type;
        const char* providerID;
        const char* displayName;
        // Names the drive as well as the missing API access, so a provider of another drive would
        // fail here too.
        const char* syncFolderRefusal;
    };
    const Case cases[] = {
        {Type::googleDrive, "googledrive", "Google Drive: ann@example.org",
         "Share links require API access. Please connect with Google Drive API."},
        {Type::oneDrive, "onedrive", "OneDrive: ann@example.org",
         "Share links require API access. Please connect with OneDrive API."},
        {Type::dropbox, "dropbox", "Dropbox: ann@example.org",
         "Share links require API access. Please connect with Dropbox API."},
    };
    for (const Case& c : cases) {
        StoredCredential credential(c.type, QStringLiteral("drive"), QString(), 0,
                                    QStringLiteral("ann@example.org"));
        const auto syncFolder = PaneManager::makeProvider(credential);
        EXPECT_EQ(syncFolder->providerID(), QString::fromLatin1(c.providerID));
        EXPECT_EQ(syncFolder->displayName(), QString::fromLatin1(c.displayName));
        EXPECT_EQ(shareLinkRefusal(*syncFolder), QString::fromLatin1(c.syncFolderRefusal));
        // Changes the record only after the first provider was made and checked; the second one is
        // built from the same record plus the token.
        credential.password = QStringLiteral("token");
        const auto withToken = PaneManager::makeProvider(credential);
        EXPECT_EQ(withToken->providerID(), QString::fromLatin1(c.providerID));
        EXPECT_EQ(shareLinkRefusal(*withToken), QStringLiteral("Not connected"));
    }
}

// S3 has landed: the access key is the record's user, the secret its password.
TEST(MakeProvider, S3ConnectionGetsTheRealProviderWithTheRecordsBucket)
{
    StoredCredential record(Type::s3, QStringLiteral("photos"), QStringLiteral("http://127.0.0.1:9000"), 443,
                            QStringLiteral("AKID"));
    record.password = QStringLiteral("secret");
    record.region = QStringLiteral("eu-west-1");
    record.bucket = QStringLiteral("photos");
    record.endpoint = QStringLiteral("http://127.0.0.1:9000");
    const ProviderRef provider = PaneManager::makeProvider(record);
    // The cast gives null if the record led to another class, and the assertion below stops the
    // test before the pointer is used.
    const auto* s3 = dynamic_cast<const S3Provider*>(provider.get());
    ASSERT_TRUE(s3);
    EXPECT_EQ(s3->displayName(), QStringLiteral("S3: photos"));
    EXPECT_EQ(s3->rootPath(), QStringLiteral("/"));
    EXPECT_FALSE(s3->isConnected());
    // Built from the endpoint, the access key, the secret and the bucket. The record's port 443 is
    // not among them, as the endpoint URL brings its own, 9000.
    S3ConnectionConfig expected
        = S3ConnectionConfig::minio(QStringLiteral("http://127.0.0.1:9000"), QStringLiteral("AKID"),
                                    QStringLiteral("secret"), QStringLiteral("photos"));
    // The call above was given no region, so the record's own is set afterwards and has to win
    // over a default.
    expected.region = QStringLiteral("eu-west-1");
    EXPECT_EQ(s3->connectionConfig(), expected);
}

// A record without a bucket names none: its own name is a label, never a bucket.
TEST(MakeProvider, S3ConnectionWithoutABucketTakesTheEmptyText)
{
    // The name holds a space and is clearly a label, so it would stand out if it were used as the
    // bucket.
    StoredCredential record(Type::s3, QStringLiteral("Work archive"), QStringLiteral("s3.amazonaws.com"), 443,
                            QStringLiteral("AKID"));
    const ProviderRef provider = PaneManager::makeProvider(record);
    const auto* s3 = dynamic_cast<const S3Provider*>(provider.get());
    ASSERT_TRUE(s3);
    EXPECT_EQ(s3->connectionConfig().bucket, QString());
    // The record has no password either, and that too comes through as empty text and does not
    // stop the provider from being made.
    EXPECT_EQ(s3->connectionConfig().secretAccessKey, QString());
    // The record names no region, so the default appears here.
    EXPECT_EQ(s3->connectionConfig().region, QStringLiteral("us-east-1"));
}

// SFTP has landed: a saved connection opens the real provider with everything
// the record says about the server, unconnected until the pane connects.
TEST(MakeProvider, SftpConnectionGetsTheRealProviderWithTheRecordsServer)
{
    // The fields hold distinct values, so a mix-up such as 2200 for 2222, or the jump key for the
    // private key, breaks the comparison at the end.
    StoredCredential record(Type::sftp, QStringLiteral("n"), QStringLiteral("h"), 2222, QStringLiteral("u"));
    record.password = QStringLiteral("pw");
    record.privateKeyPath = QStringLiteral("/keys/id");
    record.nickname = QStringLiteral("Office");
    record.jumpHost = QStringLiteral("bastion");
    record.jumpPort = 2200;
    record.jumpUsername = QStringLiteral("j");
    record.jumpKeyPath = QStringLiteral("/keys/jump");
    const ProviderRef provider = PaneManager::makeProvider(record);
    const auto* sftp = dynamic_cast<const SFTPProvider*>(provider.get());
    ASSERT_TRUE(sftp);
    EXPECT_EQ(sftp->providerID(), QStringLiteral("sftp"));
    // The nickname is preferred for the label, although the record also has the name "n" and the
    // host "h".
    EXPECT_EQ(sftp->displayName(), QStringLiteral("SFTP: Office"));
    // The starting point is the user's home folder, unlike the "/" of the S3 and FTP providers.
    EXPECT_EQ(sftp->rootPath(), QStringLiteral("~"));
    EXPECT_FALSE(sftp->isConnected());
    SFTPConnectionConfig expected{QStringLiteral("h"), 2222, QStringLiteral("u")};
    expected.password = QStringLiteral("pw");
    expected.privateKeyPath = QStringLiteral("/keys/id");
    expected.nickname = QStringLiteral("Office");
    expected.jumpHost = QStringLiteral("bastion");
    expected.jumpPort = 2200;
    expected.jumpUsername = QStringLiteral("j");
    expected.jumpKeyPath = QStringLiteral("/keys/jump");
    EXPECT_EQ(sftp->connectionConfig(), expected);
}

// FTP has landed too: the record's server, with "tls" in the key-path field
// meaning FTPS, unconnected until the pane connects.
TEST(MakeProvider, FtpConnectionGetsTheRealProviderWithTheRecordsServer)
{
    StoredCredential record(Type::ftp, QStringLiteral("n"), QStringLiteral("h"), 2121, QStringLiteral("u"));
    record.password = QStringLiteral("pw");
    // No path at all for FTP: this text is a switch and turns up as the true at the end of the
    // expected settings.
    record.privateKeyPath = QStringLiteral("tls");
    const ProviderRef provider = PaneManager::makeProvider(record);
    const auto* ftp = dynamic_cast<const FTPProvider*>(provider.get());
    ASSERT_TRUE(ftp);
    EXPECT_EQ(ftp->providerID(), QStringLiteral("ftp"));
    // Without a nickname the label falls back to the host "h" and not to the record's name "n".
    EXPECT_EQ(ftp->displayName(), QStringLiteral("FTP: h"));
    EXPECT_EQ(ftp->rootPath(), QStringLiteral("/"));
    EXPECT_FALSE(ftp->isConnected());
    EXPECT_EQ(
        ftp->connectionConfig(),
        (FTPConnectionConfig{QStringLiteral("h"), 2121, QStringLiteral("u"), QStringLiteral("pw"), true}));
}

TEST(MakeProvider, ServerKindsTheReconnectionKnowsGetTheirOwnClasses)
{
    // Neither record has a password or a key, which must not keep the provider from being made.
    const StoredCredential sftp(Type::sftp, QStringLiteral("n"), QStringLiteral("h"), 22,
                                QStringLiteral("u"));
    const StoredCredential ftp(Type::ftp, QStringLiteral("n"), QStringLiteral("h"), 21, QStringLiteral("u"));
    const ProviderRef sftpProvider = PaneManager::makeProvider(sftp);
    const ProviderRef ftpProvider = PaneManager::makeProvider(ftp);
    // References to the objects, so that typeid below sees their real classes and not the pointer
    // type.
    const TessalProvider& sftpShown = *sftpProvider;
    const TessalProvider& ftpShown = *ftpProvider;
    // Stricter than the casts in the tests above: a class derived from SFTPProvider would pass a
    // dynamic_cast but fail here.
    EXPECT_TRUE(typeid(sftpShown) == typeid(SFTPProvider));
    EXPECT_TRUE(typeid(ftpShown) == typeid(FTPProvider));
}

}  // namespace
