/*
 * Tests the SMB, AFP and NFS providers against a fake mount manager whose mount point is an
 * ordinary temporary folder. Connecting takes the manager from the process-wide bridge and asks it
 * for a mount; after that, pane paths are translated to paths below the mount point and the work
 * is done on the local disk. The tests follow that path from the arguments the manager receives,
 * through translation and forwarding, to refusals while disconnected or read-only and to failing
 * mounts and unmounts. As the bridge is shared state, each test that changes it restores the
 * earlier manager through a scope object.
 */
#include "TessalCore/core/TessalError.h"
#include "TessalCore/mount/AFPProvider.h"
#include "TessalCore/mount/MountManagerBridge.h"
#include "TessalCore/mount/NFSProvider.h"
#include "TessalCore/mount/SMBProvider.h"
#include "tests/TessalCore/mount/FakeMountManager.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

namespace mountedShareProviderTest {

namespace {

using Kind = TessalError::Kind;

// The texts all differ and the two flags are opposite, so arguments passed in the wrong order
// would show in the noted call.
SMBConnectionConfig smbRecord()
{
    return SMBConnectionConfig{QStringLiteral("h"),
                               QStringLiteral("s"),
                               QStringLiteral("u"),
                               QStringLiteral("pw"),
                               QStringLiteral("D"),
                               true,
                               false,
                               SMBConnectionConfig::SMBEncryption::share,
                               QStringLiteral("x")};
}

AFPConnectionConfig afpRecord()
{
    return AFPConnectionConfig{QStringLiteral("h"), QStringLiteral("v"), QStringLiteral("u"), std::nullopt};
}

NFSConnectionConfig nfsRecord(bool readOnly)
{
    return NFSConnectionConfig{QStringLiteral("h"),
                               QStringLiteral("/exports/data"),
                               4,
                               readOnly,
                               false,
                               true,
                               NFSConnectionConfig::NFSTransport::udp,
                               600,
                               std::nullopt,
                               std::nullopt};
}

template <typename Work> TessalError failureOf(Work work)
{
    try {
        work();
    } catch (const TessalError& error) {
        return error;
    }
    ADD_FAILURE() << "no failure";
    return TessalError::operationCancelled();
}

// Restores the fallback's place for the next test.
class BridgeScope
{
public:
    // Has to be built before the test calls configure(), because it saves whatever the bridge
    // holds at that moment.
    BridgeScope()
        : m_saved(MountManagerBridge::shared())
    {
    }
    ~BridgeScope() { MountManagerBridge::configure(m_saved); }

private:
    std::shared_ptr<MountManagerProtocol> m_saved;
};

class MountedShareProviderTest : public ::testing::Test
{
protected:
    // The members are built before this body runs, so m_bridge has already saved the earlier
    // manager when configure() replaces it.
    MountedShareProviderTest()
    {
        // This folder plays the mounted share: the fake returns its path, and the provider then
        // works on real files in it.
        m_share.mkdir(QStringLiteral("m/smb-1/docs"));
        m_share.file(QStringLiteral("m/smb-1/docs/a.txt"), "content");
        m_manager = std::make_shared<test::FakeMountManager>(mountPoint());
        MountManagerBridge::configure(m_manager);
    }

    QString mountPoint() const { return m_share(QStringLiteral("m/smb-1")); }

