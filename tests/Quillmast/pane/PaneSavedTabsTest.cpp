/*
 * Follows tabs from a pane into the defaults and back, with servers faked and passwords kept in a
 * test secret service. A pane restores its tabs when it is built, so a test writes them with
 * saveTabs() first. A restored server tab begins with a placeholder provider, and the first
 * refresh() builds a second one that really connects and takes its place. The factory set in
 * SetUp() logs each record it builds from, so the size of m_built tells how many providers were
 * made.
 */
#include "Quillmast/model/pane/RefreshTask.h"
#include "Quillmast/model/pane/SavedTab.h"
#include "TessalCore/archive/ZIPProvider.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/SecretServicePeer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <future>

namespace paneSavedTabsTest {

namespace {

using Type = StoredCredential::CredentialType;

// Keychain calls block, so they are refused on the GUI thread.
template <typename F> auto offGuiThread(F work)
{
    // get() blocks the caller until the work is done and passes on its result or exception.
    return std::async(std::launch::async, std::move(work)).get();
}

// A server whose connect fails with the given error, or succeeds without one.
class ScriptedServer : public test::FakeListingProvider
{
public:
    explicit ScriptedServer(std::optional<TessalError> failure = std::nullopt)
        : m_failure(std::move(failure))
    {
    }
    void connect() override
    {
        if (m_failure)
            throw *m_failure;
    }

private:
    std::optional<TessalError> m_failure;
};

class PaneSavedTabsTest : public test::PaneFixture
{
protected:
    // The secret service outlives a single test, so its items are cleared, or a password saved by
    // one test could be found by the next.
    void SetUp() override
    {
        test::SecretServicePeer& peer = test::SecretServicePeer::shared();
        ASSERT_TRUE(peer.isRunning()) << peer.failure().toStdString();
        peer.clearItems(KeychainConnectionStore::serviceName);
        // m_connectFailure is read when a server is built: changing it later does not affect
        // servers that already exist.
        m_providerFactory = [this](const StoredCredential& record) -> ProviderRef {
            m_built.append(record);
            auto server = std::make_shared<ScriptedServer>(m_connectFailure);
            server->setFolder(QStringLiteral("/srv"), test::FakeFolder{});
            return server;
        };
    }

    static StoredCredential sftpRecord()
    {
        return StoredCredential(Type::sftp, QStringLiteral("Work"), QStringLiteral("host.example"), 22,
                                QStringLiteral("ann"));
    }

    // Saved tabs of a side: a path alone, or a path with a record.
    void saveTabs(PaneSide side, const QList<std::pair<QString, std::optional<StoredCredential>>>& tabs,
                  int active = 0)
    {
        // Writes the same two keys the pane reads on restoring. An entry without a record leaves
        // out "connection" altogether, and active is an index into the list given here.
        QJsonArray array;
        for (const auto& [path, record] : tabs) {
            QJsonObject entry{{"path", path}};
            if (record)
                entry.insert("connection", record->toJson(StoredCredential::DateForm::referenceSeconds));
            array.append(entry);
        }
        m_defaults.set(perSideKey(QStringLiteral("savedTabEntries."), side), QJsonDocument(array).toJson());
        m_defaults.set(perSideKey(QStringLiteral("savedActiveTab."), side), active);
    }

