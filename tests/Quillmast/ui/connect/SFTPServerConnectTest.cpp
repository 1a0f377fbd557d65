// Connecting panes to the private sshd through the dialog, typed addresses,
// Disconnect and restored workspaces, as the user reaches them.

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/connect/PaneConnector.h"
#include "Quillmast/model/connect/Workspace.h"
#include "Quillmast/model/connections/SavedConnectionProviders.h"
#include "Quillmast/model/window/WorkspaceManager.h"
#include "Quillmast/ui/connect/ConnectionDialogForm.h"
#include "Quillmast/ui/connect/ConnectionLaunchers.h"
#include "Quillmast/ui/connect/SFTPConnectionDialog.h"
#include "Quillmast/ui/pane/GoToPathDialog.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/pane/PathAutoCompleteTextField.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "Quillmast/ui/workspaces/WorkspacePanelController.h"
#include "Quillmast/ui/workspaces/WorkspacesUI.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/SecretServicePeer.h"
#include "tests/support/SshdPeer.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QThreadPool>

#include <future>

#include <sys/stat.h>
#include <unistd.h>

namespace sftpServerConnectTest {

namespace {

// Gives the exact dynamic type, as typeid does for a reference to a polymorphic object; applied to
// the smart pointer it would name the pointer's type. The provider must not be null, and a
// subclass would not compare equal.
const std::type_info& typeOf(const ProviderRef& provider)
{
    const TessalProvider& shown = *provider;
    return typeid(shown);
}

// Sets up a full main window against a private sshd and a private secret service. The dialog and
// the reopening of saved connections both build their providers through one function, so either
// way ssh gets the options for the test server.
class SFTPServerConnectTest : public test::PaneFixture
{
protected:
    // Both servers are checked and the old records and folder replaced before the window exists,
    // so nothing it loads can come from an earlier test.
    void SetUp() override
    {
        test::SshdPeer& peer = test::SshdPeer::shared();
        ASSERT_TRUE(peer.isRunning()) << peer.failure().toStdString();
        test::SecretServicePeer& keychain = test::SecretServicePeer::shared();
        ASSERT_TRUE(keychain.isRunning()) << keychain.failure().toStdString();
        keychain.clearItems(KeychainConnectionStore::serviceName);
        makeServerFolder();

        SSHTools tools;
        tools.leadingOptions = peer.clientOptions();
        // Holds its own copy of the tools, since it is called long after SetUp has returned, and
        // the fixture pointer for the defaults.
        const auto sftp = [this, tools](const SFTPConnectionConfig& config) {
            return std::make_shared<SFTPProvider>(config, QStringLiteral("~"), tools, &m_defaults);
        };
        // The regular factory is used just to turn the stored record into a connection
        // configuration; its provider is then dropped for one with the test's ssh options. The
        // cast is unchecked, so the credential must be of the SFTP type.
        m_providerFactory = [sftp](const StoredCredential& credential) -> ProviderRef {
            const ProviderRef made = SavedConnectionProviders::makeProvider(credential);
            return sftp(static_cast<SFTPProvider&>(*made).connectionConfig());
        };
        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        services.context.prompter = &m_prompter;
        services.workspaces = &m_workspaces;
        // Points at a temporary path so that hosts in the developer's own configuration do not
        // show up in the dialog's popup.
        services.connectionDialogs.sshConfigPath = m_dir(QStringLiteral("ssh_config"));
        services.connectionDialogs.makeSFTPProvider = sftp;
        m_window = std::make_unique<MainWindow>(std::move(services));
        showListed(*m_window);
    }

    // The window must be gone before the pool is drained, and the pool idle before the folder on
    // the server is removed, or a running operation could still be using it.
    void TearDown() override
    {
        m_window.reset();
        ioPool()->waitForDone();
        test::SecretServicePeer::shared().clearItems(KeychainConnectionStore::serviceName);
        // Empty when SetUp stopped before the folder was named. QDir takes an empty path for the
        // working directory, so without this check the removal would hit that one.
        if (!m_folder.isEmpty())
            QDir(m_folder).removeRecursively();
    }

