/*
 * Checks how connection dialogs open from a real main window, either through a command or through
 * an address typed into the left pane's Go to Path dialog. The fixture builds one window per test
 * around a scripted prompter, and the tests then ask the window's launchers which dialog they
 * hold. A dialog opened by a command must exist as soon as the command returns, while one that
 * follows a typed address is waited for. Typed text ends in a filled-in dialog, in a notice, or,
 * for a plain path, in a change of folder.
 */
#include "Quillmast/ui/connect/ConnectionLaunchers.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/connections/SavedConnectionProviders.h"
#include "Quillmast/ui/connect/FTPConnectionDialog.h"
#include "Quillmast/ui/connect/S3ConnectionDialog.h"
#include "Quillmast/ui/connect/SFTPConnectionDialog.h"
#include "Quillmast/ui/connect/SavedConnectionDialog.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/GoToPathDialog.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/pane/PathAutoCompleteTextField.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

namespace {

class ConnectionLaunchersTest : public test::PaneFixture
{
protected:
    ConnectionLaunchersTest()
    {
        // Typed addresses reach no real server: this one refuses at once.
        m_providerFactory = [this](const StoredCredential& record) -> ProviderRef {
            const ProviderRef made = SavedConnectionProviders::makeProvider(record);
            if (record.type != StoredCredential::CredentialType::sftp)
                return made;
            // /bin/false exits at once with a failure status, so an SFTP attempt ends without
            // touching the network.
            SSHTools tools;
            tools.ssh = QStringLiteral("/bin/false");
            tools.sftp = QStringLiteral("/bin/false");
            // The configuration comes from the regular provider, so the typed host, port and user
            // still pass through the normal conversion and just the tools differ. The cast relies
            // on sftp records yielding an SFTPProvider.
            return std::make_shared<SFTPProvider>(static_cast<const SFTPProvider&>(*made).connectionConfig(),
                                                  QStringLiteral("~"), tools, &m_defaults);
        };
        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        services.context.prompter = &m_prompter;
        services.connectionDialogs.sshConfigPath = m_dir(QStringLiteral("ssh_config"));
        m_window = std::make_unique<MainWindow>(std::move(services));
        showListed(*m_window);
    }

    ~ConnectionLaunchersTest() override
    {
        // The window goes first, while the prompter and activities it was given still exist.
        // Waiting for the pool afterwards keeps a running job from outliving the fixture, which
        // the provider factory captures by pointer.
        m_window.reset();
        ioPool()->waitForDone();
    }

    CommandRegistry& commands() { return m_window->commands(); }
    ConnectionLaunchers& launchers() { return m_window->connectionLaunchers(); }

    // Types text into Go to Path of the left pane and presses "Go".
    void goTo(const QString& text)
    {
        PaneViewController& pane = m_window->dualPaneController().leftPaneController();
        pane.showGoToPathDialog();
        GoToPathDialog* dialog = pane.goToPathDialog();
        // A failed ASSERT here leaves just this helper, not the calling test, so the caller's own
        // checks still run.
        ASSERT_TRUE(dialog);
        dialog->pathField()->setText(text);
        dialog->accept();
    }

    ActivityManager m_activities{m_clock};
    test::ScriptedPrompter m_prompter;
    // Declared after the objects it borrows, so it can't outlive them even without the explicit
    // reset in the destructor.
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(ConnectionLaunchersTest, CtrlKOpensTheSFTPDialogAsASheetOfTheWindow)
{
    // The key goes to the active pane's table, so this also proves that the shortcut works while a
    // file list receives the keyboard.
    QTest::keyClick(m_window->dualPaneController().activePaneController().tableView(), Qt::Key_K,
                    Qt::ControlModifier);
    SFTPConnectionDialog* dialog = launchers().sftpDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), m_window.get());

    // A second launch replaces the first dialog.
    QPointer<SFTPConnectionDialog> first = dialog;
    EXPECT_TRUE(commands().run(CommandId::sftpConnect));
    // A QPointer turns null when its object is destroyed. The first dialog must therefore be
    // deleted, not merely hidden, by the time run returns.
    EXPECT_FALSE(first);
    EXPECT_TRUE(launchers().sftpDialog());
}