    QByteArray defaultsFile() const
    {
        // Flushed first, so that the bytes read include what has been set so far.
        m_defaults.flush();
        QFile file(m_dir(QStringLiteral("defaults.json")));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    // Switching or closing tabs can leave a listing running; this waits for it, and returns at
    // once if there is none.
    static void settle(PaneManager& pane)
    {
        if (pane.refreshTask())
            QCoro::waitFor(pane.refreshTask()->waitUntilFinished());
    }

    std::shared_ptr<LocalProvider> m_local = std::make_shared<LocalProvider>(QStringLiteral("/"));
    QList<StoredCredential> m_built;
    std::optional<TessalError> m_connectFailure;
};

// Four tabs are opened: a local one, an archive, a server with a record and a provider without
// one. Only the first and third can be restored from what is saved, so two entries are expected.
TEST_F(PaneSavedTabsTest, SavesLocalAndServerTabsButNoArchiveAndNoPassword)
{
    StoredCredential record = sftpRecord();
    record.password = QStringLiteral("hunter2-secret");
    auto pane = makePane(m_local, m_dir.path());
    pane->addTab();
    QCoro::waitFor(pane->switchProvider(std::make_shared<ZIPProvider>(m_dir(QStringLiteral("x.zip"))),
                                        QStringLiteral("/"), std::nullopt, true));
    pane->addTab();
    QCoro::waitFor(pane->switchProvider(std::make_shared<test::FakeListingProvider>(), QStringLiteral("/srv"),
                                        record, false));
    pane->addTab();
    QCoro::waitFor(pane->switchProvider(std::make_shared<test::FakeListingProvider>(),
                                        QStringLiteral("/anon"), std::nullopt, false));
    // Makes the archive the active tab. It is not saved, so the saved index cannot point to it and
    // must be 0, the local tab.
    pane->switchTab(1);
    settle(*pane);

    const auto saved = SavedTab::decodeList(*m_defaults.data(QStringLiteral("savedTabEntries.left")));
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), 2);
    EXPECT_EQ(saved->at(0), (SavedTab{m_dir.path(), std::nullopt}));
    EXPECT_EQ(saved->at(1).path, QStringLiteral("/srv"));
    ASSERT_TRUE(saved->at(1).connection);
    EXPECT_EQ(saved->at(1).connection->value("id").toString(),
              record.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_FALSE(saved->at(1).connection->contains("password"));
    EXPECT_EQ(m_defaults.integer(QStringLiteral("savedActiveTab.left")), 0);
    // The plain path list holds local folders only, since a bare path could not say which server
    // it belongs to.
    EXPECT_EQ(m_defaults.value(QStringLiteral("savedTabs.left")).toStringList(), QStringList{m_dir.path()});
    EXPECT_FALSE(defaultsFile().contains("hunter2-secret"));
}

// The three server tabs, two on the left and one on the right, carry the same record id. They must
// share one placeholder, and later one connected provider, even across panes.
TEST_F(PaneSavedTabsTest, TwoPanesRestoreTheirTabsAndShareOneRestoredConnection)
{
    const StoredCredential record = sftpRecord();
    saveTabs(PaneSide::left, {{m_dir.path(), std::nullopt}, {"/srv", record}, {"/srv/b", record}});
    saveTabs(PaneSide::right, {{"/srv", record}});
    auto left = makePane(m_local, m_dir.path(), PaneSide::left);
    auto right = makePane(m_local, m_dir.path(), PaneSide::right);

    ASSERT_EQ(left->tabs().size(), 3);
    const ProviderRef placeholder = left->providers().value(left->tabs().at(1).id);
    EXPECT_EQ(left->providers().value(left->tabs().at(2).id), placeholder);
    EXPECT_EQ(right->provider(), placeholder);
    EXPECT_EQ(m_built.size(), 1);
    // The left pane's active tab is the local one, so nothing is pending for it, although its
    // other tabs wait for the server.
    EXPECT_FALSE(left->pendingRestoredConnection());
    ASSERT_TRUE(right->pendingRestoredConnection());
    EXPECT_EQ(right->pendingRestoredConnection()->id, record.id);

    // The first listing connects once, for every tab of both panes.
    QCoro::waitFor(right->refresh());
    ASSERT_FALSE(right->error()) << right->error()->errorDescription().toStdString();
    // One build for the placeholder and one for the connection. The count must stay at 2 when the
    // left pane later switches to its own server tab.
    EXPECT_EQ(m_built.size(), 2);
    const ProviderRef connected = right->provider();
    EXPECT_NE(connected, placeholder);
    EXPECT_EQ(left->providers().value(left->tabs().at(1).id), connected);
    EXPECT_EQ(left->providers().value(left->tabs().at(2).id), connected);
    EXPECT_EQ(right->activeCredential()->id, record.id);
    left->switchTab(1);
    settle(*left);
    EXPECT_EQ(m_built.size(), 2);
    EXPECT_FALSE(left->pendingRestoredConnection());
}

// A server's root has no folder name: its tab shows the server's name.
TEST_F(PaneSavedTabsTest, ARestoredServerTabAtTheRootIsTitledWithTheServerAndAnnouncesItsConnection)
{
    const StoredCredential record = sftpRecord();
    // The last argument makes the /srv tab active, so the root tab gets its title without ever
    // being listed.
    saveTabs(PaneSide::left, {{m_dir.path(), std::nullopt}, {"/", record}, {"/srv", record}}, 2);
    auto pane = makePane(m_local, m_dir.path());
    ASSERT_EQ(pane->tabs().size(), 3);
    EXPECT_EQ(pane->tabs().at(1).title, QStringLiteral("Fake"));
    EXPECT_EQ(pane->tabs().at(2).title, QStringLiteral("srv"));
    // Counts the local tab too, whose credential is empty, while only the two server tabs are
    // pending.
    EXPECT_EQ(pane->credentials().size(), 3);
    EXPECT_FALSE(pane->credentials().value(pane->tabs().at(0).id));
    EXPECT_EQ(pane->pendingConnections().size(), 2);

    QSignalSpy pending(pane.get(), &PaneManager::pendingConnectionsChanged);
    QSignalSpy attempts(pane.get(), &PaneManager::restoreConnectsChanged);
    QCoro::waitFor(pane->refresh());
    ASSERT_FALSE(pane->error()) << pane->error()->errorDescription().toStdString();
    EXPECT_TRUE(pane->pendingConnections().isEmpty());
    // Both tabs wait for the same record, so one connect settles them together with a single
    // signal.
    EXPECT_EQ(pending.size(), 1);
    EXPECT_EQ(attempts.size(), 2) << "the attempt began and ended";
}

TEST_F(PaneSavedTabsTest, PasswordComesFromTheKeychainAndNeverReachesTheDefaults)
{
    // Saved through the real store, so the record's password has to be fetched from the keychain
    // when the tab connects.
    const StoredCredential saved = offGuiThread([this] {
        return m_connections.saveSFTPCredential(QStringLiteral("Work"), QStringLiteral("host.example"), 22,
                                                QStringLiteral("ann"), QStringLiteral("s3cret-pw"),
                                                std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                std::nullopt, std::nullopt, std::nullopt);
    });
    saveTabs(PaneSide::left, {{"/srv", saved}});
    auto pane = makePane(m_local, m_dir.path());
    // An SFTP record without a key file would normally allow a prompt; here the stored password
    // makes it needless.
    EXPECT_FALSE(QCoro::waitFor(pane->pendingConnectionCanAskForPassword()));

    QCoro::waitFor(pane->refresh());
    // The first build is the placeholder; the last is the one that connects, and it must have been
    // given the password.
    ASSERT_EQ(m_built.size(), 2);
    EXPECT_EQ(m_built.last().password, QStringLiteral("s3cret-pw"));
    EXPECT_EQ(pane->activeCredential()->password, QStringLiteral("s3cret-pw"));
    // Saved again while the active credential holds the password, the moment at which it could
    // slip into the file.
    pane->persistTabs();
    EXPECT_TRUE(m_defaults.data(QStringLiteral("savedTabEntries.left")));
    EXPECT_FALSE(defaultsFile().contains("s3cret-pw"));
}

// No password is stored for these records, so the answer rests on the kind and the key file: SFTP
// may ask unless a key file is set, FTP and S3 may ask, Google Drive and NFS may not.
TEST_F(PaneSavedTabsTest, PasswordPromptDependsOnKindAndKeyFile)
{
    struct Case
    {
        Type type;
        std::optional<QString> keyFile;
        bool expected;
    };
    const QList<Case> cases{{Type::sftp, std::nullopt, true}, {Type::sftp, QStringLiteral("/k"), false},
                            {Type::ftp, std::nullopt, true},  {Type::googleDrive, std::nullopt, false},
                            {Type::nfs, std::nullopt, false}, {Type::s3, std::nullopt, true}};
    for (const Case& c : cases) {
        StoredCredential record(c.type, QStringLiteral("n"), QStringLiteral("h"), 1, QStringLiteral("u"));
        record.privateKeyPath = c.keyFile;
        // Overwrites the previous case's tab, and has to come before makePane(), which reads it.
        saveTabs(PaneSide::left, {{"/srv", record}});
        auto pane = makePane(m_local, m_dir.path());
        EXPECT_EQ(QCoro::waitFor(pane->pendingConnectionCanAskForPassword()), c.expected)
            << StoredCredential::toRaw(c.type).toStdString();
    }
}

TEST_F(PaneSavedTabsTest, ConnectFailuresReachTheListingMappedAndTheTabKeepsWaiting)
{
    // A permission error raised while connecting concerns the server and not a folder, so it
    // becomes connectionFailed with the original text kept inside. A timeout passes through
    // unchanged.
    const QList<std::pair<TessalError, TessalError::Kind>> cases{
        {TessalError::permissionDenied(QStringLiteral("/srv")), TessalError::Kind::connectionFailed},
        {TessalError::timeout(), TessalError::Kind::timeout}};
    for (const auto& [failure, expected] : cases) {
        // Set before the pane is built, because the factory copies it into each server it makes.
        m_connectFailure = failure;
        saveTabs(PaneSide::left, {{"/srv", sftpRecord()}});
        auto pane = makePane(m_local, m_dir.path());
        QCoro::waitFor(pane->refresh());
        ASSERT_TRUE(pane->error());
        EXPECT_EQ(pane->error()->kind(), expected);
        if (expected == TessalError::Kind::connectionFailed)
            EXPECT_TRUE(pane->error()->errorDescription().contains(failure.errorDescription()));
        // The record stays pending after a failure, so the tab is still known to need its
        // connection.
        EXPECT_TRUE(pane->pendingRestoredConnection());
    }
}

}  // namespace

}  // namespace paneSavedTabsTest