    // A folder of the password account's home with a marker file, owned by
    // the account (the server runs here, so its path is the same on both sides).
    void makeServerFolder()
    {
        const QString home = test::SshdPeer::shared().homeOf(QStringLiteral("qmpass"));
        // The home folder's owner supplies the user and group ids for the chown below, so no ids
        // need to be known beforehand.
        struct stat status;
        ASSERT_EQ(::stat(PathCodec::encode(home).constData(), &status), 0);
        // The test's name keeps the folders of different tests apart. One left by an interrupted
        // run of the same test is removed before the new one is made.
        m_folder = home + QStringLiteral("/connect-")
            + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir(m_folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_folder + QStringLiteral("/sub")));
        QFile marker(m_folder + QStringLiteral("/marker.txt"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.close();
        // What the test process creates belongs to its own user. chown does not descend into
        // folders, so the folder, its subfolder and the marker are handed over one by one, which
        // takes the right to change owners.
        for (const QString& path : {m_folder, m_folder + QStringLiteral("/sub"), marker.fileName()})
            ASSERT_EQ(::chown(PathCodec::encode(path).constData(), status.st_uid, status.st_gid), 0);
    }

    PaneManager& left() { return m_window->dualPaneController().leftPaneManager(); }

    // Waits until the left pane shows the folder of an SFTP server, listed.
    bool showsServerFolder(const QString& path)
    {
        return QTest::qWaitFor(
            [&] {
                // The type has to be checked along with the path: the server shares this machine's
                // file system, so a local pane could show the very same path.
                return typeOf(left().provider()) == typeid(SFTPProvider) && left().currentPath() == path
                    && !left().isLoading();
            },
            20000);
    }

    QStringList names() { return test::names(left().filteredItems()); }

    // Connects the left pane through Ctrl+K's dialog, saving the connection.
    void connectThroughTheDialog()
    {
        // The checkbox for saving is left alone. It starts out ticked, which is why the connection
        // ends up in the store.
        ASSERT_TRUE(m_window->commands().run(CommandId::sftpConnect));
        SFTPConnectionDialog* dialog = m_window->connectionLaunchers().sftpDialog();
        ASSERT_TRUE(dialog);
        dialog->hostField()->setText(test::SshdPeer::shared().host());
        dialog->portField()->setText(QString::number(test::SshdPeer::shared().port()));
        dialog->usernameField()->setText(QStringLiteral("qmpass"));
        dialog->passwordField()->setText(test::SshdPeer::password());
        dialog->initialPathField()->setText(m_folder);
        QCoro::waitFor(dialog->connectToServer());
        ASSERT_TRUE(showsServerFolder(m_folder)) << left().errorMessage().toStdString();
    }

    // Reads the store on another thread, as the blocking keychain calls should stay off the GUI
    // thread, and waits for the list.
    QList<StoredCredential> saved()
    {
        return std::async(std::launch::async, [this] { return m_connections.loadAllCredentials(); }).get();
    }

    ActivityManager m_activities{m_clock};
    test::ScriptedPrompter m_prompter;
    // Works on the same defaults as the fixture, which lets a test look at the raw bytes it has
    // stored.
    WorkspaceManager m_workspaces{m_defaults};
    std::unique_ptr<MainWindow> m_window;
    // Stays empty until makeServerFolder has found the home folder; TearDown depends on that.
    QString m_folder;
};

TEST_F(SFTPServerConnectTest, ConnectingFromTheDialogListsTheServerAndSavesTheConnection)
{
    // Has to exist before the connection is made, or the notification sent on saving would be
    // missed. One save must give one notification.
    test::NotificationCounter changes(m_center, ConnectionDialogServices::connectionsDidChange, nullptr);
    connectThroughTheDialog();

    EXPECT_TRUE(names().contains(QStringLiteral("marker.txt"))) << names().join(',').toStdString();
    EXPECT_TRUE(names().contains(QStringLiteral("sub")));
    const QList<StoredCredential> stored = saved();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].displayString(),
              QStringLiteral("qmpass@127.0.0.1:%1").arg(test::SshdPeer::shared().port()));
    EXPECT_EQ(stored[0].initialPath, m_folder);
    ASSERT_TRUE(left().activeCredential());
    // The pane has to carry the id of the stored record, since that is what links it to the entry
    // in the keychain.
    EXPECT_EQ(left().activeCredential()->id, stored[0].id);
    EXPECT_EQ(changes.count(), 1);
    // The dialog may close a little after the pane has finished listing, so its disappearance is
    // polled.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_window->connectionLaunchers().sftpDialog(); }, 5000));
}

// The address names the user, host and port already connected but no password, so the pane has to
// reuse what it has. Comparing the provider pointers shows that no second connection took its
// place.
TEST_F(SFTPServerConnectTest, GoToOnTheSameServerNavigatesOverTheSameConnection)
{
    connectThroughTheDialog();
    const ProviderRef connected = left().provider();

    PaneViewController& pane = m_window->dualPaneController().leftPaneController();
    pane.showGoToPathDialog();
    pane.goToPathDialog()->pathField()->setText(QStringLiteral("sftp://qmpass@127.0.0.1:%1%2/sub")
                                                    .arg(test::SshdPeer::shared().port())
                                                    .arg(m_folder));
    pane.goToPathDialog()->accept();

    ASSERT_TRUE(showsServerFolder(m_folder + QStringLiteral("/sub")));
    EXPECT_EQ(left().provider(), connected);
}

TEST_F(SFTPServerConnectTest, DisconnectReturnsThePaneToTheHomeFolder)
{
    connectThroughTheDialog();
    // Keeping a reference lets the test ask the old provider whether it was really disconnected
    // after the pane has let go of it.
    const ProviderRef connected = left().provider();
    ASSERT_TRUE(m_window->commands().isAvailable(CommandId::disconnectServer));

    EXPECT_TRUE(m_window->commands().run(CommandId::disconnectServer));

    // The switch back to local files is asynchronous, so path and command state are checked after
    // the provider has changed.
    ASSERT_TRUE(QTest::qWaitFor([this] { return typeOf(left().provider()) == typeid(LocalProvider); }, 5000));
    EXPECT_EQ(left().currentPath(), AppPaths::homeDir());
    EXPECT_FALSE(connected->isConnected());
    EXPECT_FALSE(m_window->commands().isAvailable(CommandId::disconnectServer));
}

// The path to restore is the subfolder, while the record itself starts in its parent. Arriving in
// the subfolder therefore shows that the workspace's path was used.
TEST_F(SFTPServerConnectTest, RestoringAWorkspaceReconnectsTheSavedConnectionAtItsPath)
{
    const StoredCredential record
        = std::async(std::launch::async, [this] {
              return m_connections.saveSFTPCredential(
                  QStringLiteral("peer"), test::SshdPeer::shared().host(), test::SshdPeer::shared().port(),
                  QStringLiteral("qmpass"), test::SshdPeer::password(), std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, m_folder);
          }).get();
    StoredCredential snapshot = record;
    // A workspace keeps its record without the password; the keychain has it.
    snapshot.password.reset();

    PaneConnector& connector = m_window->connectionLaunchers().connector();
    // The first entry is for the left pane with its connection, the second has a path and no
    // connection, so the other pane stays local.
    QCoro::waitFor(
        connector.restoreWorkspace({{m_folder + QStringLiteral("/sub"), snapshot}, {m_folder, {}}}));

    ASSERT_TRUE(showsServerFolder(m_folder + QStringLiteral("/sub"))) << left().errorMessage().toStdString();
    EXPECT_EQ(left().activeCredential()->id, record.id);
    // No alert at all means that the password came from the keychain and the user was not asked
    // for it.
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

// Opens Window > Workspaces... and the workspace of the row.
static void openWorkspaceRow(MainWindow& window, int row)
{
    // The function returns nothing because ASSERT_TRUE leaves it with a plain return, which
    // GoogleTest allows in void functions.
    ASSERT_TRUE(window.commands().run(CommandId::showWorkspaces));
    WorkspacePanelController* panel = window.findChild<WorkspacesUI*>()->workspacePanelController();
    ASSERT_TRUE(panel);
    // openWorkspace takes no argument and acts on the selected row, so the selection has to come
    // first.
    panel->tableView()->selectRow(row);
    panel->openWorkspace();
}

TEST_F(SFTPServerConnectTest, AWorkspaceSavedOnTheServerKeepsNoPasswordAndReconnectsWhenOpened)
{
    connectThroughTheDialog();
    const QString sub = m_folder + QStringLiteral("/sub");
    // Leaves the folder in which the connection starts, so that the later reconnect must take its
    // path from the workspace.
    QCoro::waitFor(left().navigate(sub));
    ASSERT_TRUE(showsServerFolder(sub));
    const QUuid savedId = left().activeCredential()->id;
    ASSERT_TRUE(m_window->commands().run(CommandId::showWorkspaces));
    WorkspacePanelController* panel = m_window->findChild<WorkspacesUI*>()->workspacePanelController();
    ASSERT_TRUE(panel);
    // The third argument is the text entered as the workspace's name.
    m_prompter.expect(QStringLiteral("Save Workspace"), AlertAnswer::button(0, false, QStringLiteral("Srv")));
    QCoro::waitFor(panel->saveCurrentWorkspace());

    // Looks at the serialized bytes and not just at the object in memory. The check for
    // "connection" comes first, since a missing password would prove nothing if the record had not
    // been written.
    const QByteArray stored = m_defaults.data(WorkspaceManager::storageKey).value_or(QByteArray());
    ASSERT_EQ(m_workspaces.workspaces().size(), 1);
    EXPECT_TRUE(stored.contains("\"connection\""));
    EXPECT_FALSE(stored.contains("\"password\""));
    EXPECT_FALSE(stored.contains(test::SshdPeer::password().toUtf8()));
    EXPECT_FALSE(m_workspaces.workspaces()[0].left.connection->password);

    // Without going back to local files first, the pane would already show the expected folder and
    // the reconnect could not be told from doing nothing.
    EXPECT_TRUE(m_window->commands().run(CommandId::disconnectServer));
    ASSERT_TRUE(QTest::qWaitFor([this] { return typeOf(left().provider()) == typeid(LocalProvider); }, 5000));
    openWorkspaceRow(*m_window, 0);

    ASSERT_TRUE(showsServerFolder(sub)) << left().errorMessage().toStdString();
    EXPECT_EQ(left().activeCredential()->id, savedId);
    // The one alert is the question for the name, so reopening asked for nothing, the password
    // included.
    EXPECT_EQ(m_prompter.asked().size(), 1);
}

// A stored path of "/" is not navigated to: the right pane is to end in the folder where the
// record's connection starts, m_folder, and not at the server's root. The left pane has a plain
// local folder, which shows that both sides are restored independently.
TEST_F(SFTPServerConnectTest, AWorkspaceWhoseServerPathIsRootStaysAtTheStartFolder)
{
    const StoredCredential record
        = std::async(std::launch::async, [this] {
              return m_connections.saveSFTPCredential(
                  QStringLiteral("peer"), test::SshdPeer::shared().host(), test::SshdPeer::shared().port(),
                  QStringLiteral("qmpass"), test::SshdPeer::password(), std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, m_folder);
          }).get();
    const QString local = m_dir(QStringLiteral("here"));
    ASSERT_TRUE(QDir().mkpath(local));
    m_workspaces.addWorkspace(QStringLiteral("Root"), WorkspacePane::make(local),
                              WorkspacePane::make(QStringLiteral("/"), record));

    openWorkspaceRow(*m_window, 0);

    PaneManager& right = m_window->dualPaneController().rightPaneManager();
    // Written out here because showsServerFolder watches the left pane, while the connection
    // belongs to the right one.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return typeOf(right.provider()) == typeid(SFTPProvider) && right.currentPath() == m_folder
                && !right.isLoading();
        },
        20000))
        << right.currentPath().toStdString() << " " << right.errorMessage().toStdString();
    EXPECT_EQ(left().currentPath(), local);
    EXPECT_EQ(right.activeCredential()->id, record.id);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