TEST_F(ConnectionLaunchersTest, ConnectToFTPServerOpensItsDialogAsASheetOfTheWindow)
{
    EXPECT_TRUE(commands().run(CommandId::connectFTP));
    FTPConnectionDialog* dialog = launchers().ftpDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), m_window.get());

    // Tracked through a QPointer because a raw pointer couldn't show that the second launch
    // destroyed this dialog.
    QPointer<FTPConnectionDialog> first = dialog;
    EXPECT_TRUE(commands().run(CommandId::connectFTP));
    EXPECT_FALSE(first);
    EXPECT_TRUE(launchers().ftpDialog());
}

// Holds what varies between the addresses. Host, port and user are the same in both, so the test
// compares those with literals.
struct TypedFTPCase
{
    const char* name;
    const char* typed;
    bool useTLS;
    // The text expected in the path field. A bare "/" in the address is expected as an empty
    // field.
    const char* initialPath;
};

class TypedFTPAddressTest : public ConnectionLaunchersTest, public ::testing::WithParamInterface<TypedFTPCase>
{
};

// A named FTP user's password is unknown: the dialog opens filled in to ask for it.
TEST_P(TypedFTPAddressTest, OpensTheFilledInFTPDialogWithThePasswordToType)
{
    goTo(QString::fromUtf8(GetParam().typed));
    // The dialog may appear after goTo has returned, so the test keeps events running for up to
    // five seconds.
    ASSERT_TRUE(QTest::qWaitFor([this] { return launchers().ftpDialog() != nullptr; }, 5000));
    FTPConnectionDialog* dialog = launchers().ftpDialog();
    EXPECT_EQ(dialog->hostField()->text(), QStringLiteral("files.example"));
    EXPECT_EQ(dialog->portField()->text(), QStringLiteral("2121"));
    EXPECT_EQ(dialog->usernameField()->text(), QStringLiteral("ann"));
    EXPECT_FALSE(dialog->anonymousCheckbox()->isChecked());
    EXPECT_EQ(dialog->useTLSCheckbox()->isChecked(), GetParam().useTLS);
    EXPECT_EQ(dialog->initialPathField()->text(), QString::fromUtf8(GetParam().initialPath));
    // Focus depends on window activation, which can arrive later than the dialog itself, hence the
    // polling.
    EXPECT_TRUE(QTest::qWaitFor([dialog] { return dialog->passwordField()->hasFocus(); }, 5000));
    // The missing password is asked for by the dialog itself; no alert may come before it.
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, TypedFTPAddressTest,
    ::testing::Values(TypedFTPCase{"Ftps", "ftps://ann@files.example:2121/pub/www", true, "/pub/www"},
                      TypedFTPCase{"FtpAtTheRoot", "ftp://ann@files.example:2121/", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectionLaunchersTest, EveryConnectionDialogCanBeLaunched)
{
    EXPECT_TRUE(commands().isAvailable(CommandId::sftpConnect));
    EXPECT_TRUE(commands().isAvailable(CommandId::connectS3));
    EXPECT_TRUE(commands().isAvailable(CommandId::connectFTP));
    // Availability is all that is checked here; nothing is launched. The number streamed on
    // failure tells which command of the loop was missing.
    for (CommandId present : {CommandId::connectWebDAV, CommandId::connectAFP, CommandId::connectRackspace,
                              CommandId::connectSMB, CommandId::connectNFS, CommandId::connectGoogleDrive,
                              CommandId::connectOneDrive, CommandId::connectDropbox})
        EXPECT_TRUE(commands().isAvailable(present)) << int(present);
    // The panes start on the local disk, where there is nothing to disconnect.
    EXPECT_FALSE(commands().isAvailable(CommandId::disconnectServer));
}

TEST_F(ConnectionLaunchersTest, ConnectToS3OpensItsDialogAsASheetOfTheWindow)
{
    EXPECT_TRUE(commands().run(CommandId::connectS3));
    S3ConnectionDialog* dialog = launchers().s3Dialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), m_window.get());

    // The replacement rule is the same as for the other dialogs: the old one must be gone when the
    // second run returns.
    QPointer<S3ConnectionDialog> first = dialog;
    EXPECT_TRUE(commands().run(CommandId::connectS3));
    EXPECT_FALSE(first);
    // The local disk shares nothing.
    EXPECT_FALSE(commands().isAvailable(CommandId::copyShareLink));
}

