/*
 * Tests the journal that keeps a file of work in progress, so that a later start can find what an
 * ended process left unfinished. Records are encoded to the file while work runs and removed when
 * it ends. At the next start, takeInterrupted hands over those whose process is gone, and
 * InterruptedWorkReport cleans up, logs and tells about them. Tests stand in for earlier processes
 * by writing records under chosen process and boot ids, using forked children as dead or live
 * owners.
 */
#include "Quillmast/model/activity/WorkJournal.h"
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/activity/InterruptedWorkReport.h"
#include "Quillmast/model/activity/OperationHistoryManager.h"
#include "Quillmast/model/alerts/Alert.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/runtime/Clock.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Leaves the id, pid and boot id unset. Either begin fills them in, or leftBy does for records of
// another process.
WorkRecord copyInto(const QString& destination, const QString& staging = {})
{
    return WorkRecord{.operation = QStringLiteral("Copy"),
                      .source = QStringLiteral("k1.bin"),
                      .destination = destination,
                      .started = QDateTime(QDate(2026, 12, 19), QTime(15, 4), Qt::UTC),
                      .staging = staging};
}

// A pid that no process has: a child that ended and was reaped.
qint64 endedPid()
{
    const pid_t child = ::fork();
    // The child leaves through _exit so that it runs none of the exit handlers or buffered output
    // copied from the test program. Waiting for it matters too, because an unreaped child still
    // holds its pid and would look alive.
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Another process running this very program, as a second instance would.
class TwinProcess
{
public:
    TwinProcess()
        : m_pid(::fork())
    {
        // The child must not return from the constructor, or it would carry on running the tests
        // as a second copy. The loop is needed because pause returns after a handled signal.
        if (m_pid == 0) {
            for (;;)
                ::pause();
        }
    }
    ~TwinProcess()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid;
};

// What an earlier process left: its records written as the file it kept.
void leaveJournal(const QString& path, const QList<WorkRecord>& records)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WorkRecord::encode(records));
}

// With the default boot id the record seems to come from the current boot, so what becomes of it
// depends on the pid.
WorkRecord leftBy(qint64 pid, WorkRecord record, const QString& bootId = WorkJournal::currentBootId())
{
    record.id = QUuid::createUuid();
    record.pid = pid;
    record.bootId = bootId;
    return record;
}

class WorkJournalTest : public ::testing::Test
{
protected:
    test::TempDir m_dir;
    // Uses m_dir in its initializer and so has to be declared after it.
    QString m_file = m_dir(QStringLiteral("running-work.json"));
};

}  // namespace

TEST(WorkRecord, KeepsEveryFieldAndTheStagingPathsBytes)
{
    // The byte 0xff cannot occur in UTF-8, so this path survives only if the codec and the stored
    // form keep raw bytes.
    WorkRecord record = copyInto(QStringLiteral("/dest"), PathCodec::decode("/dest/.qm-extract-\xff\x01"));
    record.id = QUuid::createUuid();
    record.pid = 4242;
    record.bootId = QStringLiteral("boot");
    const std::optional<QList<WorkRecord>> decoded = WorkRecord::decode(WorkRecord::encode({record}));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 1);
    EXPECT_EQ(decoded->first(), record);
    EXPECT_EQ(PathCodec::encode(decoded->first().staging), QByteArray("/dest/.qm-extract-\xff\x01"));
}

TEST(WorkRecord, ReadsOnlyAnArrayAndLeavesOutRecordsWithoutIdOrPid)
{
    EXPECT_FALSE(WorkRecord::decode("{}"));
    EXPECT_FALSE(WorkRecord::decode("not json"));
    // Four elements go in: one without an id, one without a pid, a bare number and a complete
    // record. The first three are skipped without spoiling the rest, which leaves one.
    const std::optional<QList<WorkRecord>> decoded
        = WorkRecord::decode(R"([{"pid": 7}, {"id": "0f8fad5b-d9cb-469f-a165-70867728950e"}, 3,
                                 {"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "pid": 7}])");
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 1);
    EXPECT_EQ(decoded->first().pid, 7);
}

TEST_F(WorkJournalTest, KeepsWhatRunsInTheFileUntilItEnds)
{
    WorkJournal journal(m_file);
    const QUuid id = journal.begin(copyInto(QStringLiteral("/dest")));
    journal.flush();
    // A second journal on the same path shows what reached the disk, not what the first one holds
    // in memory.
    WorkJournal reread(m_file);
    ASSERT_EQ(reread.records().size(), 1);
    EXPECT_EQ(reread.records().first().id, id);
    EXPECT_EQ(reread.records().first().pid, ::getpid());
    EXPECT_EQ(reread.records().first().bootId, WorkJournal::currentBootId());

    journal.end(id);
    journal.flush();
    EXPECT_TRUE(WorkJournal(m_file).records().isEmpty());
}

