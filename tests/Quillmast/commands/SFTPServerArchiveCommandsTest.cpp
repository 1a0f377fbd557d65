/*
 * Runs archive creation and extraction on a pane that shows a folder of an SFTP account, from the
 * registered command down to the files left on the server. A test writes files into the account
 * and hands them over, points the active pane at the folder, marks rows, queues the alerts it
 * expects and then starts the command. The outcome is read in three places: the activity list, the
 * alerts recorded by the prompter and the account's folder itself. Tools on the server do the
 * work, so tests wait for activities to end and for rows to appear, not just for the command to
 * return.
 */
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/items/ArchiveCompression.h"
#include "Quillmast/model/items/ArchiveCreationCommand.h"
#include "Quillmast/model/items/ArchiveExtraction.h"
#include "Quillmast/model/items/ServerArchiveCommands.h"
#include "Quillmast/model/menu/MenuValidator.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"
#include "tests/Quillmast/commands/PaneToolsFixture.h"
#include "tests/TessalCore/sftp/PeerAccount.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test::PeerAccount;

// In milliseconds. Replaces the 5000 that run() uses by default wherever a server tool has to
// finish; a wait whose condition holds earlier ends earlier.
constexpr int kServerWait = 60000;

// The active pane shows a folder of qmpass on the private sshd; the
// archive commands are registered as the window registers them.
class SFTPServerArchiveCommandsTest : public test::PaneToolsFixture
{
protected:
    void SetUp() override
    {
        // Without a working account the tests below mean nothing, so its failure is dealt with
        // before any command is registered.
        if (!m_account.failure().isEmpty())
            QM_PEER_DID_NOT_START(m_account.failure());
        m_extraction.registerOn(m_registry);
        m_compression.registerOn(m_registry);
        m_creation.registerOn(m_registry);
    }

    // Waits for the switch to finish, so callers can mark rows right after it. Files must be in
    // the account before this call, because the tests look up their rows without another refresh.
    void showServerFolder()
    {
        // The account outlives the pane's use of its provider.
        const std::shared_ptr<TessalProvider> provider(&m_account.provider(), [](TessalProvider*) {});
        QCoro::waitFor(pane().switchProvider(provider, m_account.folder(), std::nullopt, false));
    }

    // Holds when exactly count activities exist and none is running. Failed and cancelled ones
    // count as ended, so callers check the status separately. The exact count also keeps a wait
    // from passing too early: before the first activity appears the list is empty, and "none is
    // running" alone would already be true.
    bool allEnded(qsizetype count) const
    {
        const QList<ActivityItem> items = m_activities.activities();
        return items.size() == count
            && std::none_of(items.begin(), items.end(),
                            [](const ActivityItem& item) { return item.status == ActivityStatus::running; });
    }

    // "[1]" and "-x" in the zip, "Photos 1/a.jpg" in the tar.gz.
    void makeArchives()
    {
        m_account.run(QStringLiteral("mkdir"), {QStringLiteral("-p"), QStringLiteral("src/Photos 1")});
        m_account.write(QStringLiteral("src/[1]"), "one");
        m_account.write(QStringLiteral("src/-x"), "dash");
        m_account.write(QStringLiteral("src/Photos 1/a.jpg"), "jpeg");
        // The quotes keep the shell from taking [1] as a pattern, and "./" keeps zip from reading
        // -x as an option. Removing src at the end leaves just the two archives, so a member found
        // later in the folder must come from an extraction.
        m_account.run(QStringLiteral("sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("cd src && zip -q ../pack.zip -- '[1]' ./-x && "
                                      "tar -czf '../Photos 1.tar.gz' -- 'Photos 1' && "
                                      "cd .. && rm -r src")});
        // Comes after the last write. A test that adds more files afterwards hands over again
        // before it shows the folder.
        m_account.handOver();
    }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The commands keep references and pointers to the activities and to each other, so
    // each must stand below what it uses.
    PeerAccount m_account{QStringLiteral("qmpass"), test::currentTestFolderName(QStringLiteral("archives-"))};
    ActivityManager m_activities{m_clock};
    ServerArchiveCommands m_commands{*m_window, m_prompter, m_defaults, m_activities, nullptr};
    ArchiveExtraction m_extraction{*m_window, {&m_context, nullptr, &m_commands}};
    ArchiveCompression m_compression{*m_window, {&m_context, &m_commands}};
    // Unlike the two above, it gets no pointer to the server commands, in line with the refusal on
    // a server pane that the first test expects.
    ArchiveCreationCommand m_creation{*m_window, {&m_context, {}}};
};

