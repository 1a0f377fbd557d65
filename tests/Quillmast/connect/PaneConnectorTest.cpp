/*
 * Drives a PaneConnector over two real panes and checks where each pane ends up after connecting,
 * disconnecting, restoring a workspace, or opening a typed address or sidebar entry. The fixture
 * hands the connector factories that note what they were asked to build and return a fake server,
 * so outcomes are read from the panes, the scripted prompter and the recorded lists. Tests set the
 * fake server, and the use of the store, before the call that needs them. Saved connections go
 * through a Secret Service peer shared by tests, and the last fixture swaps the fake for a real
 * SFTP login.
 */
#include "Quillmast/model/connect/PaneConnector.h"

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/batch/TransferHolds.h"
#include "Quillmast/model/connect/Workspace.h"
#include "Quillmast/model/connections/SavedConnectionProviders.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/SecretServicePeer.h"
#include "tests/support/SshdPeer.h"

#include <QDir>
#include <QThreadPool>

#include <future>

namespace {

using Type = StoredCredential::CredentialType;

// A server whose folders exist when the test says so, and whose connect
// fails when asked to.
class ServerFake : public test::FakeListingProvider
{
public:
    // Each folder gets an empty listing. With refuses set, connect() throws a connection failure
    // carrying the given reason.
    explicit ServerFake(QStringList folders = {}, bool refuses = false,
                        QString reason = QStringLiteral("refused"))
        : m_folders(std::move(folders))
        , m_refuses(refuses)
        , m_reason(std::move(reason))
    {
        for (const QString& folder : m_folders)
            setFolder(folder, {});
    }

    void connect() override
    {
        if (m_refuses)
            throw TessalError::connectionFailed(m_reason);
    }
    // Paths are compared as exact text: with "/srv/www" in the list, "/srv/www/" is not found, and
    // neither is "/" unless it was listed.
    FileItem stat(const QString& path) override
    {
        if (!m_folders.contains(path))
            throw TessalError::notFound(path);
        FileItem item;
        item.setPath(path);
        item.setDirectory(true);
        return item;
    }

private:
    QStringList m_folders;
    bool m_refuses;
    QString m_reason;
};

// The type of the object behind the pointer. typeid looks up the dynamic type through a reference
// to a polymorphic object, whereas on the shared pointer it would name the pointer's type. The
// provider must not be null.
const std::type_info& typeOf(const ProviderRef& provider)
{
    const TessalProvider& shown = *provider;
    return typeid(shown);
}

// Holds the panes and everything a connector is given. The left pane is the active one in these
// tests, so connections open there and local folders open on the right.
class PaneConnectorTest : public test::PaneFixture
{
protected:
    PaneConnectorTest()
    {
        // Nothing here may reach a real server behind the test's back.
        m_paneServices.reconnectsAutomatically = [](const TessalProvider&) { return false; };
        // Built after the reconnect answer is set, and its first listings are awaited so that they
        // cannot interfere with a test's own navigation.
        m_panes = std::make_unique<DualPaneController>(m_paneServices);
        QCoro::waitFor(m_panes->loadListings());
    }

    // Runs before the members are destroyed, so pooled work such as a late disconnect still finds
    // them.
    ~PaneConnectorTest() override { ioPool()->waitForDone(); }

    // Builds the connector on first use, so m_useStore must be set before that. The factories read
    // m_nextProvider when they are called, so a test may change it later. After
    // m_connector.reset() the next call builds a new connector.
    PaneConnector& connector()
    {
        if (!m_connector) {
            PaneConnectorServices services;
            services.connections = m_useStore ? &m_connections : nullptr;
            services.context = &m_context;
            // Serves connections made from a record or from settings. It keeps the credential for
            // the test to inspect and returns the fake in place of a real server.
            services.makeProvider = [this](const StoredCredential& credential) -> ProviderRef {
                m_built.append(credential);
                return m_nextProvider;
            };
            // Serves typed addresses. The real provider is built so that its login can be checked,
            // but the connector gets the fake, so the real one is not connected here.
            services.makeAddressProvider = [this](const StoredCredential& record) -> ProviderRef {
                // What the table of kinds builds for the typed address.
                const ProviderRef made = SavedConnectionProviders::makeProvider(record);
                m_addressProviders.append(made);
                // The cast is valid for SFTP records alone, as it is unchecked.
                if (record.type == Type::sftp)
                    m_sftpConfigs.append(static_cast<const SFTPProvider&>(*made).connectionConfig());
                return m_nextProvider;
            };
            services.sshConfigPath = m_configPath;
            services.holds = &m_holds;
            // The user for an SFTP address when neither the address nor the ssh config names one.
            services.loginName = QStringLiteral("login");
            // Records the address the dialog would be filled with and shows no window.
            services.showConnectionDialog
                = [this](const ServerAddress& address) { m_dialogs.append(address); };
            m_connector = std::make_unique<PaneConnector>(*m_panes, std::move(services));
        }
        return *m_connector;
    }

    PaneManager& left() { return m_panes->leftPaneManager(); }
    PaneManager& right() { return m_panes->rightPaneManager(); }

    // An SFTP record for "ann" on port 22, without a password or folders.
    StoredCredential record(const QString& host = QStringLiteral("box"))
    {
        return StoredCredential(Type::sftp, QStringLiteral("ann@") + host, host, 22, QStringLiteral("ann"));
    }

    // For addresses that parse; the result is dereferenced unchecked.
    static ServerAddress address(const QString& typed) { return *ServerAddress::parse(typed).address; }

