// The rules of the cloud drive dialogs: the sync folder each finds in a home
// folder and the line that tells it, and what interface mode needs.

#include "Quillmast/model/connect/CloudDriveConnectionForm.h"

#include "TessalCore/cloud/CloudDriveProvider.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>

namespace {

using namespace CloudDriveConnectionForm;

// The first of names in the order the file system lists the folder.
QString firstListed(const QString& folder, const QStringList& names)
{
    // Reads the directory directly because the wanted order is the file system's own, not a sorted
    // one. Names go through PathCodec both ways so they compare as QStrings.
    DIR* listing = ::opendir(PathCodec::encode(folder).constData());
    QString first;
    while (const dirent* entry = ::readdir(listing)) {
        const QString name = PathCodec::decode(entry->d_name);
        if (names.contains(name)) {
            first = name;
            break;
        }
    }
    ::closedir(listing);
    // Stays a null string when none of the names is listed.
    return first;
}

struct DetectionCase
{
    const char* name;
    CloudDriveKind kind;
    // Made inside a temporary home before detection runs, so a row describes the whole content of
    // that home.
    QStringList folders;
    // Relative to the home folder; empty when nothing is found.
    const char* path;
    // $HOME is replaced by the temporary home's path, which is known only while the test runs.
    const char* line;
};

class CloudDriveDetectionTest : public ::testing::TestWithParam<DetectionCase>
{
};

TEST_P(CloudDriveDetectionTest, FindsTheProvidersFolderAndTellsItOnTheFolderLine)
{
    test::TempDir home;
    for (const QString& folder : GetParam().folders)
        home.mkdir(folder);
    const std::optional<CloudSyncFolder> found = detect(GetParam().kind, home.path());
    // An empty path in the row means detection must find nothing. Otherwise a missing result is
    // compared as an empty string, so the row fails with a readable difference and no empty
    // optional is dereferenced.
    if (*GetParam().path == 0)
        EXPECT_FALSE(found);
    else
        EXPECT_EQ(found ? found->path : QString(), home(QString::fromUtf8(GetParam().path)));
    // Runs for both outcomes: an empty result must produce the warning line, a found one the line
    // naming the folder or account.
    EXPECT_EQ(folderLine(GetParam().kind, found),
              QString::fromUtf8(GetParam().line).replace(QStringLiteral("$HOME"), home.path()));
}

// The rows fix how strictly names match. Google Drive needs the dash and an account after it, so a
// bare GoogleDrive is ignored. OneDrive is accepted bare, shown as Personal, or with a dash and a
// suffix, shown as that suffix, while OneDriveX is neither. Dropbox must match in case, so dropbox
// is not found.
INSTANTIATE_TEST_SUITE_P(
    Homes, CloudDriveDetectionTest,
    ::testing::Values(DetectionCase{"GoogleDriveNone",
                                    CloudDriveKind::googleDrive,
                                    {QStringLiteral("Documents")},
                                    "",
                                    "⚠ Google Drive desktop app not detected"},
                      DetectionCase{"GoogleDrive",
                                    CloudDriveKind::googleDrive,
                                    {QStringLiteral("GoogleDrive-ann@gmail.com")},
                                    "GoogleDrive-ann@gmail.com",
                                    "✓ Google Drive folder found: $HOME/GoogleDrive-ann@gmail.com"},
                      DetectionCase{"GoogleDriveNeedsTheDash",
                                    CloudDriveKind::googleDrive,
                                    {QStringLiteral("GoogleDrive")},
                                    "",
                                    "⚠ Google Drive desktop app not detected"},
                      DetectionCase{"OneDriveNone",
                                    CloudDriveKind::oneDrive,
                                    {QStringLiteral("OneDriveX")},
                                    "",
                                    "⚠ OneDrive desktop app not detected"},
                      DetectionCase{"OneDrivePersonal",
                                    CloudDriveKind::oneDrive,
                                    {QStringLiteral("OneDrive")},
                                    "OneDrive",
                                    "✓ OneDrive folder found: Personal"},
                      DetectionCase{"OneDriveWork",
                                    CloudDriveKind::oneDrive,
                                    {QStringLiteral("OneDrive-Work")},
                                    "OneDrive-Work",
                                    "✓ OneDrive folder found: Work"},
                      DetectionCase{"DropboxNone",
                                    CloudDriveKind::dropbox,
                                    {QStringLiteral("dropbox")},
                                    "",
                                    "⚠ Dropbox desktop app not detected"},
                      DetectionCase{"Dropbox",
                                    CloudDriveKind::dropbox,
                                    {QStringLiteral("Dropbox")},
                                    "Dropbox",
                                    "✓ Dropbox folder found: ~/Dropbox"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CloudDriveDetectionOrderTest, OfTwoAccountsTheFirstListedIsFoundWithItsAccount)
{
    test::TempDir home;
    const QStringList accounts{QStringLiteral("GoogleDrive-a@gmail.com"),
                               QStringLiteral("GoogleDrive-b@gmail.com")};
    for (const QString& folder : accounts)
        home.mkdir(folder);
    // Creation order and alphabetical order say nothing certain about listing order, so the
    // expected winner is read from the directory itself. Nothing may be added to the home between
    // this and the detection.
    const QString first = firstListed(home.path(), accounts);
    const std::optional<CloudSyncFolder> found = detect(CloudDriveKind::googleDrive, home.path());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, home(first));
    EXPECT_EQ(found->account, first.mid(12));
}

TEST(CloudDriveDetectionOrderTest, AnUnreadableHomeFindsNothing)
{
    test::TempDir home;
    // The folder named here was not created, so detection must treat a home it cannot list as one
    // without sync folders.
    EXPECT_FALSE(detect(CloudDriveKind::oneDrive, home(QStringLiteral("missing"))));
    EXPECT_FALSE(detect(CloudDriveKind::dropbox, home(QStringLiteral("missing"))));
}

struct AccountCase
{
    const char* name;
    const char* account;
    const char* token;
    // Empty when the form is accepted; the kept values below are compared in that case alone.
    const char* error;
    const char* keptAccount;
    const char* keptToken;
};

class CloudDriveAccountTest : public ::testing::TestWithParam<AccountCase>
{
};

TEST_P(CloudDriveAccountTest, TheAccountIsTrimmedOfSpacesAndTheTokenTakenAsTyped)
{
    const Account result
        = account({QString::fromUtf8(GetParam().account), QString::fromUtf8(GetParam().token)});
    EXPECT_EQ(result.error, QString::fromUtf8(GetParam().error));
    // A refused form has no kept values worth comparing, so the test ends after the message.
    if (*GetParam().error)
        return;
    EXPECT_EQ(result.account, QString::fromUtf8(GetParam().keptAccount));
    EXPECT_EQ(result.accessToken, QString::fromUtf8(GetParam().keptToken));
}

// Trimming comes before the check for emptiness: an account of a space, a tab, a no-break space
// and an em space is reported as missing. A line break is not trimmed, so "ann\n" is kept whole.
// The token is not trimmed at all, so two spaces count as a token.
INSTANTIATE_TEST_SUITE_P(
    Forms, CloudDriveAccountTest,
    ::testing::Values(
        AccountCase{"BothEmptyNamesTheAccountFirst", "", "", "Please enter an account ID", "", ""},
        AccountCase{"AccountOfSpaces", " \t\u00a0\u2003", "tok", "Please enter an account ID", "", ""},
        AccountCase{"NoToken", "ann", "", "Please enter an access token", "", ""},
        AccountCase{"TokenOfSpacesIsSentUnchanged", "ann", "  ", "", "ann", "  "},
        AccountCase{"UnicodeSpacesAndTabsGo", "\u2003\tann@example.com\u00a0 ", " tok ", "",
                    "ann@example.com", " tok "},
        AccountCase{"LineBreaksStay", "ann\n", "tok", "", "ann\n", "tok"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CloudDriveSyncFolderProviderTest, IsMadeOnTheFolderFoundAgainOrNotAtAll)
{
    test::TempDir home;
    CloudDriveEnvironment environment;
    environment.home = home.path();
    // The home is still empty, so the result is a null provider and not one pointing at a missing
    // folder.
    EXPECT_FALSE(syncFolderProvider(CloudDriveKind::dropbox, environment));

    // Writing the file also brings the Dropbox folder into being. The same environment now yields
    // a provider, which shows that detection runs again on each call.
    home.file(QStringLiteral("Dropbox/notes.txt"), "n");
    const std::shared_ptr<CloudDriveProvider> provider
        = syncFolderProvider(CloudDriveKind::dropbox, environment);
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->displayName(), QStringLiteral("Dropbox: Local"));
    // The provider's root is the sync folder, so /notes.txt after connecting is the file written
    // under Dropbox above.
    provider->connect();
    EXPECT_EQ(provider->read(QStringLiteral("/notes.txt")), QByteArray("n"));

    // Dropbox stays in place beside the new folder, so the requested kind must decide which one is
    // used. The suffix after the dash becomes the account in the display name.
    home.mkdir(QStringLiteral("OneDrive-Work"));
    const auto oneDrive = syncFolderProvider(CloudDriveKind::oneDrive, environment);
    ASSERT_TRUE(oneDrive);
    EXPECT_EQ(oneDrive->displayName(), QStringLiteral("OneDrive: Work"));
}

}  // namespace
