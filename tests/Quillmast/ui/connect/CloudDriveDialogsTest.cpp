// The Google Drive, OneDrive and Dropbox dialogs offscreen, each with a home
// folder of its own: what they find and show when they open, the mode
// choice, the checks of interface mode, and connects through the sync
// folder and through the Drive fake (which also answers OneDrive's and
// Dropbox's verification calls), into the active pane of a main window too.

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/ui/connect/CloudDriveConnectionDialog.h"
#include "Quillmast/ui/connect/ConnectionDialogForm.h"
#include "Quillmast/ui/connect/ConnectionLaunchers.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/cloud/DropboxProvider.h"
#include "TessalCore/cloud/GoogleDriveProvider.h"
#include "TessalCore/cloud/OneDriveProvider.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/runtime/IoPool.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/ManualPauses.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/GoogleDriveFakePeer.h"
#include "tests/support/HeldIoPool.h"
#include "tests/support/PeerRequired.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <dirent.h>

namespace {

// One peer is shared between tests, so those that talk to it call reset() first instead of relying
// on what an earlier test left.
test::GoogleDriveFakePeer& fake()
{
    return test::GoogleDriveFakePeer::shared();
}

// The fake's addresses for the kind's interface.
CloudDriveEnvironment fakeEnvironment(CloudDriveKind kind)
{
    // Google Drive uses the fake's environment unchanged. The other two kinds keep the rest of it
    // and replace the base address with the fake's origin plus their own version path.
    CloudDriveEnvironment environment = fake().environment();
    if (kind == CloudDriveKind::oneDrive)
        environment.apiBase = fake().origin() + QStringLiteral("/v1.0");
    if (kind == CloudDriveKind::dropbox)
        environment.apiBase = fake().origin() + QStringLiteral("/2");
    return environment;
}

// Interface-mode providers aimed at the fake.
void aimAtFake(ConnectionDialogServices& services)
{
    // The three factories capture nothing, so they may safely be called long after this function
    // returns. They have to be in place before the services are moved into a dialog or a window.
    services.makeGoogleDriveProvider = [](const GoogleDriveConnectionConfig& config) {
        return std::make_shared<GoogleDriveProvider>(config, fakeEnvironment(CloudDriveKind::googleDrive));
    };
    services.makeOneDriveProvider = [](const OneDriveConnectionConfig& config) {
        return std::make_shared<OneDriveProvider>(config, fakeEnvironment(CloudDriveKind::oneDrive));
    };
    services.makeDropboxProvider = [](const DropboxConnectionConfig& config) {
        return std::make_shared<DropboxProvider>(config, fakeEnvironment(CloudDriveKind::dropbox));
    };
}

// The first of names in the order the file system lists the folder.
QString firstListed(const QString& folder, const QStringList& names)
{
    // readdir returns entries in the file system's own order, whereas QDir would sort them by
    // name. With two account folders the one expected can therefore not be written into the test
    // and is looked up the same way.
    DIR* listing = ::opendir(PathCodec::encode(folder).constData());
    QString first;
    while (const dirent* entry = ::readdir(listing)) {
        if (names.contains(PathCodec::decode(entry->d_name))) {
            first = PathCodec::decode(entry->d_name);
            break;
        }
    }
    ::closedir(listing);
    // Stays a null string when none of the names is in the folder.
    return first;
}

QColor textColor(const QLabel* label)
{
    // WindowText is the palette role a QLabel draws its text with.
    return label->palette().color(QPalette::WindowText);
}

class CloudDriveDialogTest : public ::testing::Test
{
protected:
    // The dialog goes first, then the pool is drained, so that no connect still running on a
    // worker outlives the home folder and the other members, which are destroyed after this body.
    ~CloudDriveDialogTest() override
    {
        m_dialog.reset();
        ioPool()->waitForDone();
    }

