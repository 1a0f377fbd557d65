/*
 * Checks where the folder of a cloud service is looked for, what the alert says when there is
 * none, and how the Go commands tie the two together. The lookup tests call findFolder directly
 * with temporary home and runtime folders that make has filled. The command tests run a CommandId
 * through a registry on a real two-pane window, then let the event loop run until either the
 * active pane has moved to the folder or the scripted prompter has been asked. A case is set up on
 * disk and in the prompter before its command runs.
 */
#include "Quillmast/model/panecommands/CloudFolderShortcuts.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/menu/MenuFixture.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace cloudFolderShortcutsTest {

namespace {

using Service = CloudFolderShortcuts::Service;

// Makes each path below root: a folder when it ends in "/", else a file.
void make(const QString& root, const QStringList& paths)
{
    for (const QString& path : paths) {
        const QString full = root + QLatin1Char('/') + path;
        if (path.endsWith(QLatin1Char('/'))) {
            // mkpath creates the missing parents too, so a deep path such as
            // "Library/CloudStorage/Dropbox/" needs a single entry in the list.
            QDir().mkpath(full);
        } else {
            // Opening a file for writing does not create its folder, so the folder has to come
            // first. The temporary QFile closes at the end of the statement and leaves an empty
            // file behind.
            QDir().mkpath(QFileInfo(full).path());
            QFile(full).open(QIODevice::WriteOnly);
        }
    }
}

// One lookup: what exists below the two roots, in the notation of make, and which path has to come
// back.
struct FolderCase
{
    // Becomes part of the gtest name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    Service service;
    QStringList home;
    QStringList runtime;
    // Below the home folder, or below the runtime folder when it starts with
    // "run:"; empty for none found.
    QString expected;
};

void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

// gtest builds a new fixture for each case, so what one case creates is not found by the next.
class CloudFolderLookupTest : public ::testing::TestWithParam<FolderCase>
{
protected:
    test::TempDir m_home;
    test::TempDir m_runtime;
};

TEST_P(CloudFolderLookupTest, FindsTheClientsFolderWhereItLives)
{
    const FolderCase& c = GetParam();
    make(m_home.path(), c.home);
    make(m_runtime.path(), c.runtime);
    const std::optional<QString> found
        = CloudFolderShortcuts::findFolder(c.service, m_home.path(), m_runtime.path());
    // An empty expectation needs its own branch: joined to the home folder it would turn into the
    // home path with a slash instead of "nothing found".
    if (c.expected.isEmpty()) {
        EXPECT_EQ(found, std::nullopt);
        return;
    }
    // mid(4) cuts off the four characters of "run:", so "run:gvfs/x" becomes the runtime folder
    // followed by "/gvfs/x". The expected paths carry no trailing slash, and neither may the
    // result.
    const QString expected = c.expected.startsWith(QStringLiteral("run:"))
        ? m_runtime.path() + QLatin1Char('/') + c.expected.mid(4)
        : m_home.path() + QLatin1Char('/') + c.expected;
    EXPECT_EQ(found, expected);
}

// The rows pin down both the order of the places and how strictly names are compared.
// Library/CloudStorage wins over the home folder, and "google-drive" wins over "GoogleDrive".
// Google Drive needs the hyphen after its prefix in CloudStorage, Dropbox takes its exact name or
// the team form but not "Dropbox-old", and OneDrive is content with the prefix in both places.
INSTANTIATE_TEST_SUITE_P(
    Services, CloudFolderLookupTest,
    ::testing::Values(
        FolderCase{"GoogleDriveInCloudStorage",
                   Service::googleDrive,
                   {"Library/CloudStorage/GoogleDrive-a@b.com/"},
                   {},
                   "Library/CloudStorage/GoogleDrive-a@b.com"},
        FolderCase{"GoogleDriveWithoutTheHyphenIsNot",
                   Service::googleDrive,
                   {"Library/CloudStorage/GoogleDrive/"},
                   {},
                   ""},
        FolderCase{"GoogleDriveCloudStorageBeforeHome",
                   Service::googleDrive,
                   {"Library/CloudStorage/GoogleDrive-x/", "google-drive/"},
                   {},
                   "Library/CloudStorage/GoogleDrive-x"},
        FolderCase{"GoogleDriveLowerCaseInHome",
                   Service::googleDrive,
                   {"google-drive/", "GoogleDrive/"},
                   {},
                   "google-drive"},
        FolderCase{"GoogleDriveInHome", Service::googleDrive, {"GoogleDrive/"}, {}, "GoogleDrive"},
        FolderCase{"GoogleDriveOfGnomeOnlineAccounts",
                   Service::googleDrive,
                   {},
                   {"gvfs/smb-share:server=a/", "gvfs/google-drive:host=gmail.com,user=ann/"},
                   "run:gvfs/google-drive:host=gmail.com,user=ann"},
        FolderCase{"GoogleDriveNowhere", Service::googleDrive, {"Documents/"}, {"gvfs/"}, ""},
        FolderCase{"DropboxInCloudStorageFirst",
                   Service::dropbox,
                   {"Library/CloudStorage/Dropbox/", "Dropbox/"},
                   {},
                   "Library/CloudStorage/Dropbox"},
        FolderCase{"DropboxInHome", Service::dropbox, {"Dropbox/"}, {}, "Dropbox"},
        FolderCase{"DropboxAFileCountsToo", Service::dropbox, {"Dropbox"}, {}, "Dropbox"},
        FolderCase{"DropboxOfATeam", Service::dropbox, {"Dropbox (Team)/"}, {}, "Dropbox (Team)"},
        FolderCase{"DropboxLookalikeIsNot", Service::dropbox, {"Dropbox-old/"}, {}, ""},
        FolderCase{"OneDriveInCloudStorageByPrefix",
                   Service::oneDrive,
                   {"Library/CloudStorage/OneDriveBusiness/"},
                   {},
                   "Library/CloudStorage/OneDriveBusiness"},
        FolderCase{"OneDriveOfTheLinuxClient", Service::oneDrive, {"OneDrive/"}, {}, "OneDrive"},
        FolderCase{
            "OneDriveByPrefixInHome", Service::oneDrive, {"OneDrive - Contoso/"}, {}, "OneDrive - Contoso"},
        FolderCase{"OneDriveNowhere", Service::oneDrive, {"Library/"}, {}, ""}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST(CloudFolderLookup, OfSeveralAccountsTheFirstListedWins)
{
    test::TempDir home;
    make(home.path(), {"Library/CloudStorage/GoogleDrive-one/", "Library/CloudStorage/GoogleDrive-two/"});
    const QString storage = home.path() + QStringLiteral("/Library/CloudStorage");
    // The expected account comes from the same unsorted listing of the disk, as the file system
    // decides which of the two folders is listed first. Assuming that "-one" precedes "-two" would
    // make the test depend on the machine.
    const QString first = QDir(storage).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted).first();
    EXPECT_EQ(CloudFolderShortcuts::findFolder(Service::googleDrive, home.path(), QString()),
              storage + QLatin1Char('/') + first);
}

TEST(CloudFolderLookup, TheAlertNamesTheServiceAndOffersOK)
{
    for (const Service service : {Service::googleDrive, Service::dropbox, Service::oneDrive}) {
        const Alert alert = CloudFolderShortcuts::notAvailableAlert(service);
        const QString name = CloudFolderShortcuts::serviceName(service);
        EXPECT_EQ(alert.style, AlertStyle::informational);
        EXPECT_EQ(alert.title, name + " Not Available");
        // Only the common beginning is compared, since the advice after it differs by service. The
        // full texts are checked by the command cases below.
        EXPECT_TRUE(alert.informativeText.startsWith(name + " is not installed or not signed in. "));
        EXPECT_EQ(alert.buttonTitles(), QStringList{"OK"});
        EXPECT_EQ(alert.parentWindow, nullptr) << "application-modal";
    }
}

// The commands on two panes over a private home.
class CloudFolderShortcutsTest : public test::MenuFixture
{
protected:
    CloudFolderShortcutsTest()
        : m_window(makeWindow())
        , m_shortcuts(*m_window, m_prompter)
    {
        m_shortcuts.registerOn(m_registry);
    }

    test::ScriptedPrompter m_prompter;
    std::unique_ptr<DualPaneController> m_window;
    CommandRegistry m_registry;
    // Declared last because members are built in declaration order: the window and the prompter
    // have to exist when this is made from them, and it is destroyed before them.
    CloudFolderShortcuts m_shortcuts;
};

TEST_F(CloudFolderShortcutsTest, AFoundFolderOpensInTheActivePane)
{
    // The folder comes into being as the parent of the file.
    make(m_home.path(), {"Dropbox/photo.jpg"});
    // The right pane is made active so that a command that used a fixed left pane would be
    // noticed.
    m_window->activatePane(PaneSide::right);
    ASSERT_TRUE(m_registry.run(CommandId::goDropbox));
    const QString dropbox = m_home.path() + QStringLiteral("/Dropbox");
    // The pane may arrive only after events have been handled, so the path is polled while the
    // event loop runs instead of being compared at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window->rightPaneManager().currentPath() == dropbox; }));
    EXPECT_NE(m_window->leftPaneManager().currentPath(), dropbox);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST_F(CloudFolderShortcutsTest, AMissingFolderSaysTheServiceIsNotAvailable)
{
    const QString before = m_window->activePaneManager().currentPath();
    // The answer is scripted before the command runs, so that it is there when the alert comes up.
    // Button 0 is the alert's only one, "OK".
    m_prompter.expect("OneDrive Not Available", AlertAnswer::button(0));
    // The command counts as run even though there is no folder to open; its outcome is the alert.
    ASSERT_TRUE(m_registry.run(CommandId::goOneDrive));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_prompter.isDone(); }));
    EXPECT_EQ(m_window->activePaneManager().currentPath(), before);
}

