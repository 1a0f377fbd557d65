/*
 * Checks what providers report about themselves: trait flags, optional abilities, shared storage,
 * server login and identity. The fixture builds fresh providers of ten kinds, two of them classes
 * defined here to stand close to the local disk without being it. setFlags and abilitiesOf turn a
 * provider's answers into lists of names, which the tests compare with a table by kind. No server
 * is connected to; connect() and disconnect() are called on a local provider alone.
 */
#include "TessalCore/core/ProviderTraits.h"

#include "TessalCore/archive/RARProvider.h"
#include "TessalCore/archive/TarArchiveProvider.h"
#include "TessalCore/archive/ZIPProvider.h"
#include "TessalCore/core/ArchiveFileAbility.h"
#include "TessalCore/core/ChmodAbility.h"
#include "TessalCore/core/MountBackedProvider.h"
#include "TessalCore/core/SSHSessionAbility.h"
#include "TessalCore/core/ServerArchiveAbility.h"
#include "TessalCore/core/TimedShareLinkAbility.h"
#include "TessalCore/core/UnavailableProvider.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/s3/S3Provider.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A provider built on the local disk, as a sync folder is.
class SyncFolder : public LocalProvider
{
public:
    // Adds nothing to LocalProvider but a fixed root, so any difference in its answers comes from
    // being another class.
    SyncFolder()
        : LocalProvider(QStringLiteral("/sync"))
    {
    }
};

// A network share mounted here: its paths resolve to local ones, yet it is
// not the local disk.
class MountedShare : public UnavailableProvider, public MountBackedProvider
{
public:
    MountedShare()
        : UnavailableProvider(QStringLiteral("smb"), QStringLiteral("Share"))
    {
    }
    // Resolves by putting the mount point in front, so "/a" becomes "/mnt/share/a". The traits
    // table still expects no flags for this class: resolving to a local path is not enough to
    // claim usesLocalPaths.
    std::optional<QString> resolvedLocalPath(const QString& path) const override
    {
        return QStringLiteral("/mnt/share") + path;
    }
};

// The flags that are set, by name, so a failure says which differ.
QStringList setFlags(const ProviderTraits& traits)
{
    QStringList names;
    // A flag added to ProviderTraits must be added here too, or the table test will not see it.
    // The order of these rows is the order of the names returned, and the expected lists have to
    // follow it.
    const std::pair<const char*, bool> flags[] = {
        {"isLocalDisk", traits.isLocalDisk},
        {"usesLocalPaths", traits.usesLocalPaths},
        {"isArchive", traits.isArchive},
        {"extractsToOtherPane", traits.extractsToOtherPane},
        {"isPluginFileSystem", traits.isPluginFileSystem},
        {"reconnectsAutomatically", traits.reconnectsAutomatically},
        {"keepsNamesAsSent", traits.keepsNamesAsSent},
        {"setsPermissions", traits.setsPermissions},
        {"serverSideArchive", traits.serverSideArchive},
        {"timedShareLinks", traits.timedShareLinks},
        {"opensSSHSessions", traits.opensSSHSessions},
    };
    for (const auto& [name, set] : flags) {
        if (set)
            names.append(QString::fromLatin1(name));
    }
    return names;
}

// The optional abilities the provider offers, by name.
QStringList abilitiesOf(TessalProvider* provider)
{
    QStringList names;
    // Each of() gives null for a provider without that ability and also for a null provider, which
    // the check with nullptr relies on.
    const std::pair<const char*, bool> abilities[] = {
        {"chmod", ChmodAbility::of(provider) != nullptr},
        {"serverArchive", ServerArchiveAbility::of(provider) != nullptr},
        {"timedShareLinks", TimedShareLinkAbility::of(provider) != nullptr},
        {"sshSession", SSHSessionAbility::of(provider) != nullptr},
        {"archiveFile", ArchiveFileAbility::of(provider) != nullptr},
    };
    for (const auto& [name, offered] : abilities) {
        if (offered)
            names.append(QString::fromLatin1(name));
    }
    return names;
}

class ProviderTraitsTest : public ::testing::Test
{
protected:
    // Only the host can be varied, so two calls with the same host give separate objects with
    // equal connection settings. The provider receives pointers to the fixture's defaults and log,
    // so keep it within the test.
    std::unique_ptr<TessalProvider> sftp(const QString& host = QStringLiteral("db.example"))
    {
        return std::make_unique<SFTPProvider>(SFTPConnectionConfig{host, 22, QStringLiteral("alice")},
                                              QStringLiteral("~"), SSHTools{}, &m_defaults, &m_log);
    }
    std::unique_ptr<TessalProvider> ftp(const QString& host = QStringLiteral("files.example"))
    {
        return std::make_unique<FTPProvider>(FTPConnectionConfig{host, 21, QStringLiteral("bob"), {}, false},
                                             QStringLiteral("/"), FTPCurlTools{}, &m_defaults);
    }
    // Needs nothing from the fixture, so it is static and the "s3" row can call it without
    // capturing this.
    static std::unique_ptr<TessalProvider> s3(const QString& bucket = QStringLiteral("photos"))
    {
        S3ConnectionConfig config;
        config.bucket = bucket;
        return std::make_unique<S3Provider>(config);
    }