TEST_F(WorkJournalTest, TakesOnlyTheRecordsOfProcessesThatAreGone)
{
    const TwinProcess twin;
    const WorkRecord ended = leftBy(endedPid(), copyInto(QStringLiteral("/a")));
    // The twin is alive, but a pid from another boot says nothing about today's processes, so this
    // counts as gone.
    const WorkRecord otherBoot
        = leftBy(twin.pid(), copyInto(QStringLiteral("/b")), QStringLiteral("an earlier boot"));
    // Process 1 exists but runs a different program, so the pid must have changed hands.
    const WorkRecord otherProgram = leftBy(1, copyInto(QStringLiteral("/c")));
    // Carries this process's own pid, yet it was in the file before the journal below was opened,
    // so an earlier process must have written it.
    const WorkRecord reusedOwnPid = leftBy(::getpid(), copyInto(QStringLiteral("/d")));
    const WorkRecord running = leftBy(twin.pid(), copyInto(QStringLiteral("/e")));
    leaveJournal(m_file, {ended, otherBoot, otherProgram, reusedOwnPid, running});

    WorkJournal journal(m_file);
    // Has the same pid and boot id as the reused-pid record, but was begun by this journal and
    // must stay. Of six records four are taken, leaving the twin's and this one.
    const QUuid own = journal.begin(copyInto(QStringLiteral("/f")));
    EXPECT_EQ(journal.takeInterrupted(), (QList<WorkRecord>{ended, otherBoot, otherProgram, reusedOwnPid}));
    ASSERT_EQ(journal.records().size(), 2);
    EXPECT_EQ(journal.records().at(0), running);
    EXPECT_EQ(journal.records().at(1).id, own);
    EXPECT_TRUE(journal.takeInterrupted().isEmpty()) << "taken once";
}

TEST_F(WorkJournalTest, FollowsActivitiesThatWriteSomewhere)
{
    ManualClock clock;
    ActivityManager activities(clock);
    WorkJournal journal(m_file);
    journal.follow(activities);

    const QUuid copy = activities.startActivity(QStringLiteral("Copy"), QStringLiteral("k1.bin"),
                                                QStringLiteral("/dest"), 10, 100);
    // Has no destination, so there is nothing it could leave half written and it gets no record.
    activities.startActivity(QStringLiteral("Calculate Size"), QStringLiteral("a"), std::nullopt, 1, 0);
    activities.updateProgress(copy, QStringLiteral("k1.bin"), 1, 10);
    ASSERT_EQ(journal.records().size(), 1);
    EXPECT_EQ(journal.records().first().id, copy);
    EXPECT_EQ(journal.records().first().destination, QStringLiteral("/dest"));

    activities.completeActivity(copy);
    EXPECT_TRUE(journal.records().isEmpty());
}

TEST_F(WorkJournalTest, TheNextStartTidiesLogsAndTellsWhatWasCutShort)
{
    const QString staging = m_dir.mkdir(QStringLiteral("dest/.qm-extract-x"));
    // A file inside makes the folder non-empty, so removing it has to include its contents.
    m_dir.file(QStringLiteral("dest/.qm-extract-x/half.bin"), "half");
    const QString visible = m_dir.mkdir(QStringLiteral("dest/kept"));
    // The name is hidden like a staging folder's, but it points at the visible one, so deleting
    // through it would destroy kept files.
    const QString link = m_dir.symlink(visible, QStringLiteral("dest/.link"));
    const WorkRecord extraction = leftBy(endedPid(), copyInto(m_dir(QStringLiteral("dest")), staging));
    leaveJournal(m_file,
                 {extraction, leftBy(endedPid(), copyInto(m_dir(QStringLiteral("dest")), visible)),
                  leftBy(endedPid(), copyInto(m_dir(QStringLiteral("dest")), link))});

    ManualClock clock;
    OperationHistoryManager history(m_dir(QStringLiteral("history.json")), clock);
    WorkJournal journal(m_file);
    test::ScriptedPrompter prompter;
    // One alert per record, each answered with the first button.
    for (int i = 0; i < 3; ++i)
        prompter.expect(QStringLiteral("Work Was Interrupted"), AlertAnswer::button(0));
    QObject window;
    InterruptedWorkReport report({&prompter, &window, &journal, &history});
    QCoro::waitFor(report.tell());

    EXPECT_FALSE(LocalFileInfo::exists(staging));
    EXPECT_TRUE(LocalFileInfo::exists(visible)) << "not a hidden folder: not the work's own";
    EXPECT_TRUE(LocalFileInfo::exists(visible + QStringLiteral("/..")));
    EXPECT_TRUE(LocalFileInfo::isSymLink(link)) << "a link is never followed";
    ASSERT_EQ(prompter.asked().size(), 3);
    // Alerts come in record order, and the first one names the staging folder that was removed.
    EXPECT_EQ(prompter.asked().first(), InterruptedWorkReport::alertFor(extraction, staging, &window));
    EXPECT_TRUE(prompter.asked().first().informativeText.contains(QStringLiteral("were removed")));
    EXPECT_FALSE(prompter.asked().at(1).informativeText.contains(QStringLiteral("were removed")));
    // All three are logged and leave the journal, even the two whose staging path was left alone.
    ASSERT_EQ(history.entries().size(), 3);
    EXPECT_TRUE(journal.records().isEmpty());
}