// Checks the same registry against a local pane and then a server pane. The menu entry is disabled
// on the server, yet running the command directly still answers with an alert that gives the
// reason.
TEST_F(SFTPServerArchiveCommandsTest, CreateArchiveIsNotAvailableOnAServerPaneExtractIsOnEveryPane)
{
    // A plain text file is enough here: availability of extracting does not depend on the item
    // being an archive.
    cursorOn(pane(), QStringLiteral("a.txt"));
    EXPECT_TRUE(m_registry.isAvailable(CommandId::extractArchive));

    m_account.write(QStringLiteral("pack.zip"), "not really");
    m_account.handOver();
    showServerFolder();
    cursorOn(pane(), QStringLiteral("pack.zip"));
    m_prompter.expect(QStringLiteral("Create Archive Isn't Available Here"), AlertAnswer::button(0));

    EXPECT_TRUE(m_registry.isAvailable(CommandId::extractArchive));
    EXPECT_FALSE(MenuValidator(m_defaults)
                     .validate(entry(QStringLiteral("Create Archive…")), m_window.get(),
                               QStringLiteral("modern"), m_registry)
                     .enabled);
    // The condition is trivially true, so run() waits just until the queued alert has been
    // answered.
    ASSERT_NO_FATAL_FAILURE(run(CommandId::createArchive, [] { return true; }));
    EXPECT_EQ(m_prompter.asked().first().informativeText,
              QStringLiteral("Create Archive works on files on this computer. It isn't available on servers, "
                             "cloud storage or inside archives."));
}

// The stored format decides what the pop-up shows first, and cancelling must leave no trace: no
// activity, no window request, no new file and no change to the stored format.
TEST_F(SFTPServerArchiveCommandsTest, TheChooserPreselectsTheLastFormatAndCancelStartsNothing)
{
    m_account.write(QStringLiteral("[1]"), "one");
    m_account.handOver();
    m_defaults.set(ServerArchiveCommands::formatKey, QStringLiteral("tar.xz"));
    showServerFolder();
    select(pane(), {QStringLiteral("[1]")});
    // Button 1 is Cancel, and 0 is the pop-up position of .tar.gz. The position differs from the
    // stored tar.xz on purpose: if cancelling saved the choice, the check of the stored format
    // below would fail.
    m_prompter.expect(QStringLiteral("Compress on Server"), AlertAnswer::choice(1, 0));
    const QSignalSpy shown(&m_activities, &ActivityManager::windowRequested);

    ASSERT_NO_FATAL_FAILURE(run(CommandId::compress, [] { return true; }));

    EXPECT_EQ(shown.count(), 0);

    const Alert& chooser = m_prompter.asked().first();
    EXPECT_EQ(chooser.buttonTitles(), (QStringList{QStringLiteral("Compress"), QStringLiteral("Cancel")}));
    EXPECT_FALSE(chooser.textField.has_value());
    ASSERT_TRUE(chooser.popUp.has_value());
    EXPECT_EQ(chooser.popUp->titles,
              (QStringList{QStringLiteral(".tar.gz (gzip \u2014 works everywhere)"),
                           QStringLiteral(".tar.bz2 (bzip2 \u2014 smaller, slower)"),
                           QStringLiteral(".tar.xz (xz \u2014 smallest, slowest)"),
                           QStringLiteral(".zip (needs zip on the server)")}));
    // tar.xz is the third title, hence position 2.
    EXPECT_EQ(chooser.popUp->selected, 2);
    EXPECT_EQ(m_defaults.string(ServerArchiveCommands::formatKey), QStringLiteral("tar.xz"));
    EXPECT_TRUE(m_activities.activities().isEmpty());
    EXPECT_EQ(m_account.names(), QStringList{QStringLiteral("[1]")});
}