    // Makes and shows the dialog, which the fixture owns; the reference is good until the next
    // open() or the end of the test. Sync folders must be created before this call, because the
    // dialog looks for them when it opens.
    CloudDriveConnectionDialog& open(CloudDriveKind kind)
    {
        ConnectionDialogServices services;
        services.context = &m_context;
        // Timed steps wait until the test ends them by hand, so no test has to sit through a real
        // delay.
        services.pause = m_pauses.pause();
        aimAtFake(services);
        m_dialog = std::make_unique<CloudDriveConnectionDialog>(kind, std::move(services));
        // Keeps each provider handed on, so a test can still use it after the dialog has closed.
        m_dialog->setOnConnect(
            [this](std::shared_ptr<TessalProvider> provider) { m_connected.push_back(std::move(provider)); });
        m_dialog->show();
        return *m_dialog;
    }

    void fillAccount(const QString& account, const QString& token)
    {
        // Needs an open dialog. Setting text from code works on a disabled field too, so this does
        // not show that a user could type there.
        m_dialog->accountIdField()->setText(account);
        m_dialog->accessTokenField()->setText(token);
    }

    void clickConnect() { QTest::mouseClick(form().connectButton(), Qt::LeftButton); }
    bool waitForConnection()
    {
        // Gives up with false after 20 seconds instead of failing, so that callers can assert on
        // it and print the dialog's last status.
        return QTest::qWaitFor([this] { return !m_connected.empty(); }, 20000);
    }
    bool waitForStatus(const QString& text)
    {
        // Compares the whole text, so passing states such as "Connecting..." do not end the wait.
        return QTest::qWaitFor([this, text] { return status() == text; }, 20000);
    }

    ConnectionDialogForm& form() { return m_dialog->form(); }
    QString status() { return form().statusLabel()->text(); }

    test::ScopedHome m_home;
    test::ScriptedPrompter m_prompter;
    // Holds a pointer to the prompter above and is itself pointed to by the dialog below, so the
    // order of these members matters for construction and destruction.
    WindowContext m_context{.prompter = &m_prompter};
    test::ManualPauses m_pauses;
    std::unique_ptr<CloudDriveConnectionDialog> m_dialog;
    std::vector<std::shared_ptr<TessalProvider>> m_connected;
};

// --- what a dialog shows when it opens ---

struct OpeningCase
{
    const char* name;
    CloudDriveKind kind;
    // Paths relative to the home, created before the dialog opens.
    QStringList folders;
    // "$HOME" and "$FIRST" (the first of the folders listed) are filled in.
    const char* line;
    // Decides the colour of the line, the mode that is preselected and whether the account fields
    // can be used.
    bool found;
    const char* title;
    const char* syncRadio;
    const char* apiRadio;
    const char* placeholder;
};

class CloudDriveOpeningTest : public CloudDriveDialogTest, public ::testing::WithParamInterface<OpeningCase>
{
};

TEST_P(CloudDriveOpeningTest, ShowsTheFolderFoundAndPreselectsItsMode)
{
    for (const QString& folder : GetParam().folders)
        QDir().mkpath(m_home.path() + QLatin1Char('/') + folder);
    CloudDriveConnectionDialog& dialog = open(GetParam().kind);
    const bool found = GetParam().found;

    QString line = QString::fromUtf8(GetParam().line);
    line.replace(QStringLiteral("$HOME"), m_home.path());
    line.replace(QStringLiteral("$FIRST"), firstListed(m_home.path(), GetParam().folders));
    EXPECT_EQ(dialog.cloudStorageStatusLabel()->text(), line);
    EXPECT_EQ(textColor(dialog.cloudStorageStatusLabel()),
              systemColor(found ? SystemColor::systemGreen : SystemColor::systemOrange));
    // The sync choice follows the folder: found means checked and enabled, missing means neither.
    // Interface mode can be chosen in both cases, and the two fields are enabled just while it is
    // selected.
    EXPECT_EQ(dialog.useCloudStorageButton()->isChecked(), found);
    EXPECT_EQ(dialog.useCloudStorageButton()->isEnabled(), found);
    EXPECT_EQ(dialog.useAPIButton()->isChecked(), !found);
    EXPECT_TRUE(dialog.useAPIButton()->isEnabled());
    EXPECT_EQ(dialog.accountIdField()->isEnabled(), !found);
    EXPECT_EQ(dialog.accessTokenField()->isEnabled(), !found);

    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(GetParam().title));
    EXPECT_EQ(dialog.headingLabel()->text(), QString::fromUtf8(GetParam().title));
    EXPECT_EQ(dialog.useCloudStorageButton()->text(), QString::fromUtf8(GetParam().syncRadio));
    EXPECT_EQ(dialog.useAPIButton()->text(), QString::fromUtf8(GetParam().apiRadio));
    EXPECT_EQ(dialog.accountIdField()->placeholderText(), QString::fromUtf8(GetParam().placeholder));
    EXPECT_EQ(dialog.accessTokenField()->placeholderText(), QStringLiteral("OAuth access token"));
    EXPECT_EQ(dialog.accessTokenField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.size(), QSize(480, 320));
    // Equal limits mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    // The shared form has a checkbox, a saved row and a test button that these dialogs keep
    // hidden.
    EXPECT_FALSE(form().saveCredentialsCheckbox()->isVisible());
    EXPECT_FALSE(form().savedRow()->isVisible());
    EXPECT_FALSE(form().testButton()->isVisible());
    EXPECT_TRUE(form().connectButton()->isDefault());
    EXPECT_FALSE(form().spinner()->isVisible());
    EXPECT_TRUE(status().isEmpty());
}

