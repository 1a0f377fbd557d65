/*
 * Checks cloud drives that are served from a sync folder on the local disk. The first tests find
 * such folders in a home directory, the next translate between drive paths and local paths, and a
 * fixture then runs a Dropbox provider over a temp home. Next to its Dropbox folder lies Dropbox2,
 * whose name begins with the same text, to show that the border between them holds. The last tests
 * cover connecting without a folder or without a token.
 */
#include "TessalCore/cloud/CloudSyncFolders.h"
#include "TessalCore/cloud/DropboxProvider.h"
#include "TessalCore/cloud/GoogleDriveProvider.h"
#include "TessalCore/cloud/OneDriveProvider.h"
#include "TessalCore/cloud/SyncFolderPaths.h"
#include "TessalCore/core/TessalError.h"

#include "tests/support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <dirent.h>

namespace {

using test::TempDir;

// The names of folder in the order the file system lists them.
QStringList listingOrder(const QString& folder)
{
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    // The order is whatever the file system gives, not sorted, and "." and ".." are included, so
    // callers have to filter.
    while (const dirent* entry = ::readdir(dir))
        names.append(QString::fromUtf8(entry->d_name));
    ::closedir(dir);
    return names;
}

// Hands back the TessalError that work throws. If nothing is thrown, the test is marked as failed
// but continues with a substitute error; exceptions of other types pass through.
template <typename Work> TessalError failureOf(Work work)
{
    try {
        work();
    } catch (const TessalError& error) {
        return error;
    }
    ADD_FAILURE() << "no TessalError";
    return TessalError::unknown({});
}

TEST(CloudSyncFolders, GoogleDriveTakesTheFirstListedAccount)
{
    TempDir home;
    home.mkdir(QStringLiteral("GoogleDrive-b@x.org"));
    home.mkdir(QStringLiteral("GoogleDrive-a@x.org"));
    home.mkdir(QStringLiteral("googledrive-lower"));
    // Which account comes first depends on the file system, so the expectation is taken from the
    // actual listing. The filter is case-sensitive and skips "googledrive-lower".
    const QString first = listingOrder(home.path()).filter(QStringLiteral("GoogleDrive-")).first();
    EXPECT_EQ(CloudSyncFolders::googleDrive(home.path()), (CloudSyncFolder{home(first), first.mid(12)}));
}

TEST(CloudSyncFolders, OneDriveNamesItsAccount)
{
    struct Case
    {
        const char* entry;
        std::optional<QString> account;
    };
    // A bare "OneDrive" gets the account "Personal"; otherwise the account is the text after the
    // hyphen. "OneDriveBackup" has no hyphen and so is no sync folder.
    const Case cases[] = {
        {"OneDrive", QStringLiteral("Personal")},
        {"OneDrive-Contoso Ltd", QStringLiteral("Contoso Ltd")},
        {"OneDriveBackup", std::nullopt},
        {"onedrive", std::nullopt},
    };
    for (const Case& c : cases) {
        // A new home for each row keeps one row's folder from being found by the next.
        TempDir home;
        home.mkdir(QString::fromUtf8(c.entry));
        const auto found = CloudSyncFolders::oneDrive(home.path());
        EXPECT_EQ(found.has_value(), c.account.has_value()) << c.entry;
        if (found && c.account)
            EXPECT_EQ(*found, (CloudSyncFolder{home(QString::fromUtf8(c.entry)), *c.account})) << c.entry;
    }
}

TEST(CloudSyncFolders, DropboxIsAnyEntryNamedDropbox)
{
    TempDir home;
    EXPECT_FALSE(CloudSyncFolders::dropbox(home.path()));
    // The entry's type is not looked at: a plain file of that name is found as well.
    home.file(QStringLiteral("Dropbox"), "a plain file");
    EXPECT_EQ(CloudSyncFolders::dropbox(home.path()), home(QStringLiteral("Dropbox")));
}

TEST(CloudSyncFolders, AnUnreadableHomeFindsNothing)
{
    EXPECT_FALSE(CloudSyncFolders::googleDrive(QStringLiteral("/nonexistent/home")));
    EXPECT_FALSE(CloudSyncFolders::oneDrive(QStringLiteral("/nonexistent/home")));
}

TEST(SyncFolderPaths, TranslatesBothWays)
{
    const SyncFolderPaths paths(QStringLiteral("/home/u/Dropbox"));
    struct Case
    {
        const char* drive;
        const char* local;
    };
    // Drive paths may lack the leading slash, double it or hold dot parts; they are tidied before
    // being joined to the folder. "/a/../b" stays inside and becomes "b".
    const Case inward[] = {
        {"/", "/home/u/Dropbox"},
        {"", "/home/u/Dropbox"},
        {"/a/b.txt", "/home/u/Dropbox/a/b.txt"},
        {"a/b.txt", "/home/u/Dropbox/a/b.txt"},
        {"//a//b/", "/home/u/Dropbox/a/b"},
        {"/a/../b", "/home/u/Dropbox/b"},
        {"/a/./b", "/home/u/Dropbox/a/b"},
    };
    for (const Case& c : inward)
        EXPECT_EQ(paths.inward(QString::fromUtf8(c.drive)), QString::fromUtf8(c.local)) << c.drive;
    // Climbing above the drive's root is an error and is not cut off at the root: "/a/../../etc"
    // goes up once to the root and once more beyond it.
    for (const char* climbing : {"/..", "/../Dropbox2/x", "/a/../../etc"})
        EXPECT_EQ(failureOf([&] { paths.inward(QString::fromUtf8(climbing)); }).kind(),
                  TessalError::Kind::invalidPath)
            << climbing;
    // These rows are read from local to drive. Paths outside the folder come back unchanged, and
    // "/home/u/Dropbox2/x" counts as outside although its text starts with the folder's path, so
    // the match has to end at a slash.
    const Case outward[] = {
        {"/", "/home/u/Dropbox"},
        {"/a/b.txt", "/home/u/Dropbox/a/b.txt"},
        {"/home/u/Dropbox2/x", "/home/u/Dropbox2/x"},
        {"/etc/passwd", "/etc/passwd"},
    };
    for (const Case& c : outward)
        EXPECT_EQ(paths.outward(QString::fromUtf8(c.local)), QString::fromUtf8(c.drive)) << c.local;
}

// A Dropbox sync folder in a temp home, served by a provider from it.
class SyncFolderProvider : public testing::Test
{
protected:
    void SetUp() override
    {
        m_home.mkdir(QStringLiteral("Dropbox/Docs"));
        m_home.file(QStringLiteral("Dropbox/Docs/a.txt"), "alpha");
        m_home.file(QStringLiteral("Dropbox2/secret.txt"), "outside");
        m_provider = DropboxProvider::fromCloudStorage(environment());
        // The factory returns null when it finds no sync folder, and every test below dereferences
        // the provider.
        ASSERT_TRUE(m_provider);
    }

