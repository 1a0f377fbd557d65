/*
 * Tests the stored transfer settings and the rules built on them: defaults, limits on stored
 * numbers, a one-time copy of an old speed limit, transfer directions, and the Unicode form of
 * uploaded names. Most tests write raw values to the user defaults and read them through the
 * settings object, or the other way round, so both the stored form and the reading are pinned
 * down. The name tests use a fake server folder that records its calls, which shows both the
 * chosen name and the questions asked to find it. The last tests cover the diagnostic log, the
 * policy texts and the list of speed choices.
 */
#include "Quillmast/model/transfer/TransferSettings.h"

#include "TessalCore/core/MountBackedProvider.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace transferSettingsTest {

namespace {

// "é" as one code point and as "e" with a combining accent.
const QString composed = QStringLiteral("caf\u00e9.txt");
// Both forms look the same on screen but are unequal as QString values. Normalization form C turns
// this one into the composed one.
const QString decomposed = QStringLiteral("cafe\u0301.txt");

// A mounted share: its paths lie under a local folder.
class MountedShare : public test::FakeListingProvider, public MountBackedProvider
{
public:
    std::optional<QString> resolvedLocalPath(const QString& path) const override
    {
        return QStringLiteral("/mnt/share") + path;
    }
};

// A server folder that holds the items the test names, and records what it is asked.
class ServerFolder : public test::FakeListingProvider
{
public:
    QSet<QString> items;
    bool refusesMoves = false;
    // Compared as a whole list, so an extra, missing or reordered server call fails the test.
    QStringList calls;