// One command with its service's folder present or absent. An empty folder field selects the alert
// branch of the test, and only then are title and message read.
struct CommandCase
{
    const char* name;
    CommandId command;
    // Made below the home folder; none for the service's folder absent.
    QString folder;
    // The alert's title and both its sentences when the folder is absent.
    QString title;
    QString message;
};

void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

// Takes the parameter through WithParamInterface because the fixture already derives from gtest's
// Test; TestWithParam would bring in that base a second time.
class CloudFolderCommandTest : public CloudFolderShortcutsTest,
                               public ::testing::WithParamInterface<CommandCase>
{
};

TEST_P(CloudFolderCommandTest, OpensTheFolderOrSaysWhereToGetIt)
{
    const CommandCase& c = GetParam();
    if (!c.folder.isEmpty())
        make(m_home.path(), {c.folder + "/"});
    const QString before = m_window->activePaneManager().currentPath();
    // Scripted only for an absent folder. In the other cases the prompter has no answer waiting,
    // and the test requires that it was not asked.
    if (c.folder.isEmpty())
        m_prompter.expect(c.title, AlertAnswer::button(0));
    ASSERT_TRUE(m_registry.run(c.command));
    if (!c.folder.isEmpty()) {
        const QString folder = m_home.path() + QLatin1Char('/') + c.folder;
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_window->activePaneManager().currentPath() == folder; }));
        EXPECT_TRUE(m_prompter.asked().isEmpty());
        return;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_prompter.isDone(); }));
    // Exactly one alert is required before the first is read, which also rules out a second
    // question after the answer.
    ASSERT_EQ(m_prompter.asked().size(), 1);
    const Alert& alert = m_prompter.asked().first();
    EXPECT_EQ(alert.title, c.title);
    EXPECT_EQ(alert.informativeText, c.message);
    EXPECT_EQ(m_window->activePaneManager().currentPath(), before);
}

