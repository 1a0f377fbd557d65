#include "TessalCore/cloud/DropboxProvider.h"
#include "TessalCore/cloud/GoogleDriveProvider.h"
#include "TessalCore/cloud/OneDriveProvider.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/mount/MountManagerBridge.h"
#include "TessalCore/mount/MountManagerProtocol.h"
#include "TessalCore/mount/SMBProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"
#include "tests/TessalCore/webdav/WebDAVPeerSession.h"
#include "tests/support/FaultyMemoryProvider.h"
#include "tests/support/DropboxFakePeer.h"
#include "tests/support/GoogleDriveFakePeer.h"
#include "tests/support/GraphFakePeer.h"
#include "tests/support/RackspaceFakePeer.h"
#include "tests/support/SambaPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TransferringMemoryProvider.h"

#include <gtest/gtest.h>

#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace providerConformanceTest {

// The provider contract, written once and run against every provider that
// serves a pane: the local disk, an SSH server in shell and sftp-only
// modes, a WebDAV server with Basic and Digest, an object store and an SMB
// share mounted into a local folder. Where the contract lets providers
// answer differently, the target says how it answers.

namespace {

void writeFile(const QString& path, const QByteArray& content);

// A provider and an empty folder of its own, reachable here by the same path.
class ConformanceSession
{
public:
    virtual ~ConformanceSession() = default;
    // Puts a file there without the provider under test; on disk by default.
    virtual void place(const QString& path, const QByteArray& content) { writeFile(path, content); }
    virtual QString failure() const { return {}; }
    virtual TessalProvider& provider() = 0;
    virtual QString folder() const = 0;
    // Gives what the test made here to the account the provider acts as.
    virtual void handOver() { }
};

class LocalSession : public ConformanceSession
{
public:
    TessalProvider& provider() override { return m_provider; }
    QString folder() const override { return m_folder.path(); }

private:
    test::TempDir m_folder;
    LocalProvider m_provider{m_folder.path()};
};

// The in-memory provider the transfer tests use follows the same contract.
// A provider that is none of the built-in ones, with or without the file
// transfer ability, keeps the same contract.
template <typename MemoryProvider> class MemorySession : public ConformanceSession
{
public:
    MemorySession() { m_provider.addFolder(folder()); }
    TessalProvider& provider() override { return m_provider; }
    QString folder() const override { return QStringLiteral("/contract"); }
    void place(const QString& path, const QByteArray& content) override { m_provider.addFile(path, content); }

private:
    MemoryProvider m_provider;
};

class SFTPSession : public ConformanceSession
{
public:
    explicit SFTPSession(bool shell)
        : m_session(shell, test::currentTestFolderName(QStringLiteral("contract-")))
    {
    }
    QString failure() const override { return m_session.failure(); }
    TessalProvider& provider() override { return m_session.provider(); }
    QString folder() const override { return m_session.folder(); }
    void handOver() override { m_session.handOver(); }

private:
    test::SFTPPeerSession m_session;
};

// A container of the Cloud Files fake, emptied for each test.
class RackspaceFakeSession : public ConformanceSession
{
public:
    RackspaceFakeSession()
    {
        test::RackspaceFakePeer& fake = test::RackspaceFakePeer::shared();
        if (!fake.isRunning())
            return;
        fake.reset();
        m_provider = fake.provider(m_defaults);
        m_provider->connect();
    }
    QString failure() const override { return test::RackspaceFakePeer::shared().failure(); }
    void place(const QString& path, const QByteArray& content) override
    {
        test::RackspaceFakePeer::shared().put(QStringLiteral("files"), path.mid(1), content);
    }
    TessalProvider& provider() override { return *m_provider; }
    QString folder() const override { return QStringLiteral("/contract"); }

private:
    test::TempDir m_home;
    UserDefaults m_defaults{m_home(QStringLiteral("defaults.plist"))};
    std::unique_ptr<RackspaceProvider> m_provider;
};

// A folder of the Drive fake, emptied for each test.
class GoogleDriveFakeSession : public ConformanceSession
{
public:
    GoogleDriveFakeSession()
    {
        test::GoogleDriveFakePeer& fake = test::GoogleDriveFakePeer::shared();
        if (!fake.isRunning())
            return;
        fake.reset();
        fake.allowToken(QStringLiteral("test-token"));
        m_folderId = fake.addFolder(QStringLiteral("root"), QStringLiteral("contract"));
        m_provider = fake.provider();
        m_provider->connect();
    }
    QString failure() const override { return test::GoogleDriveFakePeer::shared().failure(); }
    void place(const QString& path, const QByteArray& content) override
    {
        test::GoogleDriveFakePeer::shared().add(m_folderId, path.section(QLatin1Char('/'), -1), content);
    }
    TessalProvider& provider() override { return *m_provider; }
    QString folder() const override { return QStringLiteral("/contract"); }

private:
    QString m_folderId;
    std::unique_ptr<GoogleDriveProvider> m_provider;
};

// A folder of the Graph fake, emptied for each test.
class OneDriveFakeSession : public ConformanceSession
{
public:
    OneDriveFakeSession()
    {
        test::GraphFakePeer& fake = test::GraphFakePeer::shared();
        if (!fake.isRunning())
            return;
        fake.reset();
        fake.allowToken(QStringLiteral("test-token"));
        fake.addFolder(folder());
        m_provider = fake.provider();
        m_provider->connect();
    }
    QString failure() const override { return test::GraphFakePeer::shared().failure(); }
    void place(const QString& path, const QByteArray& content) override
    {
        test::GraphFakePeer::shared().add(path, content);
    }
    TessalProvider& provider() override { return *m_provider; }
    QString folder() const override { return QStringLiteral("/contract"); }

private:
    std::unique_ptr<OneDriveProvider> m_provider;
};

// Dropbox over its interface, in a folder of the fake's account.
class DropboxFakeSession : public ConformanceSession
{
public:
    DropboxFakeSession()
    {
        test::DropboxFakePeer& fake = test::DropboxFakePeer::shared();
        if (!fake.isRunning())
            return;
        fake.reset();
        fake.allowToken(QStringLiteral("test-token"));
        fake.addFolder(folder());
        m_provider = fake.provider();
        m_provider->connect();
    }
    QString failure() const override { return test::DropboxFakePeer::shared().failure(); }
    void place(const QString& path, const QByteArray& content) override
    {
        test::DropboxFakePeer::shared().add(path, content);
    }
    TessalProvider& provider() override { return *m_provider; }
    QString folder() const override { return QStringLiteral("/contract"); }

private:
    std::unique_ptr<DropboxProvider> m_provider;
};

// A Google Drive sync folder in a home folder of its own.
class GoogleDriveSyncFolderSession : public ConformanceSession
{
public:
    GoogleDriveSyncFolderSession()
    {
        m_home.mkdir(QStringLiteral("GoogleDrive-test@example.org/contract"));
        CloudDriveEnvironment environment;
        environment.home = m_home.path();
        m_provider = GoogleDriveProvider::fromCloudStorage(environment);
        m_provider->connect();
    }
    void place(const QString& path, const QByteArray& content) override
    {
        writeFile(m_home(QStringLiteral("GoogleDrive-test@example.org") + path), content);
    }
    TessalProvider& provider() override { return *m_provider; }
    QString folder() const override { return QStringLiteral("/contract"); }

private:
    test::TempDir m_home;
    std::shared_ptr<GoogleDriveProvider> m_provider;
};

// A WebDAV area of the private Apache, over https.
class WebDAVSession : public ConformanceSession
{
public:
    explicit WebDAVSession(const QString& area)
        : m_session(area)
    {
    }
    void place(const QString& path, const QByteArray& content) override { m_session.place(path, content); }
    QString failure() const override { return m_session.failure(); }
    TessalProvider& provider() override { return m_session.provider(); }
    QString folder() const override { return m_session.folder(); }

private:
    test::WebDAVPeerSession m_session;
};

// Mounts the private Samba's share with rclone, where the application's
// manager has GVfs mount it: this kernel has no cifs.
class RcloneMountManager : public MountManagerProtocol
{
public:
    RcloneMountManager(const test::SambaPeer& peer, QString folder)
        : m_peer(peer)
        , m_folder(std::move(folder))
    {
    }