// "Documents" gives the first case a home that is not empty yet holds no drive. A bare "OneDrive"
// is shown as "Personal", while a suffix is shown in its place, so "OneDrive-Work" gives "Work".
// Dropbox shows its path with a literal "~", where Google Drive shows the full path.
INSTANTIATE_TEST_SUITE_P(Homes, CloudDriveOpeningTest,
                         ::testing::Values(OpeningCase{"GoogleDriveNone",
                                                       CloudDriveKind::googleDrive,
                                                       {QStringLiteral("Documents")},
                                                       "⚠ Google Drive desktop app not detected",
                                                       false,
                                                       "Connect to Google Drive",
                                                       "Use local sync folder (recommended)",
                                                       "Use Google Drive API",
                                                       "you@gmail.com"},
                                           OpeningCase{"GoogleDriveTwoAccounts",
                                                       CloudDriveKind::googleDrive,
                                                       {QStringLiteral("GoogleDrive-a@gmail.com"),
                                                        QStringLiteral("GoogleDrive-b@gmail.com")},
                                                       "✓ Google Drive folder found: $HOME/$FIRST",
                                                       true,
                                                       "Connect to Google Drive",
                                                       "Use local sync folder (recommended)",
                                                       "Use Google Drive API",
                                                       "you@gmail.com"},
                                           OpeningCase{"OneDrivePersonal",
                                                       CloudDriveKind::oneDrive,
                                                       {QStringLiteral("OneDrive")},
                                                       "✓ OneDrive folder found: Personal",
                                                       true,
                                                       "Connect to OneDrive",
                                                       "Use local sync folder (recommended)",
                                                       "Use Microsoft Graph API",
                                                       "you@outlook.com"},
                                           OpeningCase{"OneDriveWork",
                                                       CloudDriveKind::oneDrive,
                                                       {QStringLiteral("OneDrive-Work")},
                                                       "✓ OneDrive folder found: Work",
                                                       true,
                                                       "Connect to OneDrive",
                                                       "Use local sync folder (recommended)",
                                                       "Use Microsoft Graph API",
                                                       "you@outlook.com"},
                                           OpeningCase{"OneDriveNone",
                                                       CloudDriveKind::oneDrive,
                                                       {},
                                                       "⚠ OneDrive desktop app not detected",
                                                       false,
                                                       "Connect to OneDrive",
                                                       "Use local sync folder (recommended)",
                                                       "Use Microsoft Graph API",
                                                       "you@outlook.com"},
                                           OpeningCase{"Dropbox",
                                                       CloudDriveKind::dropbox,
                                                       {QStringLiteral("Dropbox")},
                                                       "✓ Dropbox folder found: ~/Dropbox",
                                                       true,
                                                       "Connect to Dropbox",
                                                       "Use local Dropbox folder (recommended)",
                                                       "Use Dropbox API",
                                                       "you@example.com"},
                                           OpeningCase{"DropboxNone",
                                                       CloudDriveKind::dropbox,
                                                       {},
                                                       "⚠ Dropbox desktop app not detected",
                                                       false,
                                                       "Connect to Dropbox",
                                                       "Use local Dropbox folder (recommended)",
                                                       "Use Dropbox API",
                                                       "you@example.com"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the mode choice and the checks ---

TEST_F(CloudDriveDialogTest, SwitchingModesEnablesTheFieldsWithTheRadioAndKeepsTheirText)
{
    // With the folder present the dialog opens in sync mode with both choices enabled, so there is
    // something to switch between.
    QDir().mkpath(m_home.path() + QStringLiteral("/Dropbox"));
    CloudDriveConnectionDialog& dialog = open(CloudDriveKind::dropbox);
    // mouseClick aims at the widget's centre by default, and a radio button stretched by its
    // layout may have nothing clickable there. A point near the left edge hits the indicator.
    QTest::mouseClick(dialog.useAPIButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(dialog.useCloudStorageButton()->isChecked());
    EXPECT_TRUE(dialog.accountIdField()->isEnabled());
    EXPECT_TRUE(dialog.accessTokenField()->isEnabled());
    fillAccount(QStringLiteral("ann"), QStringLiteral("tok"));

    QTest::mouseClick(dialog.useCloudStorageButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(dialog.useAPIButton()->isChecked());
    EXPECT_FALSE(dialog.accountIdField()->isEnabled());
    EXPECT_FALSE(dialog.accessTokenField()->isEnabled());
    // Disabling the fields must not clear them, so what was typed is there again when the user
    // switches back.
    EXPECT_EQ(dialog.accountIdField()->text(), QStringLiteral("ann"));
    EXPECT_EQ(dialog.accessTokenField()->text(), QStringLiteral("tok"));
}

TEST_F(CloudDriveDialogTest, InterfaceModeAsksForTheAccountFirstThenTheTokenInRedForThreeSeconds)
{
    // The home holds no sync folder, so interface mode is already selected and needs no click.
    CloudDriveConnectionDialog& dialog = open(CloudDriveKind::googleDrive);
    // Both fields are empty, yet just the account is asked for: it is checked before the token.
    clickConnect();
    EXPECT_EQ(status(), QStringLiteral("Please enter an account ID"));
    EXPECT_EQ(textColor(form().statusLabel()), systemColor(SystemColor::systemRed));
    // Exactly one pause of three seconds must be waiting. Ending it by hand clears the message and
    // gives the label its usual colour back.
    ASSERT_EQ(m_pauses.pending(), std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(3000)});
    m_pauses.endOldest();
    EXPECT_TRUE(status().isEmpty());
    EXPECT_EQ(textColor(form().statusLabel()), systemColor(SystemColor::secondaryLabel));

    // U+2003 is an em space. An account made up of a space, a tab and this character counts as
    // empty, so the check has to treat Unicode spaces as blank too.
    fillAccount(QStringLiteral(" \t\u2003"), QStringLiteral("tok"));
    clickConnect();
    EXPECT_EQ(status(), QStringLiteral("Please enter an account ID"));

    fillAccount(QStringLiteral("ann@gmail.com"), QString());
    clickConnect();
    EXPECT_EQ(status(), QStringLiteral("Please enter an access token"));
    // A failed check leaves the button ready for another try. The sync choice is disabled because
    // no folder was found, not because of the check.
    EXPECT_TRUE(form().connectButton()->isEnabled());
    EXPECT_FALSE(dialog.useCloudStorageButton()->isEnabled());
    EXPECT_TRUE(m_connected.empty());
}

struct MissingFolderCase
{
    const char* name;
    CloudDriveKind kind;
    // Created before the dialog opens and removed again before the click on Connect.
    const char* folder;
    const char* message;
};

class CloudDriveMissingFolderTest : public CloudDriveDialogTest,
                                    public ::testing::WithParamInterface<MissingFolderCase>
{
};

TEST_P(CloudDriveMissingFolderTest, AFolderGoneSinceOpeningIsReportedWithNothingDisabled)
{
    const QString folder = m_home.path() + QLatin1Char('/') + QString::fromUtf8(GetParam().folder);
    QDir().mkpath(folder);
    CloudDriveConnectionDialog& dialog = open(GetParam().kind);
    // Shows that the folder was seen at opening; otherwise the click below would test interface
    // mode instead.
    ASSERT_TRUE(dialog.useCloudStorageButton()->isChecked());
    QDir(folder).removeRecursively();
    clickConnect();
    // Read straight after the click without waiting, so the missing folder has to be noticed and
    // reported within the click itself.
    EXPECT_EQ(status(), QString::fromUtf8(GetParam().message));
    EXPECT_EQ(textColor(form().statusLabel()), systemColor(SystemColor::systemRed));
    EXPECT_TRUE(form().connectButton()->isEnabled());
    // The dialog does not withdraw the sync choice, so the user can restore the folder and click
    // again.
    EXPECT_TRUE(dialog.useCloudStorageButton()->isEnabled());
    EXPECT_TRUE(m_connected.empty());
}

// Dropbox has its own wording for the message; the other two share one.
INSTANTIATE_TEST_SUITE_P(Drives, CloudDriveMissingFolderTest,
                         ::testing::Values(MissingFolderCase{"GoogleDrive", CloudDriveKind::googleDrive,
                                                             "GoogleDrive-ann@gmail.com",
                                                             "Sync folder not found"},
                                           MissingFolderCase{"OneDrive", CloudDriveKind::oneDrive, "OneDrive",
                                                             "Sync folder not found"},
                                           MissingFolderCase{"Dropbox", CloudDriveKind::dropbox, "Dropbox",
                                                             "Dropbox folder not found"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- connecting ---

struct SyncFolderCase
{
    const char* name;
    CloudDriveKind kind;
    const char* folder;
    // Built from the folder's name: the part after the hyphen becomes the account shown after the
    // service's name.
    const char* displayName;
};

class CloudDriveSyncFolderTest : public CloudDriveDialogTest,
                                 public ::testing::WithParamInterface<SyncFolderCase>
{
};

TEST_P(CloudDriveSyncFolderTest, ConnectHandsOnTheDriveServingTheFolderAtItsRoot)
{
    QDir().mkpath(m_home.path() + QLatin1Char('/') + QString::fromUtf8(GetParam().folder));
    // Reading this file later as "/marker.txt" shows that the provider's root is the sync folder
    // itself, not the home above it.
    QFile marker(m_home.path() + QLatin1Char('/') + QString::fromUtf8(GetParam().folder)
                 + QStringLiteral("/marker.txt"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("synced");
    // Closing writes out the buffered text before the provider reads the file.
    marker.close();

    CloudDriveConnectionDialog& dialog = open(GetParam().kind);
    clickConnect();
    // Stops the test here on a timeout, because the lines below use the first provider.
    ASSERT_TRUE(waitForConnection()) << status().toStdString();
    ASSERT_EQ(m_connected.size(), 1u);
    const std::shared_ptr<TessalProvider>& drive = m_connected.front();
    EXPECT_TRUE(drive->isConnected());
    EXPECT_EQ(drive->displayName(), QString::fromUtf8(GetParam().displayName));
    EXPECT_EQ(drive->read(QStringLiteral("/marker.txt")), QByteArray("synced"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// "OneDrive-Work" gives "OneDrive: Work". The Dropbox folder carries no account in its name and is
// shown as "Local".
INSTANTIATE_TEST_SUITE_P(
    Drives, CloudDriveSyncFolderTest,
    ::testing::Values(SyncFolderCase{"GoogleDrive", CloudDriveKind::googleDrive, "GoogleDrive-ann@gmail.com",
                                     "Google Drive: ann@gmail.com"},
                      SyncFolderCase{"OneDrive", CloudDriveKind::oneDrive, "OneDrive-Work", "OneDrive: Work"},
                      SyncFolderCase{"Dropbox", CloudDriveKind::dropbox, "Dropbox", "Dropbox: Local"}),
    [](const auto& info) { return std::string(info.param.name); });

struct InterfaceCase
{
    const char* name;
    CloudDriveKind kind;
    const char* displayName;
    // The full status text expected after the fake has turned the token down.
    const char* refusal;
};

class CloudDriveInterfaceTest : public CloudDriveDialogTest,
                                public ::testing::WithParamInterface<InterfaceCase>
{
protected:
    // Each case needs the peer running and starts from a reset one. No sync folder is made in this
    // suite, so its dialogs open in interface mode.
    void SetUp() override
    {
        if (!fake().isRunning())
            QM_PEER_DID_NOT_START(fake().failure());
        fake().reset();
    }
};

TEST_P(CloudDriveInterfaceTest, AnAcceptedTokenHandsOnTheConnectedDrive)
{
    CloudDriveConnectionDialog& dialog = open(GetParam().kind);
    fillAccount(QStringLiteral("  ann@example.com\t"), QStringLiteral("test-token"));
    clickConnect();
    ASSERT_TRUE(waitForConnection()) << status().toStdString();
    EXPECT_TRUE(m_connected.front()->isConnected());
    EXPECT_EQ(m_connected.front()->displayName(), QString::fromUtf8(GetParam().displayName));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_P(CloudDriveInterfaceTest, ARefusedTokenSaysSoTwiceAndKeepsTheInput)
{
    CloudDriveConnectionDialog& dialog = open(GetParam().kind);
    fillAccount(QStringLiteral("ann@example.com"), QStringLiteral("refused-token"));
    clickConnect();
    ASSERT_TRUE(waitForStatus(QString::fromUtf8(GetParam().refusal))) << status().toStdString();
    EXPECT_EQ(textColor(form().statusLabel()), systemColor(SystemColor::systemRed));
    EXPECT_TRUE(m_connected.empty());
    EXPECT_TRUE(dialog.isVisible());
    // The input stays, so the user can correct the token without typing everything again.
    EXPECT_EQ(dialog.accountIdField()->text(), QStringLiteral("ann@example.com"));
    EXPECT_EQ(dialog.accessTokenField()->text(), QStringLiteral("refused-token"));
    EXPECT_TRUE(dialog.useAPIButton()->isChecked());
    // After a failure the controls return to what they were before the attempt. They are not
    // simply all enabled: the sync choice stays off, since no folder was found.
    EXPECT_FALSE(dialog.useCloudStorageButton()->isEnabled());
    EXPECT_TRUE(dialog.accountIdField()->isEnabled());
    EXPECT_TRUE(form().connectButton()->isEnabled());
    EXPECT_FALSE(form().spinner()->isVisible());
}

// The prefix "Connection failed: " is expected twice in each text. Dropbox differs in the last
// part, "API request failed".
INSTANTIATE_TEST_SUITE_P(
    Drives, CloudDriveInterfaceTest,
    ::testing::Values(InterfaceCase{"GoogleDrive", CloudDriveKind::googleDrive,
                                    "Google Drive: ann@example.com",
                                    "Connection failed: Connection failed: Failed to verify connection"},
                      InterfaceCase{"OneDrive", CloudDriveKind::oneDrive, "OneDrive: ann@example.com",
                                    "Connection failed: Connection failed: Failed to verify connection"},
                      InterfaceCase{"Dropbox", CloudDriveKind::dropbox, "Dropbox: ann@example.com",
                                    "Connection failed: Connection failed: API request failed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudDriveDialogTest, WhileConnectingOnlyCancelIsLeftAndCancelLetsTheAttemptFinish)
{
    // This test uses the plain dialog fixture, which does not check or reset the peer, so it does
    // both itself.
    if (!fake().isRunning())
        QM_PEER_DID_NOT_START(fake().failure());
    fake().reset();
    // The folder makes both choices available at first, so finding them disabled below is an
    // effect of connecting.
    QDir().mkpath(m_home.path() + QStringLiteral("/Dropbox"));
    CloudDriveConnectionDialog& dialog = open(CloudDriveKind::dropbox);
    QTest::mouseClick(dialog.useAPIButton(), Qt::LeftButton, {}, QPoint(5, 5));
    fillAccount(QStringLiteral("ann"), QStringLiteral("test-token"));

    // Holds back the pool's work so that the dialog stays in its connecting state while it is
    // examined. It has to exist before the click, or the attempt could finish first.
    test::HeldIoPool held;
    clickConnect();
    EXPECT_EQ(status(), QStringLiteral("Connecting..."));
    for (QWidget* control : std::initializer_list<QWidget*>{
             dialog.useCloudStorageButton(), dialog.useAPIButton(), dialog.accountIdField(),
             dialog.accessTokenField(), form().connectButton()})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_TRUE(form().cancelButton()->isEnabled());
    EXPECT_TRUE(form().spinner()->isVisible());

    QTest::mouseClick(form().cancelButton(), Qt::LeftButton);
    // Cancel closes the dialog but does not stop the attempt. Once the pool is released the drive
    // connects and is still handed on.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(m_connected.empty());
    held.release();
    ASSERT_TRUE(waitForConnection()) << status().toStdString();
    EXPECT_TRUE(m_connected.front()->isConnected());
    // The finished attempt restores the controls even though the dialog is already hidden.
    EXPECT_TRUE(dialog.useCloudStorageButton()->isEnabled());
}

// --- from the Go menu into the active pane ---

class CloudDriveLauncherTest : public test::PaneFixture
{
protected:
    CloudDriveLauncherTest()
    {
        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        services.context.prompter = &m_prompter;
        // The window passes these services on to its dialogs, so the factories are replaced before
        // it is built.
        aimAtFake(services.connectionDialogs);
        m_window = std::make_unique<MainWindow>(std::move(services));
        showListed(*m_window);
    }

    ~CloudDriveLauncherTest() override
    {
        // Same order as in the dialog fixture: the window goes first, then the remaining work is
        // waited for while the other members still exist.
        m_window.reset();
        ioPool()->waitForDone();
    }

    // Returns null when the command does not run, so callers assert on the result. The dialog
    // belongs to the launchers and a later launch replaces it, so the pointer should not be kept
    // across one.
    CloudDriveConnectionDialog* launch(CommandId command, CloudDriveKind kind)
    {
        if (!m_window->commands().run(command))
            return nullptr;
        return m_window->connectionLaunchers().cloudDriveDialog(kind);
    }

    PaneManager& active() { return m_window->dualPaneController().activePaneManager(); }

    // Whether the active pane comes to show a cloud drive's "/" listing name.
    bool showsDriveRoot(const QString& name)
    {
        return QTest::qWaitFor(
            [&] {
                // The cast gives null for a provider that is not a cloud drive, so a local "/"
                // does not count. Loading must be over as well, because the path can be right
                // before the items have arrived.
                return dynamic_cast<CloudDriveProvider*>(active().provider().get())
                    && active().currentPath() == QLatin1String("/") && !active().isLoading()
                    && test::names(active().filteredItems()).contains(name);
            },
            20000);
    }

    test::ScopedHome m_home;
    ActivityManager m_activities{m_clock};
    test::ScriptedPrompter m_prompter;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(CloudDriveLauncherTest, TheThreeCommandsOpenTheirDialogsAsSheetsInPlaceOfTheLastOne)
{
    const std::pair<CommandId, CloudDriveKind> commands[]
        = {{CommandId::connectGoogleDrive, CloudDriveKind::googleDrive},
           {CommandId::connectOneDrive, CloudDriveKind::oneDrive},
           {CommandId::connectDropbox, CloudDriveKind::dropbox}};
    for (const auto& [command, kind] : commands) {
        EXPECT_TRUE(m_window->commands().isAvailable(command));
        CloudDriveConnectionDialog* dialog = launch(command, kind);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->kind(), kind);
        EXPECT_TRUE(dialog->isVisible());
        // Blocks input to its parent window while it is open, but not to other windows of the
        // application.
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(dialog->parentWidget(), m_window.get());
        // A QPointer turns null when its object is deleted. The second launch of the same command
        // must therefore have destroyed the first dialog by the time it returns.
        QPointer<CloudDriveConnectionDialog> first = dialog;
        EXPECT_TRUE(launch(command, kind));
        EXPECT_FALSE(first);
    }
}

TEST_F(CloudDriveLauncherTest, DropboxsSyncFolderOpensAtItsRootInTheActivePane)
{
    // The subfolder gives the drive's root something to list, by which the pane can be recognised.
    QDir().mkpath(m_home.path() + QStringLiteral("/Dropbox/Projects"));
    CloudDriveConnectionDialog* dialog = launch(CommandId::connectDropbox, CloudDriveKind::dropbox);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->useCloudStorageButton()->isChecked());
    QTest::mouseClick(dialog->form().connectButton(), Qt::LeftButton);
    EXPECT_TRUE(showsDriveRoot(QStringLiteral("Projects")));
    EXPECT_EQ(active().provider()->displayName(), QStringLiteral("Dropbox: Local"));
    // The launchers let go of the dialog some time after the connect, so this waits for null
    // instead of checking at once.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return !m_window->connectionLaunchers().cloudDriveDialog(CloudDriveKind::dropbox); }, 5000));
}

TEST_F(CloudDriveLauncherTest, AnAttemptCancelledThatThenSucceedsStillOpensTheDrive)
{
    QDir().mkpath(m_home.path() + QStringLiteral("/OneDrive/Shared"));
    CloudDriveConnectionDialog* dialog = launch(CommandId::connectOneDrive, CloudDriveKind::oneDrive);
    ASSERT_TRUE(dialog);
    // With the pool held, both clicks are handled before the attempt can finish, so the cancel
    // comes before the success on every run.
    test::HeldIoPool held;
    QTest::mouseClick(dialog->form().connectButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->form().cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // Nothing may have reached the pane yet, which shows that the listing below comes from the
    // released attempt.
    EXPECT_FALSE(dynamic_cast<CloudDriveProvider*>(active().provider().get()));
    held.release();
    EXPECT_TRUE(showsDriveRoot(QStringLiteral("Shared")));
    // The bare "OneDrive" folder has no suffix, so the name falls back to "Personal".
    EXPECT_EQ(active().provider()->displayName(), QStringLiteral("OneDrive: Personal"));
}

TEST_F(CloudDriveLauncherTest, GoogleDrivesInterfaceOpensAtItsRootInTheActivePane)
{
    if (!fake().isRunning())
        QM_PEER_DID_NOT_START(fake().failure());
    fake().reset();
    // Added after the reset, which would otherwise be free to remove it, and under "root", so that
    // it appears in the drive's "/" listing.
    fake().add(QStringLiteral("root"), QStringLiteral("from-drive.txt"), "d");
    CloudDriveConnectionDialog* dialog = launch(CommandId::connectGoogleDrive, CloudDriveKind::googleDrive);
    ASSERT_TRUE(dialog);
    // The fields can be used at once: the home has no sync folder, so the dialog opened in
    // interface mode.
    dialog->accountIdField()->setText(QStringLiteral("ann@gmail.com"));
    dialog->accessTokenField()->setText(QStringLiteral("test-token"));
    QTest::mouseClick(dialog->form().connectButton(), Qt::LeftButton);
    EXPECT_TRUE(showsDriveRoot(QStringLiteral("from-drive.txt")));
    EXPECT_EQ(active().provider()->displayName(), QStringLiteral("Google Drive: ann@gmail.com"));
}

}  // namespace