    // A real provider that has not been connected. Tests show it in a pane or compare its login
    // with an address.
    std::shared_ptr<SFTPProvider> sftp(const QString& host, const QString& user)
    {
        SFTPConnectionConfig config;
        config.host = host;
        config.username = user;
        return std::make_shared<SFTPProvider>(config);
    }

    // Only the tests of saved connections read the keychain, so what other
    // tests saved there cannot match their addresses.
    bool m_useStore = false;
    PaneServices m_paneServices = services();
    std::unique_ptr<DualPaneController> m_panes;
    test::ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter};
    // The ssh config lies in the test's own directory, so the user's real one plays no part. Only
    // the test of the configured user writes it.
    QString m_configPath = m_dir(QStringLiteral("ssh_config"));
    TransferHolds m_holds;
    // Declared after the panes, context and holds it points to, so it is destroyed before them.
    std::unique_ptr<PaneConnector> m_connector;
    ProviderRef m_nextProvider = std::make_shared<ServerFake>(QStringList{QStringLiteral("/srv/www")});
    QList<StoredCredential> m_built;
    QList<SFTPConnectionConfig> m_sftpConfigs;
    // The real providers built from typed addresses, in order; the panes show m_nextProvider
    // instead.
    QList<ProviderRef> m_addressProviders;
    QList<ServerAddress> m_dialogs;
};

// "  /srv/www/ " opens as "/srv/www", without the spaces and the final slash, and "~/site" is
// taken from the home folder. The remote side goes to the active pane and the local folder to the
// other.
TEST_F(PaneConnectorTest, AConnectedProviderOpensAtItsInitialPathWithItsLocalFolderBeside)
{
    StoredCredential credential = record();
    credential.initialPath = QStringLiteral("  /srv/www/ ");
    credential.localPath = QStringLiteral("~/site");
    // The local folder has to exist for the other pane to open it.
    QDir().mkpath(AppPaths::homeDir() + QStringLiteral("/site"));

    QCoro::waitFor(connector().openRemoteConnection(m_nextProvider, credential));

    EXPECT_EQ(left().provider(), m_nextProvider);
    EXPECT_EQ(left().currentPath(), QStringLiteral("/srv/www"));
    EXPECT_EQ(left().activeCredential()->id, credential.id);
    EXPECT_EQ(right().currentPath(), AppPaths::homeDir() + QStringLiteral("/site"));
}

// A server in the active pane that a transfer may be using when the pane
// connects elsewhere or is disconnected: the pane changes at once, the
// server's connection closes only once no transfer uses it, and not at all
// when a tab shows it again by then.
struct LeavingCase
{
    const char* name;
    // A running or queued transfer works through the server.
    bool held;
    // Disconnect instead of a new connection.
    bool disconnect;
    // The pane goes back to the server before the transfer ends.
    bool returns;
    // Expected after the pane has left the server and before the hold is released. Without a hold
    // the server should be closed already at this point.
    bool closedWhileHeld;
    // Expected once the hold, if there was one, is gone.
    bool closedAfter;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const LeavingCase& c, std::ostream* os)
{
    *os << c.name;
}

class LeavingServerTest : public PaneConnectorTest, public ::testing::WithParamInterface<LeavingCase>
{
protected:
    // The SFTP kind, so that the pane offers to disconnect it.
    class Server : public ServerFake
    {
    public:
        Server()
            : ServerFake({QStringLiteral("/home")})
        {
        }
        QString providerID() const override { return SFTPProvider::kProviderID; }
    };
};

// The order matters: show the server, hold it, leave it, look, perhaps come back, release the
// hold, look again. Disconnects run on the I/O pool, so the pool is drained before each look.
TEST_P(LeavingServerTest, disconnectsTheServerOnlyAfterItsTransfers)
{
    const LeavingCase& c = GetParam();
    const auto server = std::make_shared<Server>();
    QCoro::waitFor(left().switchProvider(server, QStringLiteral("/home"), std::nullopt, false));
    // Stays empty in cases without a transfer, and the later reset() then does nothing.
    std::optional<TransferHolds::Hold> transfer;
    if (c.held)
        transfer = m_holds.hold(server);

    if (c.disconnect)
        QCoro::waitFor(connector().disconnectActivePane());
    else
        QCoro::waitFor(connector().openRemoteConnection(m_nextProvider, record()));
    ioPool()->waitForDone();

    EXPECT_NE(left().provider(), server);
    EXPECT_EQ(server->disconnectCount() > 0, c.closedWhileHeld);
    // Coming back must happen while the hold still exists, as its release is the moment that
    // decides whether the server is closed.
    if (c.returns)
        QCoro::waitFor(left().switchProvider(server, QStringLiteral("/home"), std::nullopt, false));
    transfer.reset();
    ioPool()->waitForDone();
    EXPECT_EQ(server->disconnectCount() > 0, c.closedAfter);
}