// Each service appears twice, once with its folder and once without, so a command wired to the
// wrong service fails on the path in one row and on the text in the other.
INSTANTIATE_TEST_SUITE_P(
    Services, CloudFolderCommandTest,
    ::testing::Values(
        CommandCase{"GoogleDrive_present", CommandId::goGoogleDrive, "google-drive", {}, {}},
        CommandCase{
            "GoogleDrive_absent",
            CommandId::goGoogleDrive,
            {},
            "Google Drive Not Available",
            "Google Drive is not installed or not signed in. Add your Google account in the desktop's "
            "Online Accounts settings."},
        CommandCase{"Dropbox_present", CommandId::goDropbox, "Dropbox", {}, {}},
        CommandCase{"Dropbox_absent",
                    CommandId::goDropbox,
                    {},
                    "Dropbox Not Available",
                    "Dropbox is not installed or not signed in. Install Dropbox from "
                    "https://www.dropbox.com/install-linux"},
        CommandCase{"OneDrive_present", CommandId::goOneDrive, "OneDrive", {}, {}},
        CommandCase{"OneDrive_absent",
                    CommandId::goOneDrive,
                    {},
                    "OneDrive Not Available",
                    "OneDrive is not installed or not signed in. Install OneDrive from the Debian package "
                    "onedrive."}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace cloudFolderShortcutsTest