// The record is built by hand and not saved, so the wrong password it carries is the one tried.
// The login must fail and leave the pane with the provider it had.
TEST_F(SFTPServerConnectTest, ARestoreThatCannotLogInSaysCouldNotRestore)
{
    StoredCredential stranger(StoredCredential::CredentialType::sftp, QStringLiteral("peer"),
                              test::SshdPeer::shared().host(), test::SshdPeer::shared().port(),
                              QStringLiteral("qmpass"));
    stranger.password = QStringLiteral("wrong password");
    const ProviderRef before = left().provider();
    // Queued before the restore starts, because the alert comes up while waitFor is still running
    // and needs its answer there.
    m_prompter.expect(QStringLiteral("Connection Failed"), AlertAnswer::button(0));

    PaneConnector& connector = m_window->connectionLaunchers().connector();
    QCoro::waitFor(connector.restorePane(left(), {m_folder, stranger}));

    ASSERT_EQ(m_prompter.asked().size(), 1);
    // Ends at the colon after the port, as the reason that follows depends on ssh and is not
    // pinned down.
    EXPECT_TRUE(m_prompter.asked()[0].informativeText.startsWith(
        QStringLiteral("Could not restore qmpass@127.0.0.1:%1: ").arg(test::SshdPeer::shared().port())))
        << m_prompter.asked()[0].informativeText.toStdString();
    EXPECT_EQ(left().provider(), before);
}