// Two archives of different kinds are marked together; they are grouped by tool, and each group
// gets its own activity.
TEST_F(SFTPServerArchiveCommandsTest, ExtractUnpacksEachArchiveOnTheServerOneActivityPerTool)
{
    makeArchives();
    showServerFolder();
    select(pane(), {QStringLiteral("pack.zip"), QStringLiteral("Photos 1.tar.gz")});

    ASSERT_TRUE(m_registry.run(CommandId::extractHere));
    // The row of "-x" comes from the zip, which is unpacked last, so waiting for it also proves
    // that the pane was relisted after the second tool.
    ASSERT_TRUE(QTest::qWaitFor([this] { return allEnded(2) && rowOf(pane(), QStringLiteral("-x")) >= 0; },
                                kServerWait));

    EXPECT_EQ(m_account.read(QStringLiteral("[1]")), "one");
    EXPECT_EQ(m_account.read(QStringLiteral("-x")), "dash");
    EXPECT_EQ(m_account.read(QStringLiteral("Photos 1/a.jpg")), "jpeg");
    const QList<ActivityItem> activities = m_activities.activities();
    // Newest first: the tar group ran before the zip group.
    EXPECT_EQ(activities.at(1).operation, QStringLiteral("Extract (tar, remote)"));
    EXPECT_EQ(activities.at(1).source, m_account.path(QStringLiteral("Photos 1.tar.gz")));
    EXPECT_EQ(activities.at(0).operation, QStringLiteral("Extract (unzip, remote)"));
    EXPECT_EQ(activities.at(0).status, ActivityStatus::completed);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

// The zip holds "[1]" and "-x", and the folder already has a "[1]" with other content. The
// existing file must survive and the archive must count as failed.
TEST_F(SFTPServerArchiveCommandsTest, ExtractNeverReplacesAFileAndSaysWhichArchiveFailed)
{
    makeArchives();
    m_account.write(QStringLiteral("[1]"), "mine");
    m_account.handOver();
    showServerFolder();
    cursorOn(pane(), QStringLiteral("pack.zip"));
    m_prompter.expect(QStringLiteral("Extraction Failed"), AlertAnswer::button(0));

    ASSERT_NO_FATAL_FAILURE(run(
        CommandId::extractArchive, [this] { return allEnded(1); }, kServerWait));
    // Guards the first() calls below, which need a non-empty list.
    ASSERT_FALSE(m_prompter.asked().isEmpty());

    EXPECT_EQ(m_account.read(QStringLiteral("[1]")), "mine");
    // "-x" clashes with nothing, yet it must be missing too: an archive that fails leaves none of
    // its members in the folder.
    EXPECT_FALSE(m_account.exists(QStringLiteral("-x")));
    EXPECT_TRUE(m_prompter.asked().first().informativeText.startsWith(QStringLiteral("pack.zip: ")));
    EXPECT_EQ(m_activities.activities().first().status, ActivityStatus::failed);
    // The count is of archives, not members: one archive with two members was chosen and it
    // failed, so the text is "1 of 1".
    EXPECT_EQ(m_activities.activities().first().error, QStringLiteral("1 of 1 failed"));
}

// "slow.tar" is a named pipe that the test holds open without writing: tar
// on the server waits for its bytes, so the extraction surely runs when its
// activity is cancelled.
TEST_F(SFTPServerArchiveCommandsTest, CancelOnTheActivityEndsTheExtractionAndStartsNoFurtherTool)
{
    makeArchives();
    const QByteArray pipe = PathCodec::encode(m_account.path(QStringLiteral("slow.tar")));
    // The account's folder is reachable as a local path, so the pipe can be made with a plain
    // system call on the encoded name.
    ASSERT_EQ(::mkfifo(pipe.constData(), 0644), 0);
    m_account.handOver();
    showServerFolder();
    select(pane(), {QStringLiteral("slow.tar"), QStringLiteral("pack.zip")});

    // Started directly instead of through the registry, because the test needs the task itself: it
    // acts while the extraction is under way and waits for its end later.
    QCoro::Task<> extracting = m_extraction.extractArchives(pane().selectedItems(), pane());
    // Opens once tar has opened the pipe for reading.
    int writer = -1;
    // With O_NONBLOCK the open fails at once while nobody reads the pipe, and qWaitFor tries
    // again. A blocking open would stop the event loop that the extraction needs in order to reach
    // tar.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
        kServerWait));
    // Just the tar group has an activity so far; the zip group would add a second one if it were
    // started.
    ASSERT_EQ(m_activities.activities().size(), 1);
    m_activities.cancelActivity(m_activities.activities().first().id);
    // The writer stays open until the task has ended. Closing it sooner would give tar an end of
    // file, and the extraction could then end by itself instead of by the cancel.
    QCoro::waitFor(std::move(extracting));
    ::close(writer);

    // A cancel is not a failure: the status differs and no alert is shown.
    EXPECT_EQ(m_activities.activities().first().status, ActivityStatus::cancelled);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    // Neither the zip's members nor a private folder.
    EXPECT_EQ(m_account.names(),
              (QStringList{QStringLiteral("Photos 1.tar.gz"), QStringLiteral("pack.zip"),
                           QStringLiteral("slow.tar")}));
}