    bool exists(const QString& path) override
    {
        calls << QStringLiteral("exists ") + path;
        return items.contains(path);
    }
    void mv(const QString& source, const QString& destination, bool overwrite,
            const ProgressCallback&) override
    {
        // Recorded before the refusal, so a refused move still shows up in the calls. The
        // overwrite flag is only noted as "over" or "keep" and does not change what the fake does.
        calls << QStringLiteral("mv %1 %2 %3").arg(source, destination, overwrite ? "over" : "keep");
        if (refusesMoves)
            throw TessalError::permissionDenied(source);
        items.remove(source);
        items.insert(destination);
    }
};

// The settings object works on the same defaults as the tests, so a value written on one side is
// seen on the other without a reload.
class TransferSettingsTest : public ::testing::Test
{
protected:
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    TransferSettings m_settings{m_defaults};
};

TEST_F(TransferSettingsTest, NothingStoredGivesTheDefaults)
{
    EXPECT_EQ(m_settings.fileConflictPolicy(), FileConflictPolicy::ask);
    EXPECT_EQ(m_settings.folderConflictPolicy(), FolderConflictPolicy::ask);
    EXPECT_FALSE(m_settings.resumeInterruptedTransfers());
    EXPECT_TRUE(m_settings.normalizeUploadNames());
    // Zero simultaneous transfers means no limit, not that nothing may run.
    EXPECT_EQ(m_settings.maxSimultaneousTransfers(), 0);
    EXPECT_FALSE(m_settings.autoRetryEnabled());
    EXPECT_EQ(m_settings.maxRetries(), 3);
    EXPECT_EQ(m_settings.localLimit(), 0);
    EXPECT_EQ(m_settings.uploadLimit(), 0);
    EXPECT_EQ(m_settings.downloadLimit(), 0);
}

TEST_F(TransferSettingsTest, PoliciesRoundTripAsTheirRawText)
{
    m_settings.setFileConflictPolicy(FileConflictPolicy::replaceIfNewer);
    m_settings.setFolderConflictPolicy(FolderConflictPolicy::merge);
    EXPECT_EQ(m_defaults.string(TransferSettings::fileConflictPolicyKey), "replaceIfNewer");
    EXPECT_EQ(m_defaults.string(TransferSettings::folderConflictPolicyKey), "merge");
    EXPECT_EQ(m_settings.fileConflictPolicy(), FileConflictPolicy::replaceIfNewer);
    EXPECT_EQ(m_settings.folderConflictPolicy(), FolderConflictPolicy::merge);
}

// The text is a valid file policy but has no folder counterpart. Falling back to ask leaves the
// decision to the user instead of replacing anything.
TEST_F(TransferSettingsTest, AFolderPolicyTextOfTheFileKindReadsAsAsk)
{
    m_defaults.set(TransferSettings::folderConflictPolicyKey, QStringLiteral("replaceIfNewer"));
    EXPECT_EQ(m_settings.folderConflictPolicy(), FolderConflictPolicy::ask);
}

// A row stores a single key, but both getters are checked. The one whose key was not touched must
// still give its default, 0 transfers or 3 retries.
struct ClampCase
{
    const char* name;
    QString key;
    QVariant stored;
    int simultaneous;
    int retries;
};

// The base fixture already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class TransferSettingsClampTest : public TransferSettingsTest, public ::testing::WithParamInterface<ClampCase>
{
};

TEST_P(TransferSettingsClampTest, StoredCountsAreBroughtIntoRangeOnRead)
{
    m_defaults.set(GetParam().key, GetParam().stored);
    EXPECT_EQ(m_settings.maxSimultaneousTransfers(), GetParam().simultaneous);
    EXPECT_EQ(m_settings.maxRetries(), GetParam().retries);
}

// Numbers are moved to the nearest bound, 0 to 10 for transfers and 1 to 10 for retries: -3
// becomes 0, 25 becomes 10, and 0 retries become 1. A value of another type is not converted but
// gives the default, so the text "7" reads as 3 retries.
INSTANTIATE_TEST_SUITE_P(
    Stored, TransferSettingsClampTest,
    ::testing::Values(
        ClampCase{"simultaneousNegative", TransferSettings::maxSimultaneousKey, qint64(-3), 0, 3},
        ClampCase{"simultaneousTooMany", TransferSettings::maxSimultaneousKey, qint64(25), 10, 3},
        ClampCase{"simultaneousInRange", TransferSettings::maxSimultaneousKey, qint64(4), 4, 3},
        ClampCase{"simultaneousText", TransferSettings::maxSimultaneousKey, QStringLiteral("5"), 0, 3},
        ClampCase{"retriesZero", TransferSettings::maxRetriesKey, qint64(0), 0, 1},
        ClampCase{"retriesTooMany", TransferSettings::maxRetriesKey, qint64(25), 0, 10},
        ClampCase{"retriesText", TransferSettings::maxRetriesKey, QStringLiteral("7"), 0, 3},
        ClampCase{"retriesBoolean", TransferSettings::maxRetriesKey, true, 0, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferSettingsTest, ANegativeStoredLimitReadsAsNoLimit)
{
    // The marker stops the migration from running on the first read, so the getters meet the
    // negative values just as they were stored.
    m_defaults.set(TransferSettings::limitsMigratedKey, true);
    for (const QString& key : {TransferSettings::localLimitKey, TransferSettings::uploadLimitKey,
                               TransferSettings::downloadLimitKey})
        m_defaults.set(key, qint64(-5));

    EXPECT_EQ(m_settings.localLimit(), 0);
    EXPECT_EQ(m_settings.uploadLimit(), 0);
    EXPECT_EQ(m_settings.defaultLimit(TransferDirection::remoteToRemote), 0);
}

// The raw values are read back here, which proves that the setters limit a value before storing it
// and do not leave that to the getters.
TEST_F(TransferSettingsTest, SettersStoreClampedValues)
{
    m_settings.setMaxSimultaneousTransfers(25);
    m_settings.setMaxRetries(0);
    m_settings.setUploadLimit(-5);
    EXPECT_EQ(m_defaults.integer(TransferSettings::maxSimultaneousKey), 10);
    EXPECT_EQ(m_defaults.integer(TransferSettings::maxRetriesKey), 1);
    EXPECT_EQ(m_defaults.integer(TransferSettings::uploadLimitKey), 0);
}

TEST_F(TransferSettingsTest, ANonBooleanNormaliseValueReadsAsOn)
{
    // The integer 0 is not a boolean, so it must give the default of on instead of being taken for
    // false.
    m_defaults.set(TransferSettings::normalizeUploadNamesKey, qint64(0));
    EXPECT_TRUE(m_settings.normalizeUploadNames());
    m_settings.setNormalizeUploadNames(false);
    EXPECT_FALSE(m_settings.normalizeUploadNames());
}

TEST_F(TransferSettingsTest, RetryBudgetIsZeroWhileAutoRetryIsOff)
{
    m_settings.setMaxRetries(7);
    // The stored 7 has no effect while automatic retry is off. With the key removed and retry
    // turned on, the default of 3 becomes the budget.
    EXPECT_EQ(m_settings.automaticRetryBudget(), 0);
    m_defaults.remove(TransferSettings::maxRetriesKey);
    m_settings.setAutoRetryEnabled(true);
    EXPECT_EQ(m_settings.automaticRetryBudget(), 3);
}

TEST_F(TransferSettingsTest, MigrationCopiesTheOldLocalLimitOnce)
{
    m_defaults.set(TransferSettings::localLimitKey, qint64(1048576));

    // This read sets off the migration, which copies the old value to both the upload and the
    // download key. The download value is then read raw to show that it was really stored, and the
    // local limit keeps its own value.
    EXPECT_EQ(m_settings.uploadLimit(), 1048576);
    EXPECT_EQ(m_defaults.integer(TransferSettings::downloadLimitKey), 1048576);
    EXPECT_TRUE(m_defaults.boolForKey(TransferSettings::limitsMigratedKey));
    EXPECT_EQ(m_settings.localLimit(), 1048576);
}

// With nothing to copy the marker is set all the same. A local limit chosen later therefore stays
// local and does not spread to uploads.
TEST_F(TransferSettingsTest, MigrationWithoutALocalLimitOnlyMarksItselfDone)
{
    m_defaults.set(TransferSettings::localLimitKey, qint64(0));
    EXPECT_EQ(m_settings.downloadLimit(), 0);
    EXPECT_TRUE(m_defaults.boolForKey(TransferSettings::limitsMigratedKey));

    m_defaults.set(TransferSettings::localLimitKey, qint64(5242880));
    EXPECT_EQ(m_settings.uploadLimit(), 0);
    EXPECT_FALSE(m_defaults.contains(TransferSettings::uploadLimitKey));
}

// What counts is whether the key is present, not its value. A stored upload limit of 0 is a choice
// of no limit and must survive, while the absent download limit is filled from the local one.
TEST_F(TransferSettingsTest, MigrationNeverOverwritesAPresentLimit)
{
    m_defaults.set(TransferSettings::uploadLimitKey, qint64(0));
    m_defaults.set(TransferSettings::localLimitKey, qint64(5242880));

    EXPECT_EQ(m_settings.uploadLimit(), 0);
    EXPECT_EQ(m_settings.downloadLimit(), 5242880);
}

struct RemoteLimitCase
{
    qint64 upload;
    qint64 download;
    qint64 expected;
};

class RemoteToRemoteLimitTest : public TransferSettingsTest,
                                public ::testing::WithParamInterface<RemoteLimitCase>
{
};

// Zero means unlimited, so a plain minimum would be wrong: 10485760 and 0 must give 10485760. With
// both set, the smaller one applies, and two zeros leave the transfer unlimited.
TEST_P(RemoteToRemoteLimitTest, TheStricterConfiguredLimitApplies)
{
    m_settings.setUploadLimit(GetParam().upload);
    m_settings.setDownloadLimit(GetParam().download);
    EXPECT_EQ(m_settings.defaultLimit(TransferDirection::remoteToRemote), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Limits, RemoteToRemoteLimitTest,
                         ::testing::Values(RemoteLimitCase{10485760, 5242880, 5242880},
                                           RemoteLimitCase{10485760, 0, 10485760},
                                           RemoteLimitCase{0, 5242880, 5242880}, RemoteLimitCase{0, 0, 0}));

// The first argument is the source and the second the destination. One server object on both sides
// still counts as remote to remote.
TEST_F(TransferSettingsTest, DirectionCountsOnlyTheLocalProviderAsLocal)
{
    LocalProvider home(m_dir(QStringLiteral("a")));
    LocalProvider other(m_dir(QStringLiteral("b")));
    SFTPProvider server(SFTPConnectionConfig{});

    EXPECT_EQ(TransferSettings::direction(home, other), TransferDirection::local);
    EXPECT_EQ(TransferSettings::direction(home, server), TransferDirection::upload);
    EXPECT_EQ(TransferSettings::direction(server, home), TransferDirection::download);
    EXPECT_EQ(TransferSettings::direction(server, server), TransferDirection::remoteToRemote);
}

TEST_F(TransferSettingsTest, UploadNamesAreComposedOnlyForServersThatKeepNamesAsSent)
{
    LocalProvider local(m_dir.path());
    FTPProvider ftp;
    SFTPProvider sftp(SFTPConnectionConfig{});
    MountedShare share;

    // With a single provider, the destination decides. The local disk and the mounted share keep
    // the name as it is, because their paths lie in a local file system.
    EXPECT_EQ(m_settings.uploadName(decomposed, ftp), composed);
    EXPECT_EQ(m_settings.uploadName(decomposed, sftp), composed);
    EXPECT_EQ(m_settings.uploadName(decomposed, local), decomposed);
    EXPECT_EQ(m_settings.uploadName(decomposed, share), decomposed);
    // With two providers the source comes first. A mounted share counts like the local disk here,
    // so names from it are composed on the way to a server.
    EXPECT_EQ(m_settings.uploadName(decomposed, local, ftp), composed);
    EXPECT_EQ(m_settings.uploadName(decomposed, share, ftp), composed);
    // Names that come from another server are already in that server's form.
    EXPECT_EQ(m_settings.uploadName(decomposed, sftp, ftp), decomposed);
    EXPECT_EQ(m_settings.uploadName(decomposed, sftp, ftp, QStringLiteral("/up"), true), decomposed);

    m_settings.setNormalizeUploadNames(false);
    EXPECT_EQ(m_settings.uploadName(decomposed, ftp), decomposed);
    // Turning the setting off wins over everything else, also in the form that takes a folder.
    EXPECT_EQ(m_settings.uploadName(decomposed, local, ftp, QStringLiteral("/up"), true), decomposed);
}

TEST_F(TransferSettingsTest, TheFolderFormComposesTheNameWhenTheServerHoldsNeitherForm)
{
    LocalProvider local(m_dir.path());
    FTPProvider ftp;
    EXPECT_EQ(m_settings.uploadName(decomposed, local, ftp, QStringLiteral("/up"), true), composed);
}

struct ReconcileCase
{
    const char* name;
    QString requested;
    // Tells the function whether the target folder is already on the server. When false, there is
    // nothing to look up and no call may be made.
    bool folderExists;
    QSet<QString> items;
    bool refusesMoves;
    QString expected;
    QStringList calls;
};

class UploadNameReconcileTest : public ::testing::TestWithParam<ReconcileCase>
{
};

TEST_P(UploadNameReconcileTest, ChoosesTheNameAgainstWhatTheFolderHolds)
{
    ServerFolder server;
    server.items = GetParam().items;
    server.refusesMoves = GetParam().refusesMoves;
    // The function takes the composed name ready made, so the test derives it from the requested
    // one. For a name that is composed already, the two are equal.
    const QString candidate = GetParam().requested.normalized(QString::NormalizationForm_C);

    EXPECT_EQ(TransferSettings::reconciledUploadName(GetParam().requested, candidate, server,
                                                     QStringLiteral("/up"), GetParam().folderExists),
              GetParam().expected);
    EXPECT_EQ(server.calls, GetParam().calls);
}

// The composed form is looked up first, and finding it ends the search after one call. If only the
// decomposed form is there, it is renamed without overwriting, so the upload meets the existing
// item instead of adding a twin that looks the same. If that rename is refused, the decomposed
// name is used, which again hits the existing item. In the newFolder row the listed item is
// ignored, because the folder is said not to exist.
INSTANTIATE_TEST_SUITE_P(
    Names, UploadNameReconcileTest,
    ::testing::Values(
        ReconcileCase{"alreadyComposed", composed, true, {"/up/" + composed}, false, composed, {}},
        ReconcileCase{"newFolder", decomposed, false, {"/up/" + decomposed}, false, composed, {}},
        ReconcileCase{"composedFormThere",
                      decomposed,
                      true,
                      {"/up/" + composed, "/up/" + decomposed},
                      false,
                      composed,
                      {"exists /up/" + composed}},
        ReconcileCase{"neitherFormThere",
                      decomposed,
                      true,
                      {},
                      false,
                      composed,
                      {"exists /up/" + composed, "exists /up/" + decomposed}},
        ReconcileCase{"decomposedFormRenamed",
                      decomposed,
                      true,
                      {"/up/" + decomposed},
                      false,
                      composed,
                      {"exists /up/" + composed, "exists /up/" + decomposed,
                       "mv /up/" + decomposed + " /up/" + composed + " keep"}},
        ReconcileCase{"renameRefused",
                      decomposed,
                      true,
                      {"/up/" + decomposed},
                      true,
                      decomposed,
                      {"exists /up/" + composed, "exists /up/" + decomposed,
                       "mv /up/" + decomposed + " /up/" + composed + " keep"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferSettingsTest, AValueOfTheWrongTypeIsReportedInTheDiagnosticLog)
{
    DiagnosticLog log(m_dir(QStringLiteral("diagnostic.log")), &m_defaults);
    m_defaults.set(TransferSettings::maxRetriesKey, QStringLiteral("seven"));
    m_defaults.set(TransferSettings::autoRetryKey, true);

    // The text "seven" cannot serve as a count, so the budget is the default 3. Automatic retry
    // has to be on, or the budget would be 0 whatever was stored.
    EXPECT_EQ(TransferSettings(m_defaults, log).automaticRetryBudget(), 3);
    // The lines must reach the file before it is opened below.
    log.flush();
    QFile file(m_dir(QStringLiteral("diagnostic.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray lines = file.readAll();
    EXPECT_TRUE(lines.contains("transferMaxRetries holds a value of the wrong type")) << lines.constData();
    // This key holds a proper boolean, so reading it must leave no line in the log.
    EXPECT_FALSE(lines.contains("transferAutoRetry"));
}

// The titles are collected by walking the list of folder policies, so a changed order fails as
// well as a changed text. "merge" exists only for folders, so reading it as a file policy gives
// nullopt and not some default.
TEST(TransferPoliciesTest, TitlesAndRawValuesFollowTheCaseOrder)
{
    QStringList titles;
    for (FolderConflictPolicy policy : allFolderConflictPolicies)
        titles << title(policy);
    EXPECT_EQ(titles, (QStringList{"Ask", "Merge", "Replace", "Skip", "Keep both (rename)"}));
    EXPECT_EQ(title(FileConflictPolicy::replaceIfNewer), "Replace if newer");
    EXPECT_EQ(fileConflictPolicyFromRaw("keepBoth"), FileConflictPolicy::keepBoth);
    EXPECT_EQ(fileConflictPolicyFromRaw("merge"), std::nullopt);
}

TEST(TransferSettingsOptionsTest, SpeedLimitChoicesAreInMegabytesPerSecond)
{
    const auto& options = TransferSettings::speedLimitOptions();
    // Stops the test on a wrong size, since the lines below index into the list.
    ASSERT_EQ(options.size(), 7u);
    EXPECT_EQ(options.front().label, "Unlimited");
    EXPECT_EQ(options.front().bytesPerSecond, 0);
    EXPECT_EQ(options[2].label, "5 MB/s");
    // A megabyte is 1048576 bytes here, so the last choice is 250 * 1048576 = 262144000.
    EXPECT_EQ(options.back().bytesPerSecond, 262144000);
}

}  // namespace

}  // namespace transferSettingsTest