    using Row = std::pair<const char*, std::function<std::unique_ptr<TessalProvider>()>>;
    // One of each kind, by name.
    std::vector<Row> everyProvider()
    {
        // The rows hold factories, not providers, so each check gets a fresh object and no state
        // passes between tests. The sftp and ftp rows capture this, so they must not be called
        // after the fixture is gone.
        return {
            {"local", [] { return std::make_unique<LocalProvider>(QStringLiteral("/")); }},
            {"sync folder", [] { return std::make_unique<SyncFolder>(); }},
            {"mounted share", [] { return std::make_unique<MountedShare>(); }},
            {"sftp", [this] { return sftp(); }},
            {"ftp", [this] { return ftp(); }},
            {"s3", [] { return s3(); }},
            {"zip", [] { return std::make_unique<ZIPProvider>(QStringLiteral("/a.zip")); }},
            {"rar", [] { return std::make_unique<RARProvider>(QStringLiteral("/a.rar")); }},
            {"tar", [] { return std::make_unique<TarArchiveProvider>(QStringLiteral("/a.tar")); }},
            {"unavailable", [] { return std::make_unique<UnavailableProvider>("webdav", "WebDAV"); }},
        };
    }

    // The directory comes first because the defaults and the log take their file paths from it,
    // and the log is also given a pointer to the defaults. Teardown runs in reverse, so the
    // directory outlasts both.
    test::TempDir m_files;
    UserDefaults m_defaults{m_files(QStringLiteral("defaults.json"))};
    DiagnosticLog m_log{m_files(QStringLiteral("diagnostic.log")), &m_defaults};
};

// Each provider answers what the model used to find out from its exact
// class; a class built on one answers for itself.
TEST_F(ProviderTraitsTest, EachProviderClaimsWhatItsClassStoodFor)
{
    const auto rows = everyProvider();
    // SyncFolder keeps usesLocalPaths from its base but not isLocalDisk or setsPermissions, so
    // those two do not pass on to a derived class.
    const QHash<QString, QStringList> expected{
        {"local", {"isLocalDisk", "usesLocalPaths", "setsPermissions"}},
        {"sync folder", {"usesLocalPaths"}},
        {"mounted share", {}},
        {"sftp",
         {"reconnectsAutomatically", "keepsNamesAsSent", "setsPermissions", "serverSideArchive",
          "opensSSHSessions"}},
        {"ftp", {"reconnectsAutomatically", "keepsNamesAsSent"}},
        {"s3", {"timedShareLinks"}},
        {"zip", {"isArchive", "extractsToOtherPane"}},
        {"rar", {"isArchive"}},
        {"tar", {"isArchive"}},
        {"unavailable", {}},
    };
    // value() gives an empty list for a name the table lacks, so a kind added to everyProvider()
    // without an entry here is expected to have no flags.
    for (const auto& [name, make] : rows)
        EXPECT_EQ(setFlags(make()->traits()), expected.value(QString::fromLatin1(name))) << name;
    // A null provider answers with default traits, so a caller can ask without checking the
    // pointer first.
    EXPECT_EQ(ProviderTraits::of(nullptr), ProviderTraits());
}

// The calls the model makes through abilities reach the providers that
// used to be found by their class, and only those.
TEST_F(ProviderTraitsTest, EachProviderOffersTheAbilitiesItsClassStoodFor)
{
    // The local provider has the setsPermissions trait but no entry here, so that trait alone does
    // not promise a ChmodAbility.
    const QHash<QString, QStringList> expected{
        {"sftp", {"chmod", "serverArchive", "sshSession"}},
        {"s3", {"timedShareLinks"}},
        {"zip", {"archiveFile"}},
        {"rar", {"archiveFile"}},
        {"tar", {"archiveFile"}},
    };
    // make() returns a temporary owner, so the pointer from get() is good only until the end of
    // this expression. abilitiesOf returns names and not ability pointers, so nothing is left
    // pointing at the destroyed provider.
    for (const auto& [name, make] : everyProvider())
        EXPECT_EQ(abilitiesOf(make().get()), expected.value(QString::fromLatin1(name))) << name;
    EXPECT_EQ(abilitiesOf(nullptr), QStringList());

    const std::unique_ptr<TessalProvider> server = sftp();
    EXPECT_EQ(SSHSessionAbility::of(server.get())->connectionConfig().host, QStringLiteral("db.example"));
    // of() takes a const provider as well, and the ability gives back the archive path as it was
    // passed in.
    const TarArchiveProvider tar(QStringLiteral("/x/a.tar"));
    EXPECT_EQ(ArchiveFileAbility::of(&tar)->archivePath(), QStringLiteral("/x/a.tar"));
}