// Connecting with a loaded record updates it in the keychain. Here that update fails, which must
// cost the user an alert but not the connection.
TEST_F(SFTPServerConnectTest, ASaveThatFailsIsShownAndTheConnectionStillOpens)
{
    const StoredCredential record
        = std::async(std::launch::async, [this] {
              return m_connections.saveSFTPCredential(
                  QStringLiteral("peer"), test::SshdPeer::shared().host(), test::SshdPeer::shared().port(),
                  QStringLiteral("qmpass"), test::SshdPeer::password(), std::nullopt, std::nullopt,
                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, m_folder);
          }).get();
    ASSERT_TRUE(m_window->commands().run(CommandId::sftpConnect));
    SFTPConnectionDialog* dialog = m_window->connectionLaunchers().sftpDialog();
    // Loads the list explicitly so that the record is there for certain; row 2 is the first one
    // after "New Connection" and the separator.
    QCoro::waitFor(dialog->reloadSavedConnections());
    QCoro::waitFor(dialog->savedConnectionSelected(2));
    // Confirms that the record was really loaded, since connecting with empty fields would fail
    // for another reason.
    ASSERT_EQ(dialog->hostField()->text(), test::SshdPeer::shared().host());
    // Gone from the keychain behind the dialog's back: updating it must fail.
    std::async(std::launch::async, [&] { m_connections.deleteCredential(record.id); }).get();
    m_prompter.expect(QStringLiteral("Connection Not Saved"), AlertAnswer::button(0));

    QCoro::waitFor(dialog->connectToServer());

    ASSERT_TRUE(showsServerFolder(m_folder));
    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_TRUE(m_prompter.asked()[0].informativeText.endsWith(QStringLiteral("Item not found in Keychain")));
    // The failed update must not fall back to creating a new record.
    EXPECT_TRUE(saved().isEmpty());
}

}  // namespace

}  // namespace sftpServerConnectTest