    // Declared first and therefore destroyed last. The fixture restores the bridge even when a
    // test ends early.
    BridgeScope m_bridge;
    test::TempDir m_share;
    std::shared_ptr<test::FakeMountManager> m_manager;
};

TEST_F(MountedShareProviderTest, ProvidersPassTheirRecordsToTheManagerAndNameThemselves)
{
    SMBProvider smb(smbRecord());
    AFPProvider afp(afpRecord());
    NFSProvider nfs(nfsRecord(false));
    // Each provider is disconnected before the next connects, so the noted calls come in pairs of
    // mount and unmount.
    for (TessalProvider* provider : std::initializer_list<TessalProvider*>{&smb, &afp, &nfs}) {
        provider->connect();
        EXPECT_TRUE(provider->isConnected());
        provider->disconnect();
    }
    // In the SMB line softMount gives 1, disableCache gives 0 and the encryption is passed as the
    // mount word "shareencrypt", not as the name of the enum value. The NFS line reads version 4,
    // then 0, 0 and 1 for read-only, soft and interruptible, and its two closing dashes are the
    // absent dead timeout and extra options.
    EXPECT_EQ(m_manager->calls(),
              (QStringList{QStringLiteral("smb h|s|u|pw|D|1|0|shareencrypt|x"),
                           QStringLiteral("unmount ") + mountPoint(), QStringLiteral("afp h|v|u|-"),
                           QStringLiteral("unmount ") + mountPoint(),
                           QStringLiteral("nfs h|/exports/data|4|0|0|1|udp|600|-|-"),
                           QStringLiteral("unmount ") + mountPoint()}));
    EXPECT_EQ(smb.displayName(), QStringLiteral("SMB: h/s"));
    EXPECT_EQ(afp.displayName(), QStringLiteral("AFP: h/v"));
    // The export path brings its own slash, so none is added after the host, unlike the share and
    // the volume above.
    EXPECT_EQ(nfs.displayName(), QStringLiteral("NFS: h/exports/data"));
    EXPECT_EQ(smb.scheme(), QStringLiteral("smb"));
    EXPECT_EQ(nfs.providerID(), QStringLiteral("nfs"));
    EXPECT_EQ(smb.rootPath(), QStringLiteral("/"));
}

struct TranslationCase
{
    const char* name;
    // "$M" stands for the mount point.
    const char* path;
    // Nothing: refused as leaving the mount.
    const char* local;
};

class MountPathTranslationTest : public MountedShareProviderTest,
                                 public ::testing::WithParamInterface<TranslationCase>
{
protected:
    QString expand(const char* text) const
    {
        // Replaces every "$M" in the text, so "$M$M0/x" becomes the mount point twice, the second
        // directly followed by "0/x".
        return QString::fromUtf8(text).replace(QStringLiteral("$M"), mountPoint());
    }
};

TEST_P(MountPathTranslationTest, ReadsPanePathsBelowTheMountPoint)
{
    SMBProvider provider(smbRecord());
    provider.connect();
    const QString path = expand(GetParam().path);
    // The null check comes first, because expand() needs real text. A null local becomes an empty
    // optional, which is what a refused path resolves to.
    const std::optional<QString> expected
        = GetParam().local ? std::optional<QString>(expand(GetParam().local)) : std::nullopt;
    EXPECT_EQ(provider.resolvedLocalPath(path), expected);
    // Real work on a refused path throws, where resolvedLocalPath only returns nothing. The error
    // names the path as the caller gave it, not a translated one.
    if (!expected) {
        const TessalError refused = failureOf([&] { provider.stat(path); });
        EXPECT_EQ(refused.kind(), Kind::invalidPath);
        EXPECT_EQ(refused.path(), path);
    }
}

// A path already at or below the mount point is kept, and any other is put beneath it.
// LongerSibling shows that whole components count: with a mount point /t/smb-1 the path
// /t/smb-10/x merely begins with the same letters, so it becomes /t/smb-1/t/smb-10/x. Dots are
// counted but not removed: "/docs/../a.txt" goes down one and up one and stays as written, while
// "docs/../../x" goes down one and up two and is refused. The same count holds for a local path,
// starting at the mount point.
INSTANTIATE_TEST_SUITE_P(
    Cases, MountPathTranslationTest,
    ::testing::Values(TranslationCase{"Root", "/", "$M"}, TranslationCase{"Empty", "", "$M"},
                      TranslationCase{"Absolute", "/docs/a.txt", "$M/docs/a.txt"},
                      TranslationCase{"Relative", "docs/a.txt", "$M/docs/a.txt"},
                      TranslationCase{"TrailingSlash", "docs/a.txt/", "$M/docs/a.txt"},
                      TranslationCase{"LocalBelow", "$M/x", "$M/x"},
                      TranslationCase{"MountPointItself", "$M", "$M"},
                      TranslationCase{"LongerSibling", "$M0/x", "$M$M0/x"},
                      TranslationCase{"DotDotInside", "/docs/../a.txt", "$M/docs/../a.txt"},
                      TranslationCase{"DotDotAboveRoot", "/../x", nullptr},
                      TranslationCase{"DotDotAboveLocal", "$M/docs/../../x", nullptr},
                      TranslationCase{"DotDotRelative", "docs/../../x", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MountedShareProviderTest, ForwardsToTheLocalProviderAtTheMountPoint)
{
    NFSProvider provider(nfsRecord(false));
    provider.connect();
    EXPECT_EQ(provider.read(QStringLiteral("/docs/a.txt")), "content");
    provider.write(QStringLiteral("docs/b.txt"), "new", false);
    EXPECT_TRUE(QFile::exists(mountPoint() + QStringLiteral("/docs/b.txt")));
    // The steps build on each other: b.txt is copied to c.txt, which is then moved to d.txt. Hence
    // d.txt exists below, c.txt does not, and docs still holds both a.txt and b.txt.
    provider.cp(QStringLiteral("/docs/b.txt"), QStringLiteral("/c.txt"), false, {});
    provider.mv(QStringLiteral("/c.txt"), QStringLiteral("/d.txt"), false, {});
    provider.mkdir(QStringLiteral("/new"), false);
    provider.rm(QStringLiteral("/new"), false);
    EXPECT_TRUE(provider.exists(QStringLiteral("/d.txt")));
    EXPECT_FALSE(provider.exists(QStringLiteral("/c.txt")));
    // Items carry the local path below the mount point, not the pane path that was asked for.
    EXPECT_EQ(provider.stat(QStringLiteral("/d.txt")).path(), mountPoint() + QStringLiteral("/d.txt"));
    QStringList listed;
    AsyncStream<FileItem> listing = provider.ls(QStringLiteral("/docs"), true);
    // The stream ends with an empty optional, which stops the loop.
    while (std::optional<FileItem> item = listing.next())
        listed << item->path();
    // Sorted because the order in which a folder is listed is not part of the check.
    listed.sort();
    EXPECT_EQ(listed,
              (QStringList{mountPoint() + QStringLiteral("/docs/a.txt"),
                           mountPoint() + QStringLiteral("/docs/b.txt")}));
    // Errors of the local disk name the local path.
    const TessalError missing = failureOf([&] { provider.stat(QStringLiteral("/nothing")); });
    EXPECT_EQ(missing.kind(), Kind::notFound);
    EXPECT_EQ(missing.path(), mountPoint() + QStringLiteral("/nothing"));
}

TEST_F(MountedShareProviderTest, RefusesWorkWhileNotConnected)
{
    SMBProvider provider(smbRecord());
    const QString path = QStringLiteral("/docs/a.txt");
    // The ls and search entries also pull a first item, so the refusal is caught whether the call
    // itself throws or the stream does.
    const std::vector<std::function<void()>> refused{
        [&] { provider.mkdir(path, false); },
        [&] { provider.cp(path, path, false, {}); },
        [&] { provider.mv(path, path, false, {}); },
        [&] { provider.rm(path, false); },
        [&] { provider.read(path); },
        [&] { provider.write(path, "x", true); },
        [&] { provider.stat(path); },
        [&] { provider.ls(path, true).next(); },
        [&] { provider.search(QStringLiteral("a"), path, {}).next(); }};
    for (const auto& work : refused) {
        const TessalError error = failureOf(work);
        EXPECT_EQ(error.kind(), Kind::connectionFailed);
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Connection failed: Not connected"));
    }
    // Queries answer without throwing while disconnected: exists gives false, the path resolves to
    // nothing, the watch stream yields no event and unwatch simply returns.
    EXPECT_FALSE(provider.exists(path));
    EXPECT_FALSE(provider.resolvedLocalPath(path));
    EXPECT_FALSE(provider.watch(path).next());
    provider.unwatch(path);
    // None of the refused calls may mount the share on its own behalf.
    EXPECT_TRUE(m_manager->calls().isEmpty());
}

TEST_F(MountedShareProviderTest, ResolvesLinksInTheMountPoint)
{
    // The link points to the folder above the mount point, so link/smb-1 and m/smb-1 are the same
    // folder under two names.
    m_share.symlink(m_share(QStringLiteral("m")), QStringLiteral("link"));
    auto manager = std::make_shared<test::FakeMountManager>(m_share(QStringLiteral("link/smb-1")));
    MountManagerBridge::configure(manager);
    AFPProvider provider(afpRecord());
    provider.connect();
    // The expected path is made canonical too, as the temporary folder may itself lie behind a
    // link.
    const QString real = QFileInfo(mountPoint()).canonicalFilePath();
    EXPECT_EQ(provider.mountPoint(), real);
    AsyncStream<FileItem> listing = provider.ls(QStringLiteral("/"), false);
    // The first item is enough, since docs is the only entry at the top of the share.
    EXPECT_EQ(listing.next()->path(), real + QStringLiteral("/docs"));
    provider.disconnect();
    // The unmount receives the resolved path, although the manager had returned the one through
    // the link.
    EXPECT_EQ(manager->calls().last(), QStringLiteral("unmount ") + real);
}

TEST_F(MountedShareProviderTest, ReadOnlyNFSRefusesChangesWithTheGivenPath)
{
    // The connection is checked before the read-only flag: a read-only provider that is not
    // connected reports connectionFailed, not permissionDenied.
    NFSProvider disconnected(nfsRecord(true));
    EXPECT_EQ(failureOf([&] { disconnected.mkdir(QStringLiteral("/new"), false); }).kind(),
              Kind::connectionFailed);
    NFSProvider provider(nfsRecord(true));
    provider.connect();
    // Each pair holds the path the error must name and the work that causes it. For cp and mv that
    // is the destination, and it stays as given: "b.txt" gets no leading slash.
    const std::vector<std::pair<QString, std::function<void()>>> refused{
        {QStringLiteral("/new"), [&] { provider.mkdir(QStringLiteral("/new"), false); }},
        {QStringLiteral("/a.txt"),
         [&] { provider.cp(QStringLiteral("/docs/a.txt"), QStringLiteral("/a.txt"), false, {}); }},
        {QStringLiteral("b.txt"),
         [&] { provider.mv(QStringLiteral("/docs/a.txt"), QStringLiteral("b.txt"), false, {}); }},
        {QStringLiteral("/docs/a.txt"), [&] { provider.rm(QStringLiteral("/docs/a.txt"), false); }},
        {QStringLiteral("/w"), [&] { provider.write(QStringLiteral("/w"), "x", false); }}};
    for (const auto& [path, work] : refused) {
        const TessalError error = failureOf(work);
        EXPECT_EQ(error.kind(), Kind::permissionDenied);
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Permission denied: ") + path);
    }
    // Reading and listing must still work after the refusals, as only changes are blocked.
    EXPECT_EQ(provider.read(QStringLiteral("/docs/a.txt")), "content");
    EXPECT_TRUE(provider.ls(QStringLiteral("/"), false).next());
    EXPECT_FALSE(provider.capabilities().contains(ProviderCapabilities::write()));
    // The source of the refused mv and the target of the refused rm is still on the disk.
    EXPECT_TRUE(QFile::exists(mountPoint() + QStringLiteral("/docs/a.txt")));
}

TEST_F(MountedShareProviderTest, AMountFailureIsAConnectionFailureWithTheManagersMessage)
{
    m_manager->failWith(QStringLiteral("Mount failed: NT_STATUS_LOGON_FAILURE"));
    SMBProvider provider(smbRecord());
    const TessalError error = failureOf([&] { provider.connect(); });
    EXPECT_EQ(error.errorDescription(),
              QStringLiteral("Connection failed: Mount failed: NT_STATUS_LOGON_FAILURE"));
    // A failed mount leaves no trace in the provider: it is neither connected nor does it keep a
    // mount point.
    EXPECT_FALSE(provider.isConnected());
    EXPECT_FALSE(provider.mountPoint());
}

// The one line first, then all that gio said, for the window's details.
TEST_F(MountedShareProviderTest, AMountFailureKeepsWhatTheToolSaidAfterItsLine)
{
    const QString said
        = QStringLiteral("(gio mount:12): GVFS-WARNING **: x\ngio: smb://nas/share/: Login failed");
    m_manager->failWith(QStringLiteral("Mount failed: Login failed"), said);
    SMBProvider provider(smbRecord());
    const TessalError error = failureOf([&] { provider.connect(); });
    EXPECT_EQ(error.errorDescription(),
              QStringLiteral("Connection failed: Mount failed: Login failed\n\n") + said);

    // Details equal to the message are left out, so the same line is not shown twice. The second
    // attempt also shows that connect() can be called again after a failure.
    m_manager->failWith(QStringLiteral("Mount failed: Login failed"),
                        QStringLiteral("Mount failed: Login failed"));
    EXPECT_EQ(failureOf([&] { provider.connect(); }).errorDescription(),
              QStringLiteral("Connection failed: Mount failed: Login failed"));
}

TEST_F(MountedShareProviderTest, AFailedUnmountStillDisconnects)
{
    m_manager->failUnmountWith(QStringLiteral("Unmount failed: busy"));
    SMBProvider provider(smbRecord());
    provider.connect();
    // disconnect() must not let the manager's exception out: it would end the test here, and the
    // provider would look connected to a share the user has left.
    provider.disconnect();
    EXPECT_FALSE(provider.isConnected());
    EXPECT_FALSE(provider.mountPoint());
    // One mount and one unmount, the latter counted because the fake notes a call before it
    // throws.
    EXPECT_EQ(m_manager->calls().size(), 2);
}

TEST(MountManagerBridgeTest, TheFallbackRefusesEveryRequestUntilAManagerIsInstalled)
{
    // This test does not use the fixture, so it needs its own scope to put the fallback back at
    // the end.
    BridgeScope scope;
    SMBProvider smb(smbRecord());
    AFPProvider afp(afpRecord());
    NFSProvider nfs(nfsRecord(false));
    auto installed = std::make_shared<test::FakeMountManager>(QDir::tempPath());
    {
        // A fresh holder's fallback, as a process starts with.
        std::shared_ptr<MountManagerProtocol> fallback = MountManagerBridge::shared();
        // Depends on no manager being installed yet. That holds in any test order because the
        // fixture restores the bridge after each of its tests.
        EXPECT_EQ(failureOf([&] { fallback->unmount(QStringLiteral("/x")); }).kind(),
                  Kind::providerNotAvailable);
        EXPECT_EQ(failureOf([&] { fallback->mountAFP({}, {}, {}, {}); }).kind(), Kind::providerNotAvailable);
    }
    // Called directly, the fallback throws providerNotAvailable; through a provider the same
    // refusal arrives as a connection failure with that message inside.
    for (TessalProvider* provider : std::initializer_list<TessalProvider*>{&smb, &afp, &nfs}) {
        const TessalError error = failureOf([&] { provider->connect(); });
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Connection failed: Provider is not available"));
        EXPECT_FALSE(provider->isConnected());
    }
    MountManagerBridge::configure(installed);
    EXPECT_EQ(MountManagerBridge::shared(), installed);
    // AFP and NFS read the bridge at each connect; SMB keeps the first it read.
    afp.connect();
    nfs.connect();
    // Still refused although a manager is installed by now, because this provider goes on asking
    // the fallback.
    EXPECT_EQ(failureOf([&] { smb.connect(); }).kind(), Kind::connectionFailed);
    // Only the AFP and NFS mounts arrived. The SMB request went to the fallback and left no note
    // here.
    EXPECT_EQ(installed->calls().size(), 2);
    // A provider built after configure() picks up the installed manager, so the earlier refusal is
    // bound to the old object, not to SMB as such.
    SMBProvider later(smbRecord());
    later.connect();
    EXPECT_TRUE(later.isConnected());
}

}  // namespace

}  // namespace mountedShareProviderTest