    // Points the search for the sync folder at the temp home.
    CloudDriveEnvironment environment() const
    {
        CloudDriveEnvironment environment;
        environment.home = m_home.path();
        return environment;
    }

    QString local(const QString& relative) const { return m_home(QStringLiteral("Dropbox/") + relative); }

    TempDir m_home;
    std::shared_ptr<DropboxProvider> m_provider;
};

TEST_F(SyncFolderProvider, ListsAndStatsWithDrivePaths)
{
    // The provider made by the factory already serves the folder, as the listings below show, yet
    // reports itself connected only after connect().
    EXPECT_FALSE(m_provider->isConnected());
    const auto root = m_provider->ls(QStringLiteral("/"), true).drain();
    ASSERT_EQ(root.size(), 1u);
    // Results carry drive paths, not the local paths they were read from.
    EXPECT_EQ(root[0].path(), QStringLiteral("/Docs"));
    EXPECT_TRUE(root[0].isDirectory());
    for (const QString& folder : {QStringLiteral("/Docs"), QStringLiteral("Docs")}) {
        const auto items = m_provider->ls(folder, true).drain();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].path(), QStringLiteral("/Docs/a.txt"));
        // The size is that of "alpha", 5 bytes.
        EXPECT_EQ(items[0].size(), 5);
        EXPECT_FALSE(items[0].tags());
    }
    const FileItem top = m_provider->stat(QStringLiteral("/"));
    EXPECT_EQ(top.path(), QStringLiteral("/"));
    // The root keeps the path "/" but takes its name from the folder on disk.
    EXPECT_EQ(top.name(), QStringLiteral("Dropbox"));
    const auto found
        = m_provider
              ->search(QStringLiteral("a.txt"), QStringLiteral("/"), SearchOptions{true, false, true, 10})
              .drain();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path(), QStringLiteral("/Docs/a.txt"));
}