    QString mountSMB(const QString&, const QString&, const QString& username,
                     const std::optional<QString>& password, const std::optional<QString>&, bool, bool,
                     const std::optional<QString>&, const std::optional<QString>&) override
    {
        const QString failure = m_peer.mount(m_folder, username, password.value_or(QString()));
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        return m_folder;
    }
    QString mountAFP(const QString&, const QString&, const QString&, const std::optional<QString>&) override
    {
        throw TessalError::providerNotAvailable();
    }
    QString mountNFS(const QString&, const QString&, std::optional<int>, bool, bool, bool, const QString&,
                     std::optional<int>, std::optional<int>, const std::optional<QString>&) override
    {
        throw TessalError::providerNotAvailable();
    }
    void unmount(const QString& mountPoint) override { test::SambaPeer::unmount(mountPoint); }

private:
    const test::SambaPeer& m_peer;
    const QString m_folder;
};

class SMBShareSession : public ConformanceSession
{
public:
    SMBShareSession()
        : m_provider(SMBConnectionConfig{test::SambaPeer::host(), test::SambaPeer::share(), m_peer.user(),
                                         test::SambaPeer::password(), std::nullopt, false, false,
                                         SMBConnectionConfig::SMBEncryption::none, std::nullopt})
    {
        if (!m_peer.isRunning())
            return;
        const std::shared_ptr<MountManagerProtocol> installed = MountManagerBridge::shared();
        MountManagerBridge::configure(std::make_shared<RcloneMountManager>(m_peer, m_mount.path()));
        try {
            // The provider keeps the manager it read first.
            m_provider.connect();
            m_provider.mkdir(QStringLiteral("/contract"), false);
        } catch (const TessalError& error) {
            m_failure = error.errorDescription();
        }
        MountManagerBridge::configure(installed);
    }
    ~SMBShareSession() override { m_provider.disconnect(); }
    QString failure() const override { return m_peer.isRunning() ? m_failure : m_peer.failure(); }
    TessalProvider& provider() override { return m_provider; }
    QString folder() const override
    {
        return m_provider.mountPoint().value_or(QString()) + QStringLiteral("/contract");
    }

private:
    test::SambaPeer m_peer;
    test::TempDir m_mount;
    SMBProvider m_provider;
    QString m_failure;
};

using Kind = TessalError::Kind;

struct Target
{
    const char* name;
    std::function<std::unique_ptr<ConformanceSession>()> open;
    // The answers the contract leaves to each provider; none where the
    // call succeeds (an object store writes a folder's marker again, and
    // removes only the marker of a folder with entries).
    std::optional<Kind> mkdirOfExistingFolder;
    std::optional<Kind> rmOfFolderWithEntries;
    Kind readOfMissingFile;
    Kind mvOfMissingSource;
    bool searches;
    // A listing names every item below the folder at any depth.
    bool listsEveryDepth = false;
    // A missing folder lists as empty instead of failing.
    bool missingFolderListsEmpty = false;
    // What ends a folder's own path where it is addressed as a folder.
    const char* folderSuffix = "";
    // mkdir with recursive makes missing parents.
    bool mkdirMakesParents = true;
    // rm takes a folder with its entries whatever recursive says.
    bool rmRemovesFolderWhole = false;
    // Copying a folder is one request the server refuses, with this reason.
    const char* folderCopyRefusal = nullptr;
    // Its errors name the local path where the provider's path lies.
    bool errorsNameLocalPaths = false;
    // What mkdir of a folder below a missing one fails with.
    Kind mkdirOfMissingParent = Kind::notFound;
    // The reason a download of a missing file fails with, where the server
    // tells no more than that it failed.
    const char* readOfMissingReason = nullptr;
    // The server refuses a move onto a taken name with this reason, whatever
    // overwrite says.
    const char* moveOntoTakenName = nullptr;
    // How a write or move without overwrite onto a taken name is refused;
    // only alreadyExists names the path.
    Kind takenNameRefusal = Kind::alreadyExists;
    // A move with overwrite replaces what the destination holds.
    bool moveReplaces = true;
    // mkdir with recursive of an existing folder succeeds.
    bool recursiveMkdirTakesExisting = true;
};

// Without it the test's name shows the target's bytes, addresses included,
// and CTest loses the test whenever the binary is linked again.
void PrintTo(const Target& target, std::ostream* os)
{
    *os << target.name;
}

// Quotes, a backslash, blanks, brackets, a leading dash, non-ASCII and the
// longest name a folder takes.
const QStringList kNames{
    QStringLiteral("it's \"quoted\""), QStringLiteral("back\\slash"), QStringLiteral(" two  spaces"),
    QStringLiteral("a[1].txt"),        QStringLiteral("-x"),          QStringLiteral("ünïcödé ✓"),
    QString(255, QLatin1Char('n'))};

void writeFile(const QString& path, const QByteArray& content)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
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

class ProviderConformanceTest : public ::testing::TestWithParam<Target>
{
protected:
    void SetUp() override
    {
        m_session = GetParam().open();
        if (!m_session->failure().isEmpty())
            QM_PEER_DID_NOT_START(m_session->failure());
    }