// The refusal comes before an activity is created, so the list stays empty and the alert is the
// whole answer.
TEST_F(SFTPServerArchiveCommandsTest, ExtractOnAFileThatIsNoArchiveSaysSo)
{
    m_account.write(QStringLiteral("notes.xz"), "x");
    m_account.handOver();
    showServerFolder();
    cursorOn(pane(), QStringLiteral("notes.xz"));
    m_prompter.expect(QStringLiteral("Not an Archive"), AlertAnswer::button(0));

    ASSERT_NO_FATAL_FAILURE(run(
        CommandId::extractArchive, [] { return true; }, kServerWait));

    EXPECT_TRUE(m_activities.activities().isEmpty());
}

TEST_F(SFTPServerArchiveCommandsTest, AFailedServerCompressionFailsItsActivityAndWarnsWithItsReason)
{
    m_account.write(QStringLiteral("gone.txt"), "x");
    m_account.handOver();
    showServerFolder();
    select(pane(), {QStringLiteral("gone.txt")});
    // Removed after it was marked, so the pane still offers the item and the compression gets as
    // far as failing on the server.
    m_account.run(QStringLiteral("rm"), {QStringLiteral("gone.txt")});
    // The answers are queued in the order the alerts appear: Compress with .tar.gz first, then the
    // button that closes the warning.
    m_prompter.expect(QStringLiteral("Compress on Server"), AlertAnswer::choice(0, 0))
        .expect(QStringLiteral("Compression Failed"), AlertAnswer::button(0));

    ASSERT_NO_FATAL_FAILURE(run(
        CommandId::compress, [this] { return m_prompter.asked().size() == 2; }, kServerWait));

    const ActivityItem activity = m_activities.activities().first();
    EXPECT_EQ(activity.status, ActivityStatus::failed);
    const Alert& warning = m_prompter.asked().last();
    EXPECT_EQ(warning.style, AlertStyle::warning);
    ASSERT_TRUE(activity.error.has_value());
    EXPECT_FALSE(activity.error->isEmpty());
    // The reason's wording is not fixed here, since it may come from the server's tool; what
    // counts is that the activity and the warning carry the same text.
    EXPECT_EQ(warning.informativeText, *activity.error);
}