// What a move between two providers may treat as one storage: the same
// class and, for servers, the same connection record.
TEST_F(ProviderTraitsTest, OnlyTheSameDiskOrTheSameConnectionSharesStorage)
{
    const LocalProvider local(QStringLiteral("/"));
    // The root plays no part for the local disk: "/" and "/home" are one storage.
    EXPECT_TRUE(local.sharesStorageWith(LocalProvider(QStringLiteral("/home"))));
    // Checked both ways round, because asking whether one is a kind of the other would give
    // different answers: a SyncFolder is a LocalProvider, but not the reverse.
    EXPECT_FALSE(local.sharesStorageWith(SyncFolder()));
    EXPECT_FALSE(SyncFolder().sharesStorageWith(local));
    EXPECT_FALSE(local.sharesStorageWith(MountedShare()));

    // These are two separate objects with equal settings, so the match rests on the connection and
    // not on identity. Changing just the host is enough to break it.
    EXPECT_TRUE(sftp()->sharesStorageWith(*sftp()));
    EXPECT_FALSE(sftp()->sharesStorageWith(*sftp(QStringLiteral("other.example"))));
    EXPECT_FALSE(sftp()->sharesStorageWith(local));
    EXPECT_TRUE(ftp()->sharesStorageWith(*ftp()));
    EXPECT_FALSE(ftp()->sharesStorageWith(*ftp(QStringLiteral("other.example"))));
    EXPECT_FALSE(ftp()->sharesStorageWith(*sftp()));
    EXPECT_TRUE(s3()->sharesStorageWith(*s3()));
    EXPECT_FALSE(s3()->sharesStorageWith(*s3(QStringLiteral("other"))));
    // Archives do not share storage even when both name the same file, so a move between two such
    // providers cannot be handled as one within a single storage.
    EXPECT_FALSE(
        ZIPProvider(QStringLiteral("/a.zip")).sharesStorageWith(ZIPProvider(QStringLiteral("/a.zip"))));
}

TEST_F(ProviderTraitsTest, ServersNameTheirLoginOthersNone)
{
    const std::optional<ServerLogin> sftpLogin = sftp()->serverLogin();
    // Stops the test here if there is no login, since the lines below read through the optional.
    ASSERT_TRUE(sftpLogin);
    EXPECT_EQ(sftpLogin->providerID, SFTPProvider::kProviderID);
    EXPECT_EQ(sftpLogin->host, QStringLiteral("db.example"));
    EXPECT_EQ(sftpLogin->port, 22);
    EXPECT_EQ(sftpLogin->username, QStringLiteral("alice"));
    const std::optional<ServerLogin> ftpLogin = ftp()->serverLogin();
    ASSERT_TRUE(ftpLogin);
    EXPECT_EQ(ftpLogin->providerID, FTPProvider::kProviderID);
    EXPECT_EQ(ftpLogin->port, 21);
    EXPECT_FALSE(ftpLogin->useTLS);
    // S3 is remote too and still reports no login, so an empty result does not mean the provider
    // is local.
    EXPECT_FALSE(s3()->serverLogin());
    EXPECT_FALSE(LocalProvider(QStringLiteral("/")).serverLogin());
}

// The kind, name, root and connected state every provider keeps alike.
TEST_F(ProviderTraitsTest, TheCommonPartHoldsIdentityAndConnection)
{
    const UnavailableProvider stub(QStringLiteral("webdav"), QStringLiteral("WebDAV"),
                                   QStringLiteral("/dav"));
    EXPECT_EQ(stub.providerID(), QStringLiteral("webdav"));
    EXPECT_EQ(stub.displayName(), QStringLiteral("WebDAV"));
    EXPECT_EQ(stub.rootPath(), QStringLiteral("/dav"));
    EXPECT_FALSE(stub.isConnected());

    const std::unique_ptr<TessalProvider> server = sftp();
    EXPECT_EQ(server->providerID(), SFTPProvider::kProviderID);
    // The display name ends in what tells one server from another: the host for SFTP and FTP, the
    // bucket for S3.
    EXPECT_EQ(server->displayName(), QStringLiteral("SFTP: db.example"));
    // Before a connection is made the root is still the "~" it was given, not a resolved home
    // directory.
    EXPECT_EQ(server->rootPath(), QStringLiteral("~"));
    EXPECT_FALSE(server->isConnected());
    EXPECT_EQ(ftp()->displayName(), QStringLiteral("FTP: files.example"));
    EXPECT_EQ(s3()->displayName(), QStringLiteral("S3: photos"));

    LocalProvider local(QStringLiteral("/home"));
    EXPECT_EQ(local.displayName(), QStringLiteral("Local"));
    EXPECT_EQ(local.rootPath(), QStringLiteral("/home"));
    // A local provider counts as connected from the start, unlike the server above, yet
    // disconnect() and connect() still switch its state.
    EXPECT_TRUE(local.isConnected());
    local.disconnect();
    EXPECT_FALSE(local.isConnected());
    local.connect();
    EXPECT_TRUE(local.isConnected());
}

}  // namespace