TEST_F(SyncFolderProvider, ForwardsChangesIntoTheFolder)
{
    // The steps build on each other: n.txt must be copied before it is removed, and /New must
    // exist before anything is written or moved there.
    m_provider->mkdir(QStringLiteral("/New"), false);
    m_provider->write(QStringLiteral("/New/n.txt"), "new", false);
    m_provider->cp(QStringLiteral("/New/n.txt"), QStringLiteral("/Docs/c.txt"), false, {});
    m_provider->mv(QStringLiteral("/Docs/a.txt"), QStringLiteral("/New/a.txt"), false, {});
    m_provider->rm(QStringLiteral("/New/n.txt"), false);
    EXPECT_EQ(m_provider->read(QStringLiteral("/Docs/c.txt")), "new");
    EXPECT_EQ(m_provider->read(QStringLiteral("/New/a.txt")), "alpha");
    // These two checks go to the disk directly, past the provider, to show that the changes landed
    // in the sync folder.
    EXPECT_TRUE(QFile::exists(local(QStringLiteral("New/a.txt"))));
    EXPECT_FALSE(QFile::exists(local(QStringLiteral("New/n.txt"))));
    EXPECT_TRUE(m_provider->existence(QStringLiteral("/New/a.txt")).isYes());
    EXPECT_TRUE(m_provider->existence(QStringLiteral("/New/n.txt")).isNo());
    const TessalError missing = failureOf([&] { m_provider->read(QStringLiteral("/missing.txt")); });
    EXPECT_EQ(missing.kind(), TessalError::Kind::notFound);
    // Unlike listed items, the error keeps the local path and is not translated to "/missing.txt".
    EXPECT_EQ(missing.path(), local(QStringLiteral("missing.txt"))) << "the local provider's error, unchanged";
}

TEST_F(SyncFolderProvider, StreamsInBoundedPieces)
{
    // Two full chunks and 10 bytes more make the last piece a short one.
    const QByteArray big(ByteStream::chunkBytes * 2 + 10, 'x');
    qsizetype offered = 0;
    m_provider->writeStream(
        QStringLiteral("/big.bin"),
        [&]() -> QByteArray {
            // An empty piece tells the writer that the data has ended, so the source is asked four
            // times: two chunks, 10 bytes, nothing.
            if (offered >= big.size())
                return {};
            const QByteArray piece = big.mid(offered, ByteStream::chunkBytes);
            offered += piece.size();
            return piece;
        },
        false);
    QByteArray read;
    m_provider->readStream(QStringLiteral("/big.bin"), [&](const QByteArray& piece) {
        // Pieces may be smaller than a chunk but not larger; joined in order they must equal what
        // was written.
        EXPECT_LE(piece.size(), ByteStream::chunkBytes);
        read += piece;
    });
    EXPECT_EQ(read, big);
}