// The format is the chooser's pop-up position; the archive is named after
// the item, or several after the folder + " Archive" (archive empty).
struct CreateCase
{
    // Becomes part of the test's name, so it may hold just letters, digits and underscores.
    const char* name;
    QStringList items;
    int formatPosition;
    QString archive;
    // The members as the tool lists them, sorted and joined with commas; a folder keeps its
    // trailing slash.
    QString listing;
    // Serves as the stored default, as the extension of a derived archive name and as the choice
    // of listing tool.
    QString rawFormat;
};

class SFTPServerCreateArchiveTest : public SFTPServerArchiveCommandsTest,
                                    public ::testing::WithParamInterface<CreateCase>
{
};

// Every case writes the same three items but marks some of them, so a member that was not marked
// would show up in the listing.
TEST_P(SFTPServerCreateArchiveTest, CreatesTheArchiveBesideTheItemsAndRelistsThePane)
{
    const CreateCase& c = GetParam();
    m_account.run(QStringLiteral("mkdir"), {QStringLiteral("Photos 1")});
    m_account.write(QStringLiteral("Photos 1/a.jpg"), "jpeg");
    m_account.write(QStringLiteral("[1]"), "one");
    m_account.write(QStringLiteral("-x"), "dash");
    m_account.handOver();
    showServerFolder();
    select(pane(), c.items);
    m_prompter.expect(QStringLiteral("Compress on Server"), AlertAnswer::choice(0, c.formatPosition));
    // Two marked items in a folder named "f" with the format zip give "f Archive.zip".
    const QString archiveName = c.archive.isEmpty()
        ? LocalPath::lastComponent(m_account.folder()) + QStringLiteral(" Archive.") + c.rawFormat
        : c.archive;
    const QSignalSpy shown(&m_activities, &ActivityManager::windowRequested);

    // The test never refreshes the pane, so the new row can appear only if the command relists it.
    ASSERT_NO_FATAL_FAILURE(run(
        CommandId::compress, [&] { return allEnded(1) && rowOf(pane(), archiveName) >= 0; }, kServerWait));

    // The Activity window opened once, as the compression started.
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(m_activities.activities().first().operation, QStringLiteral("Compress"));

    // This test stored no format, so the pop-up starts at the first entry, also in the zip case
    // that then picks position 3.
    EXPECT_EQ(m_prompter.asked().first().popUp->selected, 0);
    EXPECT_EQ(m_activities.activities().first().status, ActivityStatus::completed);
    EXPECT_EQ(m_defaults.string(ServerArchiveCommands::formatKey), c.rawFormat);
    // The prefix keeps the tool from reading the name as an option, whatever it starts with.
    const QString archive = QStringLiteral("./") + archiveName;
    // The -z flag fits gzip only; a case for tar.bz2 or tar.xz needs another flag here.
    const QString listing = c.rawFormat == QLatin1String("zip")
        ? QString::fromUtf8(m_account.run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}))
        : QString::fromUtf8(m_account.run(QStringLiteral("tar"), {QStringLiteral("-tzf"), archive}));
    QStringList names;
    // Members may be stored as "./-x" or "-x"; both become "-x", so the expected text does not
    // depend on how the items were passed.
    for (QString name : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        names << (name.startsWith(QLatin1String("./")) ? name.mid(2) : name);
    // Sorted by character code, which puts "-x" before "[1]" whatever order the tool listed them
    // in.
    names.sort();
    EXPECT_EQ(names.join(QLatin1Char(',')), c.listing);
}

INSTANTIATE_TEST_SUITE_P(Formats, SFTPServerCreateArchiveTest,
                         ::testing::Values(CreateCase{"TarGzOfAFolder",
                                                      {QStringLiteral("Photos 1")},
                                                      0,
                                                      QStringLiteral("Photos 1.tar.gz"),
                                                      QStringLiteral("Photos 1/,Photos 1/a.jpg"),
                                                      QStringLiteral("tar.gz")},
                                           CreateCase{"ZipOfNamesLikeOptions",
                                                      {QStringLiteral("[1]"), QStringLiteral("-x")},
                                                      3,
                                                      QString(),
                                                      QStringLiteral("-x,[1]"),
                                                      QStringLiteral("zip")}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