// In connectingAndComingBackDuringATransfer the server is open while held, and it stays open after
// the release because the left pane shows it again. The same case without the return,
// connectingDuringATransfer, ends closed.
INSTANTIATE_TEST_SUITE_P(
    Transfers, LeavingServerTest,
    ::testing::Values(LeavingCase{"connectingWithoutTransfers", false, false, false, true, true},
                      LeavingCase{"connectingDuringATransfer", true, false, false, false, true},
                      LeavingCase{"connectingAndComingBackDuringATransfer", true, false, true, false, false},
                      LeavingCase{"disconnectingWithoutTransfers", false, true, false, true, true},
                      LeavingCase{"disconnectingDuringATransfer", true, true, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The rest of the work must not reach into the connector once it is gone, though both panes
// outlive it and still have to change.
TEST_F(PaneConnectorTest, AConnectionWhoseConnectorGoesMidwayStillOpensItsLocalFolderBeside)
{
    StoredCredential credential = record();
    credential.localPath = QStringLiteral("~/site");
    QDir().mkpath(AppPaths::homeDir() + QStringLiteral("/site"));

    // A QCoro task starts running when it is called, so the connection is already under way when
    // the connector is destroyed on the next line.
    QCoro::Task<> opening = connector().openRemoteConnection(m_nextProvider, credential);
    m_connector.reset();
    QCoro::waitFor(std::move(opening));

    EXPECT_EQ(left().provider(), m_nextProvider);
    EXPECT_EQ(right().currentPath(), AppPaths::homeDir() + QStringLiteral("/site"));
}

// A window closed while its connection is tried takes its connector along:
// the failure that comes later tells no one and reaches nothing of it.
TEST_F(PaneConnectorTest, AConnectorGoneBeforeItsConnectionFailsShowsNothing)
{
    m_nextProvider = std::make_shared<ServerFake>(QStringList{}, true);
    // Three ways into the connector that try a connection. With the connector alive, a failure in
    // the first two raises an alert and in the third opens the dialog, as other tests here show.
    const std::vector<std::function<QCoro::Task<>(PaneConnector&)>> attempts = {
        [this](PaneConnector& connector) {
            return connector.restoreWorkspace(
                {{QStringLiteral("/srv"), record()}, {QStringLiteral("/"), std::nullopt}});
        },
        [](PaneConnector& connector) {
            return connector.connectWithConfig(QStringLiteral("ftp"),
                                               {{QStringLiteral("host"), QStringLiteral("f")}}, std::nullopt,
                                               std::nullopt, std::nullopt);
        },
        [](PaneConnector& connector) {
            return connector.openServerAddress(address(QStringLiteral("sftp://ann@box/srv")));
        },
    };
    const ProviderRef before = left().provider();
    // Each round gets a new connector, because the reset makes connector() build one again. The
    // failure then arrives while the task is awaited, after its connector has gone.
    for (const auto& attempt : attempts) {
        QCoro::Task<> trying = attempt(connector());
        m_connector.reset();
        QCoro::waitFor(std::move(trying));
    }
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    EXPECT_TRUE(m_dialogs.isEmpty());
    EXPECT_EQ(left().provider(), before);
}

// "/gone" is not among the fake's folders, so stat() reports it missing and the pane falls back to
// "/". The local path names an existing file, so the right pane is left where it was.
TEST_F(PaneConnectorTest, AnInitialPathMissingOnTheServerOpensAtTheRootAndAFileIsNoLocalFolder)
{
    StoredCredential credential = record();
    credential.initialPath = QStringLiteral("/gone");
    credential.localPath = m_dir.file(QStringLiteral("plain.txt"));
    const QString rightBefore = right().currentPath();

    QCoro::waitFor(connector().openRemoteConnection(m_nextProvider, credential));

    EXPECT_EQ(left().currentPath(), QStringLiteral("/"));
    EXPECT_EQ(right().currentPath(), rightBefore);
}

// Host names match without regard to case, and an address without a user matches whoever is logged
// in.
TEST_F(PaneConnectorTest, TheAddressOfTheShownServerOnlyNavigates)
{
    const std::shared_ptr<SFTPProvider> shown = sftp(QStringLiteral("Box.Example"), QStringLiteral("ann"));
    QCoro::waitFor(left().switchProvider(shown, QStringLiteral("/"), std::nullopt, false));

    QCoro::waitFor(connector().openServerAddress(address(QStringLiteral("sftp://box.example/srv/www"))));

    EXPECT_EQ(left().provider(), shown);
    EXPECT_EQ(left().currentPath(), QStringLiteral("/srv/www"));
    // Nothing was built for the address, so the existing connection was used again.
    EXPECT_TRUE(m_sftpConfigs.isEmpty());
}

// A shown server matches an address by its login. Another user does not match, nor does FTP aimed
// at port 22, nor ftps against a login without TLS. The last check is the counterpart: the same
// plain FTP login does match an ftp address.
TEST_F(PaneConnectorTest, AnotherUserOrKindOfServerIsNotTheShownOne)
{
    const std::shared_ptr<SFTPProvider> shown = sftp(QStringLiteral("box"), QStringLiteral("ann"));
    EXPECT_FALSE(PaneConnector::provider(*shown, address(QStringLiteral("sftp://bob@box"))));
    EXPECT_FALSE(PaneConnector::provider(*shown, address(QStringLiteral("ftp://box:22"))));
    FTPConnectionConfig plain;
    plain.host = QStringLiteral("box");
    EXPECT_FALSE(PaneConnector::provider(FTPProvider(plain), address(QStringLiteral("ftps://box"))));
    EXPECT_TRUE(PaneConnector::provider(FTPProvider(plain), address(QStringLiteral("ftp://box"))));
}

// The user is chosen in this order: the one in the address, then the ssh config's for that host,
// then the login name. So box gives carol, dave@box gives dave although the config names carol,
// and elsewhere, which the config does not mention, gives login.
TEST_F(PaneConnectorTest, ANewSFTPAddressLogsInAsTheConfiguredUserAndOpensItsPath)
{
    m_dir.file(QStringLiteral("ssh_config"), "Host box\n  User carol\n");

    QCoro::waitFor(connector().openServerAddress(address(QStringLiteral("sftp://box:2222/srv/www"))));

    ASSERT_EQ(m_sftpConfigs.size(), 1);
    EXPECT_EQ(m_sftpConfigs[0].username, QStringLiteral("carol"));
    EXPECT_EQ(m_sftpConfigs[0].port, 2222);
    EXPECT_FALSE(m_sftpConfigs[0].password);
    EXPECT_EQ(left().provider(), m_nextProvider);
    EXPECT_EQ(left().currentPath(), QStringLiteral("/srv/www"));
    // No saved record was involved, so the pane has no credential to remember.
    EXPECT_FALSE(left().activeCredential());

    QCoro::waitFor(connector().openServerAddress(address(QStringLiteral("sftp://dave@box/"))));
    EXPECT_EQ(m_sftpConfigs.last().username, QStringLiteral("dave"));
    QCoro::waitFor(connector().openServerAddress(address(QStringLiteral("sftp://elsewhere/"))));
    EXPECT_EQ(m_sftpConfigs.last().username, QStringLiteral("login"));
}

struct NewAddressCase
{
    const char* name;
    const char* typed;
    // The same "ftp" for ftp and ftps addresses; useTLS tells those apart.
    const char* providerID;
    qint64 port;
    const char* username;
    bool useTLS;
};

class NewAddressTest : public PaneConnectorTest, public ::testing::WithParamInterface<NewAddressCase>
{
};

// Each new server is its kind's provider from the table of kinds, logged in
// as the address says, so typing the address again only navigates.
TEST_P(NewAddressTest, ConnectsItsKindsProviderAsTheAddressSays)
{
    const ServerAddress typed = address(QString::fromUtf8(GetParam().typed));

    QCoro::waitFor(connector().openServerAddress(typed));

    ASSERT_EQ(m_addressProviders.size(), 1);
    // Asked of the real provider kept by the fixture, not of the fake in the pane, which knows
    // nothing of the typed address.
    const std::optional<ServerLogin> login = m_addressProviders[0]->serverLogin();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->providerID, QString::fromUtf8(GetParam().providerID));
    EXPECT_EQ(login->host, QStringLiteral("box"));
    EXPECT_EQ(login->port, GetParam().port);
    EXPECT_EQ(login->username, QString::fromUtf8(GetParam().username));
    EXPECT_EQ(login->useTLS, GetParam().useTLS);
    // Closes the circle: the provider made from an address has to be recognised as that address's
    // server.
    EXPECT_TRUE(PaneConnector::provider(*m_addressProviders[0], typed));
    EXPECT_EQ(left().provider(), m_nextProvider);
    EXPECT_FALSE(left().activeCredential());
}

// The cases cover a user, port and path that are typed in, an FTP address with neither user nor
// port, and TLS turned on by the scheme alone.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NewAddressTest,
    ::testing::Values(NewAddressCase{"Sftp", "sftp://dave@box:2222/srv", "sftp", 2222, "dave", false},
                      NewAddressCase{"AnonymousFtp", "ftp://box/pub", "ftp", 21, "anonymous", false},
                      NewAddressCase{"AnonymousFtps", "ftps://box:990/", "ftp", 990, "anonymous", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A typed address may just lack a password, so a refusal leads to the dialog, filled with the
// address exactly as typed. The pane keeps its provider.
TEST_F(PaneConnectorTest, ANewServerThatRefusesOpensTheFilledInDialogInsteadOfAnAlert)
{
    m_nextProvider = std::make_shared<ServerFake>(QStringList{}, true);
    const ProviderRef before = left().provider();

    QCoro::waitFor(connector().openServerAddress(address(QStringLiteral("sftp://ann@box/x"))));

    ASSERT_EQ(m_dialogs.size(), 1);
    EXPECT_EQ(m_dialogs[0], address(QStringLiteral("sftp://ann@box/x")));
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    EXPECT_EQ(left().provider(), before);
}

// The address names a user but has no password, and the fixture passes no store to look for one,
// so the user has to complete the login in the dialog.
TEST_F(PaneConnectorTest, ANamedFTPUserWithoutSavedConnectionGoesToTheDialogWithoutConnecting)
{
    QCoro::waitFor(connector().openServerAddress(address(QStringLiteral("ftp://ann@files/pub"))));
    EXPECT_EQ(m_dialogs.size(), 1);
    EXPECT_TRUE(m_sftpConfigs.isEmpty());
}

TEST_F(PaneConnectorTest, DisconnectingReturnsTheActivePaneToTheHomeFolder)
{
    EXPECT_FALSE(connector().canDisconnect());
    const std::shared_ptr<SFTPProvider> shown = sftp(QStringLiteral("box"), QStringLiteral("ann"));
    // Shown with a credential, so the check below can tell that disconnecting clears it along with
    // the provider.
    QCoro::waitFor(left().switchProvider(shown, QStringLiteral("/srv"), record(), false));
    ASSERT_TRUE(connector().canDisconnect());

    QCoro::waitFor(connector().disconnectActivePane());

    EXPECT_EQ(typeOf(left().provider()), typeid(LocalProvider));
    EXPECT_EQ(left().currentPath(), AppPaths::homeDir());
    EXPECT_FALSE(left().activeCredential());
    EXPECT_FALSE(connector().canDisconnect());
}

// The two provider traits that rule out disconnecting, and whether the command is offered.
struct DisconnectAbilityCase
{
    const char* name;
    bool usesLocalPaths;
    bool isArchive;
    bool offered;
};

class DisconnectAbilityTest : public PaneConnectorTest,
                              public ::testing::WithParamInterface<DisconnectAbilityCase>
{
};

// The offer and the action must agree: where disconnecting is not offered, calling it anyway
// leaves the provider open and still shown. Where it is offered, the provider is closed and the
// pane moves off it.
TEST_P(DisconnectAbilityTest, DisconnectIsOfferedForEveryConnectionButLocalFoldersAndArchives)
{
    const auto shown = std::make_shared<ServerFake>(QStringList{QStringLiteral("/in")});
    shown->declaredTraits.usesLocalPaths = GetParam().usesLocalPaths;
    shown->declaredTraits.isArchive = GetParam().isArchive;
    QCoro::waitFor(left().switchProvider(shown, QStringLiteral("/in"), std::nullopt, false));
    ASSERT_EQ(left().provider(), shown);
    EXPECT_EQ(connector().canDisconnect(), GetParam().offered);

    QCoro::waitFor(connector().disconnectActivePane());
    // The disconnect may run on the I/O pool, so its count is read after the pool is done.
    ioPool()->waitForDone();

    EXPECT_EQ(shown->disconnectCount() > 0, GetParam().offered);
    EXPECT_EQ(left().provider() == shown, !GetParam().offered);
}

// Either trait alone is enough to withhold the command.
INSTANTIATE_TEST_SUITE_P(Kinds, DisconnectAbilityTest,
                         ::testing::Values(DisconnectAbilityCase{"AConnection", false, false, true},
                                           DisconnectAbilityCase{"BuiltOnTheLocalDisk", true, false, false},
                                           DisconnectAbilityCase{"AnArchive", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaneConnectorTest, DisconnectingALocalPaneChangesNothing)
{
    // Moves away from the home folder first, so that a wrongful return home would be noticed.
    QCoro::waitFor(left().navigate(m_dir.path()));
    const ProviderRef before = left().provider();
    QCoro::waitFor(connector().disconnectActivePane());
    EXPECT_EQ(left().provider(), before);
    EXPECT_EQ(left().currentPath(), m_dir.path());
}

TEST_F(PaneConnectorTest, RestoringAWorkspaceReconnectsItsServerAndOpensItsPath)
{
    m_nextProvider = std::make_shared<ServerFake>(QStringList{QStringLiteral("/srv/www")});
    StoredCredential saved = record();
    saved.initialPath = QStringLiteral("/srv/www");
    Workspace workspace{{QStringLiteral("/srv/www/logs"), saved}, {m_dir.path(), std::nullopt}};

    QCoro::waitFor(connector().restoreWorkspace(workspace));

    ASSERT_EQ(m_built.size(), 1);
    EXPECT_EQ(m_built[0].id, saved.id);
    EXPECT_EQ(left().provider(), m_nextProvider);
    EXPECT_EQ(left().currentPath(), QStringLiteral("/srv/www/logs"));
    EXPECT_EQ(left().activeCredential()->id, saved.id);
    EXPECT_EQ(right().currentPath(), m_dir.path());
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST_F(PaneConnectorTest, ARootPathRestoresAtTheConnectionsStartFolder)
{
    StoredCredential saved = record();
    saved.initialPath = QStringLiteral("/srv/www");
    QCoro::waitFor(connector().restorePane(left(), {QStringLiteral("/"), saved}));
    EXPECT_EQ(left().currentPath(), QStringLiteral("/srv/www"));
}

// A tool's many lines: the alert reads the one that says why, its
// details hold them all.
TEST_F(PaneConnectorTest, AFailureOfManyLinesAlertsItsFirstLineWithAllAsDetails)
{
    // The alert's text stops at the first line break, after "(password).", while the details keep
    // the whole reason. Both begin with the same words about the connection that failed.
    const QString reason = QStringLiteral("Permission denied (password).\n@@@\nssh: more words");
    m_nextProvider = std::make_shared<ServerFake>(QStringList{}, true, reason);
    m_prompter.expect(QStringLiteral("Connection Failed"), AlertAnswer::button(0));

    const QString folder = m_dir.mkdir(QStringLiteral("right"));
    QCoro::waitFor(
        connector().restoreWorkspace({{QStringLiteral("/srv"), record()}, {folder, std::nullopt}}));

    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_EQ(
        m_prompter.asked()[0].informativeText,
        QStringLiteral("Could not restore ann@box:22: Connection failed: Permission denied (password)."));
    EXPECT_EQ(m_prompter.asked()[0].detailedText,
              QStringLiteral("Could not restore ann@box:22: Connection failed: ") + reason);
}

// The two panes are restored independently: the left one fails and keeps its provider and path,
// while the right one still opens its folder.
TEST_F(PaneConnectorTest, AFailedRestoreSaysSoAndLeavesThatPaneWhereItWas)
{
    m_nextProvider = std::make_shared<ServerFake>(QStringList{}, true);
    m_prompter.expect(QStringLiteral("Connection Failed"), AlertAnswer::button(0));
    const ProviderRef before = left().provider();
    const QString pathBefore = left().currentPath();
    const QString folder = m_dir.mkdir(QStringLiteral("right"));

    QCoro::waitFor(
        connector().restoreWorkspace({{QStringLiteral("/srv"), record()}, {folder, std::nullopt}}));

    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_EQ(m_prompter.asked()[0].informativeText,
              QStringLiteral("Could not restore ann@box:22: Connection failed: refused"));
    // The same provider object as before, so the pane was not rebuilt around a failed connection.
    EXPECT_EQ(left().provider(), before);
    EXPECT_EQ(left().currentPath(), pathBefore);
    EXPECT_EQ(right().currentPath(), folder);
}

// A location without a credential means the local disk, so the server's provider is replaced and
// not asked to open a path from this machine.
TEST_F(PaneConnectorTest, ALocalLocationTakesAServerPaneBackToTheLocalDisk)
{
    QCoro::waitFor(right().switchProvider(m_nextProvider, QStringLiteral("/srv/www"), record(), false));
    QCoro::waitFor(connector().restorePane(right(), {m_dir.path(), std::nullopt}));
    EXPECT_EQ(typeOf(right().provider()), typeid(LocalProvider));
    EXPECT_EQ(right().currentPath(), m_dir.path());
}

// --- saved connections matching a typed address ---

class PaneConnectorSavedTest : public PaneConnectorTest
{
protected:
    // Starts from an empty keychain and turns on the store. This has to happen before the first
    // call to connector(), which reads m_useStore once as it builds.
    void SetUp() override
    {
        test::SecretServicePeer& peer = test::SecretServicePeer::shared();
        ASSERT_TRUE(peer.isRunning()) << peer.failure().toStdString();
        peer.clearItems(KeychainConnectionStore::serviceName);
        m_useStore = true;
    }

    // The peer is shared, so records saved here are taken out again for the tests that follow.
    void TearDown() override
    {
        test::SecretServicePeer::shared().clearItems(KeychainConnectionStore::serviceName);
    }

    // Stores an SFTP login for "ann" whose password is "pw-" and the record's name, so a test can
    // tell by the password which record was used. The store is called on another thread, and get()
    // waits for it, which keeps the captured references valid.
    StoredCredential save(const QString& name, const QString& host, qint64 port, const QString& initialPath)
    {
        return std::async(std::launch::async,
                          [&] {
                              return m_connections.saveSFTPCredential(
                                  name, host, port, QStringLiteral("ann"), QStringLiteral("pw-") + name,
                                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, initialPath);
                          })
            .get();
    }
};

// Of three records, "other port" is the latest but sits on 2222, while the address names no port
// and so means 22. "newer" beats "older" by a minute, and its host "BOX" matches "box". The
// address's path is "/", so the record's start folder, /srv/www, is opened.
TEST_F(PaneConnectorSavedTest, TheMostRecentlyUsedMatchOpensWithItsPasswordAtItsStartFolder)
{
    save(QStringLiteral("older"), QStringLiteral("box"), 22, QStringLiteral("/srv"));
    // Moves the clock between saves so that the records get different times and the most recent is
    // well defined.
    m_clock.advance(std::chrono::minutes(1));
    save(QStringLiteral("newer"), QStringLiteral("BOX"), 22, QStringLiteral("/srv/www"));
    m_clock.advance(std::chrono::minutes(1));
    save(QStringLiteral("other port"), QStringLiteral("box"), 2222, QStringLiteral("/"));

    QCoro::waitFor(connector().openServerAddress(address(QStringLiteral("sftp://box/"))));

    ASSERT_EQ(m_built.size(), 1);
    EXPECT_EQ(m_built[0].name, QStringLiteral("newer"));
    EXPECT_EQ(m_built[0].password, QStringLiteral("pw-newer"));
    EXPECT_EQ(left().currentPath(), QStringLiteral("/srv/www"));
    EXPECT_EQ(left().activeCredential()->name, QStringLiteral("newer"));
    // The record was used, so no provider was built from the bare address.
    EXPECT_TRUE(m_sftpConfigs.isEmpty());
}

// A refusal leads to an alert here, not to the dialog as with an address that has no record: the
// login details are already known.
TEST_F(PaneConnectorSavedTest, ASavedMatchThatFailsShowsTheFailure)
{
    save(QStringLiteral("box"), QStringLiteral("box"), 22, QStringLiteral("/"));
    m_nextProvider = std::make_shared<ServerFake>(QStringList{}, true);
    m_prompter.expect(QStringLiteral("Connection Failed"), AlertAnswer::button(0));

    QCoro::waitFor(connector().openServerAddress(address(QStringLiteral("sftp://box/x"))));

    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_EQ(m_prompter.asked()[0].informativeText, QStringLiteral("Connection failed: refused"));
    EXPECT_TRUE(m_dialogs.isEmpty());
}

// --- saved connections chosen in the sidebar ---

TEST_F(PaneConnectorTest, SettingsWithoutARecordBuildEachKindsConnection)
{
    using Settings = PaneConnector::ConnectionSettings;
    struct Case
    {
        const char* type;
        Settings config;
        // host, port, username, privateKeyPath, region, bucket, endpoint ("-" for none)
        QStringList expected;
    };
    // Ports that are not positive numbers fall back to the kind's own: "0" becomes 22 for SFTP,
    // and "x1" and "-3" become 21 for FTP, while "+2222" reads as 2222. FTP without a user becomes
    // anonymous. Kinds that have no port in their settings end up with 0.
    const QList<Case> cases{
        {"sftp",
         {{"host", "box"}, {"port", "0"}, {"username", "ann"}, {"privateKeyPath", "/k"}},
         {"box", "22", "ann", "/k", "-", "-", "-"}},
        {"sftp",
         {{"host", "box"}, {"port", "+2222"}, {"region", "ignored"}},
         {"box", "2222", "", "-", "-", "-", "-"}},
        {"ftp",
         {{"host", "f"}, {"port", "x1"}, {"privateKeyPath", "tls"}},
         {"f", "21", "anonymous", "tls", "-", "-", "-"}},
        {"ftp", {{"host", "f"}, {"port", "-3"}, {"username", "bob"}}, {"f", "21", "bob", "-", "-", "-", "-"}},
        {"webdav",
         {{"host", "d"}, {"port", "443"}, {"privateKeyPath", "digest"}, {"endpoint", "http://x"}},
         {"d", "443", "", "digest", "-", "-", "-"}},
        {"s3",
         {{"username", "AK"}, {"region", "eu-west-1"}, {"bucket", "b"}, {"endpoint", "http://s3"}},
         {"", "0", "AK", "-", "eu-west-1", "b", "http://s3"}},
        {"smb",
         {{"host", "nas"}, {"bucket", "share"}, {"privateKeyPath", "WORK"}, {"region", "vers=3"}},
         {"nas", "0", "", "WORK", "-", "share", "-"}},
        {"afp", {{"host", "mac"}, {"bucket", "vol"}}, {"mac", "0", "", "-", "-", "vol", "-"}},
        {"nfs",
         {{"host", "n"}, {"bucket", "/export"}, {"region", "4"}, {"endpoint", "ro"}},
         {"n", "0", "", "-", "4", "/export", "ro"}},
        {"rackspace", {{"username", "r"}, {"bucket", "c"}}, {"", "0", "r", "-", "-", "c", "-"}},
        {"dropbox", {{"username", "acct"}, {"bucket", "ignored"}}, {"", "0", "acct", "-", "-", "-", "-"}},
    };
    // Shows a missing value as "-", so an optional that is absent differs from one holding empty
    // text.
    const auto text = [](const std::optional<QString>& value) { return value.value_or(QStringLiteral("-")); };
    for (const Case& row : cases) {
        // Names the kind in a failure message, as the rows share the same assertions.
        SCOPED_TRACE(row.type);
        const std::optional<StoredCredential> built = PaneConnector::settingsRecord(
            QString::fromLatin1(row.type), row.config, QStringLiteral("pw"), QStringLiteral("nick"));
        ASSERT_TRUE(built);
        EXPECT_EQ(StoredCredential::toRaw(built->type), QString::fromLatin1(row.type));
        EXPECT_EQ((QStringList{built->host, QString::number(built->port), built->username,
                               text(built->privateKeyPath), text(built->region), text(built->bucket),
                               text(built->endpoint)}),
                  row.expected);
        EXPECT_EQ(built->password, QStringLiteral("pw"));
        // Of the kinds listed, SFTP alone keeps the nickname; the others are expected to have
        // none.
        EXPECT_EQ(built->nickname,
                  built->type == Type::sftp ? std::optional<QString>(QStringLiteral("nick")) : std::nullopt);
    }
    // A kind that is not known gives no record at all.
    EXPECT_FALSE(PaneConnector::settingsRecord(QStringLiteral("gopher"), {}, std::nullopt, std::nullopt));
}

// The host is the one setting given, so the port is filled in as 22 and the path as "/". No record
// was passed, so the pane must not claim a saved connection.
TEST_F(PaneConnectorTest, SettingsWithoutARecordOpenAtTheRootWithoutAConnection)
{
    QCoro::waitFor(connector().connectWithConfig(QStringLiteral("sftp"),
                                                 {{QStringLiteral("host"), QStringLiteral("box")}},
                                                 std::nullopt, std::nullopt, std::nullopt));

    ASSERT_EQ(m_built.size(), 1);
    EXPECT_EQ(m_built[0].host, QStringLiteral("box"));
    EXPECT_EQ(m_built[0].port, 22);
    EXPECT_EQ(m_built[0].password, std::nullopt);
    EXPECT_EQ(left().provider(), m_nextProvider);
    EXPECT_EQ(left().currentPath(), QStringLiteral("/"));
    EXPECT_EQ(left().activeCredential(), std::nullopt);
}

// An unknown kind stops before a provider is built, even with a record at hand, and without an
// alert: the single question counted at the end belongs to the FTP failure.
TEST_F(PaneConnectorTest, AnUnknownKindOrAFailedConnectionLeavesThePanesAlone)
{
    const ProviderRef before = left().provider();
    QCoro::waitFor(
        connector().connectWithConfig(QStringLiteral("gopher"), {}, std::nullopt, std::nullopt, record()));
    EXPECT_TRUE(m_built.isEmpty());

    m_nextProvider = std::make_shared<ServerFake>(QStringList{}, true);
    m_prompter.expect(QStringLiteral("Connection Failed"), AlertAnswer::button(0));
    QCoro::waitFor(connector().connectWithConfig(QStringLiteral("ftp"),
                                                 {{QStringLiteral("host"), QStringLiteral("f")}},
                                                 std::nullopt, std::nullopt, std::nullopt));
    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_EQ(m_prompter.asked()[0].informativeText, QStringLiteral("Connection failed: refused"));
    EXPECT_EQ(left().provider(), before);
}

// The settings serve to find the record by its id. The password and the endpoint are absent from
// them, so seeing both in the built credential proves that the stored record was used.
TEST_F(PaneConnectorSavedTest, ASavedConnectionOpensFromItsRecordWhateverItsKind)
{
    const StoredCredential saved
        = std::async(std::launch::async, [&] {
              return m_connections.saveWebDAVCredential(
                  QStringLiteral("dav"), QStringLiteral("dav.example"), 8443, QStringLiteral("ann"),
                  QStringLiteral("dav-pw"), false, QStringLiteral("https://dav.example:8443/remote.php/dav"));
          }).get();
    const PaneConnector::ConnectionSettings settings{{QStringLiteral("id"), saved.idText()},
                                                     {QStringLiteral("host"), QStringLiteral("dav.example")},
                                                     {QStringLiteral("port"), QStringLiteral("8443")}};

    QCoro::waitFor(connector().openSavedConnection(QStringLiteral("webdav"), settings));

    ASSERT_EQ(m_built.size(), 1);
    EXPECT_EQ(m_built[0].id, saved.id);
    EXPECT_EQ(m_built[0].password, QStringLiteral("dav-pw"));
    EXPECT_EQ(m_built[0].endpoint, QStringLiteral("https://dav.example:8443/remote.php/dav"));
    EXPECT_EQ(left().provider(), m_nextProvider);
    EXPECT_EQ(left().activeCredential()->id, saved.id);

    // A connection deleted from the keychain connects with the settings alone.
    m_built.clear();
    PaneConnector::ConnectionSettings unknown = settings;
    // A fresh id that matches nothing in the keychain; the remaining settings stay as they were.
    unknown[QStringLiteral("id")] = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QCoro::waitFor(connector().openSavedConnection(QStringLiteral("webdav"), unknown));
    ASSERT_EQ(m_built.size(), 1);
    EXPECT_EQ(m_built[0].password, std::nullopt);
    EXPECT_EQ(m_built[0].endpoint, std::nullopt);
    EXPECT_EQ(left().activeCredential(), std::nullopt);
}

// --- the same against a real SFTP server ---

class SFTPServerSidebarConnectionTest : public PaneConnectorSavedTest
{
protected:
    // The server is checked first, then the keychain is prepared by the base class. The client
    // options come last but still ahead of realConnector(), whose factory passes m_sftpTools on to
    // the provider.
    void SetUp() override
    {
        if (!peer().isRunning())
            QM_PEER_DID_NOT_START(peer().failure());
        PaneConnectorSavedTest::SetUp();
        m_sftpTools.leadingOptions = peer().clientOptions();
    }

    static test::SshdPeer& peer() { return test::SshdPeer::shared(); }

    // Builds a connector whose factory makes a provider that really logs in, in place of the fake
    // from m_nextProvider. Host, port, user and password come from the credential, so a password
    // missing there is missing in the login too. Each call replaces the connector made before, so
    // a reference from an earlier call must not be used again.
    PaneConnector& realConnector()
    {
        PaneConnectorServices services;
        services.connections = &m_connections;
        services.context = &m_context;
        services.makeProvider = [this](const StoredCredential& credential) -> ProviderRef {
            SFTPConnectionConfig config;
            config.host = credential.host;
            config.port = credential.port;
            config.username = credential.username;
            config.password = credential.password;
            return std::make_shared<SFTPProvider>(config, QStringLiteral("~"), m_sftpTools, &m_defaults);
        };
        m_real = std::make_unique<PaneConnector>(*m_panes, std::move(services));
        return *m_real;
    }

    // What a sidebar entry knows: the id and the address, but no password. That has to come from
    // the record the id points to.
    PaneConnector::ConnectionSettings settings(const QString& id) const
    {
        return {{QStringLiteral("id"), id},
                {QStringLiteral("host"), peer().host()},
                {QStringLiteral("port"), QString::number(peer().port())},
                {QStringLiteral("username"), QStringLiteral("qmpass")}};
    }

    SSHTools m_sftpTools;
    std::unique_ptr<PaneConnector> m_real;
};

// The settings hold neither password nor folder, so logging in and arriving in "site" both depend
// on the stored record.
TEST_F(SFTPServerSidebarConnectionTest, ASavedConnectionLogsInWithItsPasswordAtItsStartFolder)
{
    const QString home = peer().homeOf(QStringLiteral("qmpass"));
    // The start folder must exist on the server, or the pane would open at the root instead.
    QDir().mkpath(home + QStringLiteral("/site"));
    const StoredCredential saved
        = std::async(std::launch::async, [&] {
              return m_connections.saveSFTPCredential(
                  QStringLiteral("peer"), peer().host(), peer().port(), QStringLiteral("qmpass"),
                  test::SshdPeer::password(), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt, home + QStringLiteral("/site"));
          }).get();

    QCoro::waitFor(realConnector().openSavedConnection(QStringLiteral("sftp"), settings(saved.idText())));

    EXPECT_TRUE(m_prompter.asked().isEmpty());
    EXPECT_EQ(left().currentPath(), home + QStringLiteral("/site"));
    ASSERT_TRUE(left().activeCredential());
    EXPECT_EQ(left().activeCredential()->id, saved.id);
}

// A random id finds no record, so the login is tried without a password and the server turns it
// down.
TEST_F(SFTPServerSidebarConnectionTest, WithoutARecordThereIsNoPasswordAndTheFailureIsShown)
{
    m_prompter.expect(QStringLiteral("Connection Failed"), AlertAnswer::button(0));
    const ProviderRef before = left().provider();

    QCoro::waitFor(realConnector().openSavedConnection(
        QStringLiteral("sftp"), settings(QUuid::createUuid().toString(QUuid::WithoutBraces))));

    ASSERT_EQ(m_prompter.asked().size(), 1);
    // The words of the failure come from a real login attempt, so the test asks only that there
    // are some.
    EXPECT_FALSE(m_prompter.asked()[0].informativeText.isEmpty());
    EXPECT_EQ(left().provider(), before);
}

}  // namespace