// Pairs a command with the credential type under which the launchers file its dialog. The two must
// match, or the lookup finds nothing.
struct ShareLauncherCase
{
    const char* name;
    CommandId command;
    StoredCredential::CredentialType type;
    const char* title;
};

class ShareLauncherTest : public ConnectionLaunchersTest,
                          public ::testing::WithParamInterface<ShareLauncherCase>
{
};

TEST_P(ShareLauncherTest, OpensItsDialogAsASheetInPlaceOfTheLastOne)
{
    EXPECT_TRUE(commands().run(GetParam().command));
    // One accessor serves all these kinds and picks the dialog by type, so the title check below
    // confirms that the right kind was built.
    SavedConnectionDialog* dialog = launchers().savedKindDialog(GetParam().type);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(GetParam().title));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), m_window.get());

    QPointer<SavedConnectionDialog> first = dialog;
    EXPECT_TRUE(commands().run(GetParam().command));
    EXPECT_FALSE(first);
    EXPECT_TRUE(launchers().savedKindDialog(GetParam().type));
}

// Adding a kind takes one more row with a unique alphanumeric name, since the name becomes part of
// the test's name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ShareLauncherTest,
    ::testing::Values(ShareLauncherCase{"WebDAV", CommandId::connectWebDAV,
                                        StoredCredential::CredentialType::webdav, "Connect to WebDAV Server"},
                      ShareLauncherCase{"AFP", CommandId::connectAFP, StoredCredential::CredentialType::afp,
                                        "Connect to AFP Share"},
                      ShareLauncherCase{"Rackspace", CommandId::connectRackspace,
                                        StoredCredential::CredentialType::rackspace,
                                        "Connect to Rackspace Cloud Files"},
                      ShareLauncherCase{"SMB", CommandId::connectSMB, StoredCredential::CredentialType::smb,
                                        "Connect to SMB Share"},
                      ShareLauncherCase{"NFS", CommandId::connectNFS, StoredCredential::CredentialType::nfs,
                                        "Connect to NFS Export"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectionLaunchersTest, ATypedServerThatRefusesOpensTheFilledInDialog)
{
    // The factory in the fixture makes this attempt fail, and the address must then be split over
    // the form: "box.example", "2222", "ann" and "/srv/www".
    goTo(QStringLiteral("sftp://ann@box.example:2222/srv/www"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return launchers().sftpDialog() != nullptr; }, 5000));
    SFTPConnectionDialog* dialog = launchers().sftpDialog();
    EXPECT_EQ(dialog->hostField()->text(), QStringLiteral("box.example"));
    EXPECT_EQ(dialog->portField()->text(), QStringLiteral("2222"));
    EXPECT_EQ(dialog->usernameField()->text(), QStringLiteral("ann"));
    EXPECT_EQ(dialog->initialPathField()->text(), QStringLiteral("/srv/www"));
    // The refusal leads straight to the dialog, with no alert in between.
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST_F(ConnectionLaunchersTest, AnIPv6AddressWithoutBracketsIsRefusedWithANotice)
{
    const QString before = m_window->dualPaneController().leftPaneManager().currentPath();
    // The answer is queued before the address is typed, because the notice is raised while goTo is
    // still running; the count below is checked without waiting.
    m_prompter.expect(QStringLiteral("Invalid Server Address"), AlertAnswer::button(0));
    // Without brackets, the colons of "fe80::1" can't be told from the one that introduces a port.
    goTo(QStringLiteral("sftp://fe80::1/x"));
    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_TRUE(m_prompter.asked()[0].informativeText.contains(QStringLiteral("square brackets")));
    EXPECT_FALSE(launchers().sftpDialog());
    EXPECT_EQ(m_window->dualPaneController().leftPaneManager().currentPath(), before);
}

TEST_F(ConnectionLaunchersTest, APathStillGoesToTheFolder)
{
    const QString folder = m_dir.mkdir(QStringLiteral("plain"));
    goTo(folder);
    PaneManager& pane = m_window->dualPaneController().leftPaneManager();
    // Both conditions are needed: the path may already be the new one while the listing is still
    // loading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.currentPath() == folder && !pane.isLoading(); }, 5000));
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

}  // namespace