TEST_F(SyncFolderProvider, NoPathReachesOutsideTheFolder)
{
    // The file does exist in the temp home, so the refusal comes from the path itself and not from
    // a missing file.
    EXPECT_EQ(failureOf([&] { m_provider->read(QStringLiteral("/../Dropbox2/secret.txt")); }).kind(),
              TessalError::Kind::invalidPath);
    // Both the call and the drain sit inside the check, so it holds whether the error comes at
    // once or on the first read.
    EXPECT_THROW(m_provider->ls(QStringLiteral("/.."), true).drain(), TessalError);
    // exists() answers false for such a path where read() and ls() throw.
    EXPECT_FALSE(m_provider->exists(QStringLiteral("/../Dropbox2/secret.txt")));
}

TEST_F(SyncFolderProvider, WithoutItsLocalProviderItIsNotConnected)
{
    m_provider->disconnect();
    const TessalError listing = failureOf([&] { m_provider->ls(QStringLiteral("/"), true).drain(); });
    EXPECT_EQ(listing.kind(), TessalError::Kind::connectionFailed);
    EXPECT_EQ(listing.reason(), QStringLiteral("Not connected"));
    // Without the local provider, exists() says false and watch() gives an empty stream, while
    // ls() reports the lost connection.
    EXPECT_FALSE(m_provider->exists(QStringLiteral("/Docs")));
    EXPECT_TRUE(m_provider->watch(QStringLiteral("/")).drain().empty());
    // Connecting again restores access to the same folder.
    m_provider->connect();
    EXPECT_TRUE(m_provider->isConnected());
    EXPECT_TRUE(m_provider->exists(QStringLiteral("/Docs/a.txt")));
}

TEST_F(SyncFolderProvider, ShareLinksNeedTheInterface)
{
    // The final true selects sync folder mode. The provider is never connected here, so the share
    // link messages must come before any "Not connected" error.
    DropboxProvider provider({QStringLiteral("Local"), {}, {}, {}, true}, environment());
    EXPECT_EQ(
        failureOf([&] { provider.createShareLink(QStringLiteral("/a"), ShareAccessLevel::viewer); }).reason(),
        QStringLiteral("Share links require API access. Please connect with Dropbox API."));
    EXPECT_EQ(failureOf([&] { provider.revokeShareLink(QStringLiteral("/a")); }).reason(),
              QStringLiteral("Share links require API access"));
}

TEST(SyncFolderConnect, AMissingFolderNamesTheVendor)
{
    TempDir home;
    CloudDriveEnvironment environment;
    environment.home = home.path();
    // The factory signals a missing folder by returning null, whereas a provider constructed
    // directly can be built without one and fails only in connect().
    EXPECT_FALSE(GoogleDriveProvider::fromCloudStorage(environment));
    GoogleDriveProvider google({QStringLiteral("a"), {}, {}, {}, true}, environment);
    EXPECT_EQ(failureOf([&] { google.connect(); }).reason(),
              QStringLiteral("Google Drive sync folder not found"));
    OneDriveProvider oneDrive({QStringLiteral("a"), {}, {}, {}, true}, environment);
    EXPECT_EQ(failureOf([&] { oneDrive.connect(); }).reason(),
              QStringLiteral("OneDrive sync folder not found"));
    DropboxProvider dropbox({QStringLiteral("a"), {}, {}, {}, true}, environment);
    EXPECT_EQ(failureOf([&] { dropbox.connect(); }).reason(), QStringLiteral("Dropbox folder not found"));
    EXPECT_FALSE(dropbox.isConnected());
}

TEST(SyncFolderConnect, InterfaceModeNeedsAToken)
{
    // The final false selects interface mode, and with no access token connect() asks for
    // authentication instead of looking for a folder.
    GoogleDriveProvider google({QStringLiteral("a"), {}, {}, {}, false});
    EXPECT_EQ(failureOf([&] { google.connect(); }).kind(), TessalError::Kind::authenticationRequired);
    EXPECT_EQ(failureOf([&] { google.mkdir(QStringLiteral("/x"), false); }).reason(),
              QStringLiteral("Not connected"));
    // Name and identifier come without a connection.
    EXPECT_EQ(google.displayName(), QStringLiteral("Google Drive: a"));
    EXPECT_EQ(google.providerID(), QStringLiteral("googledrive"));
}

}  // namespace