    TessalProvider& provider() { return m_session->provider(); }
    QString at(const QString& name) const { return m_session->folder() + QLatin1Char('/') + name; }

    // The names of the folder's entries, hidden ones included.
    QSet<QString> namesIn(const QString& folder)
    {
        QSet<QString> names;
        AsyncStream<FileItem> listing = provider().ls(folder, true);
        while (std::optional<FileItem> item = listing.next())
            names.insert(item->name());
        return names;
    }

    void expectErrorPath(const TessalError& error, const QString& path) const
    {
        if (GetParam().errorsNameLocalPaths)
            EXPECT_TRUE(error.path().endsWith(path)) << error.path().toStdString();
        else
            EXPECT_EQ(error.path(), path);
    }

    void expectTakenNameRefusal(const TessalError& error, const QString& path) const
    {
        EXPECT_EQ(error.kind(), GetParam().takenNameRefusal);
        if (error.kind() == Kind::alreadyExists)
            expectErrorPath(error, path);
    }

    std::unique_ptr<ConformanceSession> m_session;
};

TEST_P(ProviderConformanceTest, ListsStatsAndFindsEveryName)
{
    for (const QString& name : kNames)
        m_session->place(at(name), name.toUtf8());
    m_session->handOver();
    EXPECT_EQ(namesIn(m_session->folder()), QSet<QString>(kNames.begin(), kNames.end()));
    for (const QString& name : kNames) {
        const FileItem item = provider().stat(at(name));
        EXPECT_EQ(item.name(), name);
        EXPECT_EQ(item.path(), at(name));
        EXPECT_EQ(item.size(), name.toUtf8().size());
        EXPECT_FALSE(item.isDirectory());
        EXPECT_TRUE(provider().exists(at(name))) << name.toStdString();
    }
    EXPECT_FALSE(provider().exists(at(QStringLiteral("a[12].txt"))));
    const TessalError missing = failureOf([&] { provider().stat(at(QStringLiteral("missing"))); });
    EXPECT_EQ(missing.kind(), Kind::notFound);
    expectErrorPath(missing, at(QStringLiteral("missing")));
    if (GetParam().missingFolderListsEmpty)
        EXPECT_TRUE(namesIn(at(QStringLiteral("missing"))).isEmpty());
    else
        EXPECT_EQ(failureOf([&] { namesIn(at(QStringLiteral("missing"))); }).kind(), Kind::notFound);
}

TEST_P(ProviderConformanceTest, WritesAndReadsEveryName)
{
    for (const QString& name : kNames) {
        provider().write(at(name), "v1 " + name.toUtf8(), false);
        EXPECT_EQ(provider().read(at(name)), "v1 " + name.toUtf8()) << name.toStdString();
        const TessalError refused = failureOf([&] { provider().write(at(name), "v2", false); });
        expectTakenNameRefusal(refused, at(name));
        provider().write(at(name), "v2", true);
        EXPECT_EQ(provider().read(at(name)), "v2");
    }
    const TessalError unread = failureOf([&] { provider().read(at(QStringLiteral("missing"))); });
    EXPECT_EQ(unread.kind(), GetParam().readOfMissingFile);
    if (GetParam().readOfMissingReason)
        EXPECT_EQ(unread.reason(), QString::fromUtf8(GetParam().readOfMissingReason));
}

TEST_P(ProviderConformanceTest, MakesAndRemovesEveryName)
{
    for (const QString& name : kNames) {
        const QString folder = at(name) + QLatin1String(GetParam().folderSuffix);
        const QString inner = at(name) + QStringLiteral("/inner");
        provider().mkdir(at(name), false);
        EXPECT_TRUE(provider().stat(folder).isDirectory()) << name.toStdString();
        provider().write(inner, "x", false);
        if (GetParam().listsEveryDepth)
            EXPECT_TRUE(namesIn(m_session->folder()).contains(name + QStringLiteral("/inner")));
        if (const std::optional<Kind> refusal = GetParam().mkdirOfExistingFolder)
            EXPECT_EQ(failureOf([&] { provider().mkdir(at(name), false); }).kind(), *refusal);
        else
            provider().mkdir(at(name), false);
        if (GetParam().mkdirMakesParents && GetParam().recursiveMkdirTakesExisting)
            provider().mkdir(at(name), true);
        if (const std::optional<Kind> refusal = GetParam().rmOfFolderWithEntries) {
            EXPECT_EQ(failureOf([&] { provider().rm(folder, false); }).kind(), *refusal);
        } else if (GetParam().rmRemovesFolderWhole) {
            provider().rm(folder, false);
            EXPECT_FALSE(provider().exists(inner));
            provider().mkdir(at(name), false);
            provider().write(inner, "x", false);
        } else {
            provider().rm(folder, false);
            EXPECT_FALSE(provider().exists(folder));
            EXPECT_TRUE(provider().exists(inner));
            provider().mkdir(at(name), false);
        }
        provider().rm(inner, false);
        if (!GetParam().mkdirMakesParents) {
            EXPECT_EQ(failureOf([&] { provider().mkdir(at(name) + QStringLiteral("/a/b"), true); }).kind(),
                      GetParam().mkdirOfMissingParent);
            provider().mkdir(at(name) + QStringLiteral("/a"), false);
        }
        provider().mkdir(at(name) + QStringLiteral("/a/b"), true);
        provider().rm(folder, true);
        EXPECT_FALSE(provider().exists(folder)) << name.toStdString();
    }
    EXPECT_TRUE(namesIn(m_session->folder()).isEmpty());
}

TEST_P(ProviderConformanceTest, CopiesAndMovesEveryName)
{
    provider().mkdir(at(QStringLiteral("to")), false);
    for (const QString& name : kNames) {
        provider().write(at(name), name.toUtf8(), false);
        const QString copy = at(QStringLiteral("to/") + name);
        provider().cp(at(name), copy, false, {});
        EXPECT_EQ(provider().read(copy), name.toUtf8()) << name.toStdString();
        const TessalError refused = failureOf([&] { provider().mv(at(name), copy, false, {}); });
        if (const char* reason = GetParam().moveOntoTakenName)
            EXPECT_EQ(refused.reason(), QString::fromUtf8(reason));
        else
            expectTakenNameRefusal(refused, copy);
        provider().write(at(name), "newer", true);
        if (GetParam().moveOntoTakenName) {
            EXPECT_EQ(failureOf([&] { provider().mv(at(name), copy, true, {}); }).reason(),
                      QString::fromUtf8(GetParam().moveOntoTakenName));
            provider().rm(copy, false);
        } else if (!GetParam().moveReplaces) {
            provider().rm(copy, false);
        }
        provider().mv(at(name), copy, true, {});
        EXPECT_EQ(provider().read(copy), "newer");
        EXPECT_FALSE(provider().exists(at(name)));
    }
    EXPECT_EQ(namesIn(at(QStringLiteral("to"))), QSet<QString>(kNames.begin(), kNames.end()));
    EXPECT_EQ(failureOf([&] {
                  provider().mv(at(QStringLiteral("missing")), at(QStringLiteral("y")), false, {});
              }).kind(),
              GetParam().mvOfMissingSource);
}

TEST_P(ProviderConformanceTest, RefusesAFolderCopyWhereTheServerDoes)
{
    if (!GetParam().folderCopyRefusal)
        GTEST_SKIP() << "copies folders";
    provider().mkdir(at(QStringLiteral("folder")), false);
    provider().write(at(QStringLiteral("folder/inside")), "x", false);
    EXPECT_EQ(failureOf([&] {
                  provider().cp(at(QStringLiteral("folder")), at(QStringLiteral("copy")), false, {});
              }).reason(),
              QString::fromUtf8(GetParam().folderCopyRefusal));
    EXPECT_FALSE(provider().exists(at(QStringLiteral("copy"))));
}

TEST_P(ProviderConformanceTest, StreamsFilesInBoundedPiecesAndTellsAbsenceFromDoubt)
{
    const QByteArray content = QByteArray(ByteStream::chunkBytes + 17, 'x') + "end";
    const QString path = at(kNames.at(5));
    QList<QByteArray> pieces{content.left(10), content.mid(10)};
    provider().writeStream(
        path, [&] { return pieces.isEmpty() ? QByteArray() : pieces.takeFirst(); }, false);
    QByteArray read;
    qsizetype largest = 0;
    provider().readStream(path, [&](const QByteArray& piece) {
        read += piece;
        largest = std::max(largest, piece.size());
    });
    EXPECT_EQ(read, content);
    EXPECT_LE(largest, ByteStream::chunkBytes);
    EXPECT_TRUE(provider().existence(path).isYes());
    EXPECT_TRUE(provider().existence(at(QStringLiteral("missing"))).isNo());

    const TessalError refused = failureOf([&] {
        provider().writeStream(
            path, [] { return QByteArray("other"); }, false);
    });
    EXPECT_EQ(refused.kind(), GetParam().takenNameRefusal);
    EXPECT_EQ(provider().read(path), content);
    // A source that fails midway leaves nothing under the name.
    const QString broken = at(QStringLiteral("broken"));
    int calls = 0;
    EXPECT_EQ(failureOf([&] {
                  provider().writeStream(
                      broken,
                      [&]() -> QByteArray {
                          if (++calls > 1)
                              throw TessalError::operationCancelled();
                          return "half";
                      },
                      false);
              }).kind(),
              Kind::operationCancelled);
    EXPECT_TRUE(provider().existence(broken).isNo());
}

TEST_P(ProviderConformanceTest, SearchesNamesAsText)
{
    for (const QString& name : kNames)
        m_session->place(at(name), "x");
    m_session->place(at(QStringLiteral("a1.txt")), "x");
    m_session->handOver();
    SearchOptions options;
    options.recursive = true;
    options.maxResults = 50;
    QStringList hits;
    AsyncStream<FileItem> found = provider().search(QStringLiteral("A[1]"), m_session->folder(), options);
    while (std::optional<FileItem> hit = found.next())
        hits << hit->path();
    EXPECT_EQ(hits, GetParam().searches ? QStringList{at(QStringLiteral("a[1].txt"))} : QStringList());
}

std::unique_ptr<ConformanceSession> openLocal()
{
    return std::make_unique<LocalSession>();
}

std::unique_ptr<ConformanceSession> openMemory()
{
    return std::make_unique<MemorySession<test::FaultyMemoryProvider>>();
}

std::unique_ptr<ConformanceSession> openTransferringMemory()
{
    return std::make_unique<MemorySession<test::TransferringMemoryProvider>>();
}

std::unique_ptr<ConformanceSession> openShell()
{
    return std::make_unique<SFTPSession>(true);
}

std::unique_ptr<ConformanceSession> openSFTPOnly()
{
    return std::make_unique<SFTPSession>(false);
}

std::unique_ptr<ConformanceSession> openRackspace()
{
    return std::make_unique<RackspaceFakeSession>();
}

std::unique_ptr<ConformanceSession> openGoogleDriveFake()
{
    return std::make_unique<GoogleDriveFakeSession>();
}

std::unique_ptr<ConformanceSession> openOneDriveFake()
{
    return std::make_unique<OneDriveFakeSession>();
}

std::unique_ptr<ConformanceSession> openDropboxFake()
{
    return std::make_unique<DropboxFakeSession>();
}

std::unique_ptr<ConformanceSession> openGoogleDriveSyncFolder()
{
    return std::make_unique<GoogleDriveSyncFolderSession>();
}

std::unique_ptr<ConformanceSession> openWebDAVBasic()
{
    return std::make_unique<WebDAVSession>(QStringLiteral("basic"));
}

std::unique_ptr<ConformanceSession> openWebDAVDigest()
{
    return std::make_unique<WebDAVSession>(QStringLiteral("digest"));
}

std::unique_ptr<ConformanceSession> openSMBShare()
{
    return std::make_unique<SMBShareSession>();
}

std::string nameOf(const ::testing::TestParamInfo<Target>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Local, ProviderConformanceTest,
                         ::testing::Values(Target{"LocalDisk", openLocal, Kind::alreadyExists, Kind::notAFile,
                                                  Kind::notFound, Kind::notFound, true},
                                           Target{"FaultyMemory", openMemory, Kind::alreadyExists,
                                                  Kind::notAFile, Kind::notFound, Kind::notFound, true},
                                           Target{"TransferringMemory", openTransferringMemory,
                                                  Kind::alreadyExists, Kind::notAFile, Kind::notFound,
                                                  Kind::notFound, true}),
                         nameOf);

// Named for the SFTP server tests, which share one private sshd.
INSTANTIATE_TEST_SUITE_P(SFTPServer, ProviderConformanceTest,
                         ::testing::Values(Target{"Shell", openShell, Kind::permissionDenied, Kind::unknown,
                                                  Kind::connectionFailed, Kind::permissionDenied, true},
                                           Target{"SftpOnly", openSFTPOnly, Kind::permissionDenied,
                                                  Kind::permissionDenied, Kind::connectionFailed,
                                                  Kind::permissionDenied, false}),
                         nameOf);

// An object store: one object per name, listings at every depth, folders
// only as markers that nothing checks.
INSTANTIATE_TEST_SUITE_P(RackspaceFake, ProviderConformanceTest,
                         ::testing::Values(Target{"Rackspace", openRackspace, std::nullopt, std::nullopt,
                                                  Kind::notFound, Kind::connectionFailed, true, true, true,
                                                  "/"}),
                         nameOf);

// Google Drive over its interface: names resolve to ids one folder at a
// time, so mkdir needs its parent; a folder goes whole in one request.
INSTANTIATE_TEST_SUITE_P(GoogleDriveFake, ProviderConformanceTest,
                         ::testing::Values(Target{"GoogleDrive", openGoogleDriveFake, Kind::alreadyExists,
                                                  std::nullopt, Kind::notFound, Kind::notFound, true, false,
                                                  false, "", false, true, "Failed to copy file"}),
                         nameOf);

// OneDrive over Graph: mkdir needs its parent and refuses a taken name,
// one request removes a folder whole, a failed download tells no more, and
// Graph never moves over a taken name.
INSTANTIATE_TEST_SUITE_P(GraphFake, ProviderConformanceTest,
                         ::testing::Values(Target{"OneDrive", openOneDriveFake, Kind::connectionFailed,
                                                  std::nullopt, Kind::connectionFailed,
                                                  Kind::connectionFailed, true, false, false, "", false, true,
                                                  nullptr, false, Kind::connectionFailed,
                                                  "Failed to download item", "Failed to move item"}),
                         nameOf);

// Dropbox over its interface: every refusal of a remote call is "API
// request failed" and of an upload "Upload failed", a taken name included;
// neither a move nor a folder's creation takes a taken name; a folder goes
// whole in one request.
INSTANTIATE_TEST_SUITE_P(DropboxFake, ProviderConformanceTest,
                         ::testing::Values(Target{"Dropbox", openDropboxFake, Kind::connectionFailed,
                                                  std::nullopt, Kind::connectionFailed, Kind::connectionFailed,
                                                  true, false, false, "", true, true, nullptr, false,
                                                  Kind::notFound, nullptr, nullptr, Kind::connectionFailed,
                                                  false, false}),
                         nameOf);

// A sync folder is the local disk below it.
INSTANTIATE_TEST_SUITE_P(CloudSyncFolder, ProviderConformanceTest,
                         ::testing::Values(Target{"GoogleDriveSyncFolder", openGoogleDriveSyncFolder,
                                                  Kind::alreadyExists, Kind::notAFile, Kind::notFound,
                                                  Kind::notFound, true, false, false, "", true, false,
                                                  nullptr, true}),
                         nameOf);

// Named for the tests of the private Apache, whose Basic and Digest areas
// serve WebDAV.
INSTANTIATE_TEST_SUITE_P(HttpPeerWebDAV, ProviderConformanceTest,
                         ::testing::Values(Target{"Basic", openWebDAVBasic, Kind::alreadyExists,
                                                  Kind::notAFile, Kind::notFound, Kind::notFound, true},
                                           Target{"Digest", openWebDAVDigest, Kind::alreadyExists,
                                                  Kind::notAFile, Kind::notFound, Kind::notFound, true}),
                         nameOf);

// An SMB share mounted into a local folder, served by the local provider there.
INSTANTIATE_TEST_SUITE_P(SMBShare, ProviderConformanceTest,
                         ::testing::Values(Target{"MountedShare", openSMBShare, Kind::alreadyExists,
                                                  Kind::notAFile, Kind::notFound, Kind::notFound, true}),
                         nameOf);

}  // namespace

}  // namespace providerConformanceTest
