/*
 * Drives a FolderSyncSession over real folders in a temp directory and checks what it shows, what
 * it asks and what ends up on disk. A comparison fills the rows, the filters choose which of them
 * are shown, and synchronizing asks through the scripted prompter, runs the shown rows and, after
 * a full run, compares again. That last comparison overwrites the progress texts, so the fixture
 * records status texts as they change. Answers are queued before the call that asks for them. The
 * later tests repeat the run with a folder, a file or a link under one name on either side.
 */
#include "Quillmast/model/foldersync/FolderSyncSession.h"

#include "TessalCore/core/TessalError.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/foldersync/FolderSyncFixture.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class FolderSyncSessionTest : public test::FolderSyncFixture
{
protected:
    FolderSyncSessionTest()
        : m_session(m_left, m_right, m_prompter)
    {
        // A text equal to the last recorded one is skipped, so repeated signals add nothing, while
        // a text that comes back later is recorded again.
        QObject::connect(&m_session, &FolderSyncSession::changed, [this] {
            if (m_statuses.isEmpty() || m_statuses.last() != m_session.statusText())
                m_statuses.append(m_session.statusText());
        });
    }

    // waitFor runs an event loop until the task is done, so rows and status can be checked as soon
    // as this returns.
    void compare() { QCoro::waitFor(m_session.compare()); }
    // Five new files on the left, a to e.
    void fiveNewFiles()
    {
        // Each file holds its own name, so a copy can be checked by content as well as by
        // presence.
        for (const char* name : {"a", "b", "c", "d", "e"})
            file(left(QString::fromLatin1(name)), name, 10);
    }
    // Answers the confirmation with Synchronize and runs the rows.
    void synchronize()
    {
        m_prompter.expect(QStringLiteral("Confirm Synchronization"), AlertAnswer::button(0));
        QCoro::waitFor(m_session.synchronize());
    }

    // Declared before m_session, which is constructed with it; it is therefore also destroyed
    // after it.
    test::ScriptedPrompter m_prompter;
    FolderSyncSession m_session;
    QStringList m_statuses;
};

TEST_F(FolderSyncSessionTest, AComparisonCountsRowsAndDifferences)
{
    // Same content and same time on both sides make an equal row. "new" stands on the left alone:
    // two rows, one difference.
    file(left("same"), "1", 0);
    file(right("same"), "1", 0);
    file(left("new"), "2", 0);
    compare();
    EXPECT_EQ(m_session.statusText(), "2 items compared, 1 differences found");
    EXPECT_EQ(m_session.allItems().size(), 2u);
    // Equal rows are hidden until "All" is on.
    ASSERT_EQ(m_session.filteredItems().size(), 1u);
    EXPECT_EQ(m_session.filteredItems().front().relativePath, "new");
    EXPECT_TRUE(m_session.canSynchronize());
    // The first flag shows equal rows and the third, now off, hides left-only ones. The count
    // stays at one, but it is the other row.
    m_session.setFilters({true, true, false, true});
    ASSERT_EQ(m_session.filteredItems().size(), 1u);
    EXPECT_EQ(m_session.filteredItems().front().relativePath, "same");
}

TEST_F(FolderSyncSessionTest, OnlyShownRowsAreSynchronizedAndTheListIsComparedAgain)
{
    file(left("only-left"), "L", 0);
    file(right("only-right"), "R", 0);
    compare();
    // Hiding left-only rows leaves just "only-right" to run, hence "1 items" in the question and
    // "1/1" in the progress.
    m_session.setFilters({false, true, false, true});
    m_prompter.expect(QStringLiteral("Confirm Synchronization"), AlertAnswer::button(0));
    QCoro::waitFor(m_session.synchronize());
    EXPECT_EQ(m_prompter.asked().first().informativeText,
              "1 items will be synchronized. This cannot be undone.");
    EXPECT_TRUE(exists(left("only-right")));
    EXPECT_FALSE(exists(right("only-left")));
    EXPECT_TRUE(m_statuses.contains("Synchronizing... 1/1"));
    EXPECT_TRUE(m_statuses.contains("Synchronization complete!"));
    // "only-right" is now on both sides and "only-left" still on one, so the new comparison finds
    // two rows and one difference.
    EXPECT_EQ(m_session.statusText(), "2 items compared, 1 differences found");
}

// The left-only row is a difference but hidden, so this alert comes in place of the confirmation
// and nothing is copied.
TEST_F(FolderSyncSessionTest, NothingShownToSyncSaysSo)
{
    file(left("x"), "1", 0);
    compare();
    m_session.setFilters({true, true, false, true});
    m_prompter.expect(QStringLiteral("Nothing to Synchronize"), AlertAnswer::button(0));
    QCoro::waitFor(m_session.synchronize());
    EXPECT_FALSE(exists(right("x")));
}

TEST_F(FolderSyncSessionTest, AFailureOnTheThirdOfFiveRowsStopsThereAndIsShown)
{
    fiveNewFiles();
    compare();
    // Throwing at the staged step of "c" fails that row before anything stands at its destination,
    // with "a" and "b" already done.
    m_session.setEngineHooks({[](FolderSyncEngine::ReplaceStep step, const QString& destination) {
        if (step == FolderSyncEngine::ReplaceStep::staged && destination.endsWith(QLatin1String("/c")))
            throw TessalError::permissionDenied(destination);
    }});
    m_prompter.expect(QStringLiteral("Confirm Synchronization"), AlertAnswer::button(0))
        .expect(QStringLiteral("Synchronization Failed"), AlertAnswer::button(0));
    QCoro::waitFor(m_session.synchronize());
    // A row is counted when it is done, not when it starts: "b" brings the count to 2/5, and the
    // failing "c" never makes it 3/5.
    EXPECT_TRUE(m_statuses.contains("Synchronizing... 2/5"));
    EXPECT_FALSE(m_statuses.contains("Synchronizing... 3/5"));
    EXPECT_EQ(m_session.statusText(), "Synchronization failed");
    EXPECT_TRUE(exists(right("a")) && exists(right("b")));
    EXPECT_FALSE(exists(right("c")) || exists(right("d")) || exists(right("e")));
    EXPECT_TRUE(leftovers(m_right).isEmpty());
    // The rows are out of date after a partial run, since "a" and "b" now exist on the right.
    // Another run has to wait for a new comparison.
    EXPECT_FALSE(m_session.canSynchronize());
    compare();
    EXPECT_TRUE(m_session.canSynchronize());
}

TEST_F(FolderSyncSessionTest, StoppingAfterTheSecondRowFinishesItAndStartsNoOther)
{
    fiveNewFiles();
    compare();
    // Stopping takes effect between rows: "b" is already staged and still arrives with its full
    // content, and "c" is not begun.
    m_session.setEngineHooks({[this](FolderSyncEngine::ReplaceStep step, const QString& destination) {
        // Asked on the worker while the second row is under way.
        if (step == FolderSyncEngine::ReplaceStep::staged && destination.endsWith(QLatin1String("/b")))
            m_session.stop();
    }});
    synchronize();
    EXPECT_EQ(contentOf(right("a")), "a");
    EXPECT_EQ(contentOf(right("b")), "b");
    EXPECT_FALSE(exists(right("c")) || exists(right("d")) || exists(right("e")));
    EXPECT_EQ(m_session.statusText(), "Synchronization stopped");
}

TEST_F(FolderSyncSessionTest, AFolderCopiedWholeCountsItsContentsAsDone)
{
    file(left("tree/one"), "1", 0);
    file(left("tree/two"), "2", 0);
    compare();
    synchronize();
    // Copying "tree" brings "tree/one" and "tree/two" along, so their rows count as done too: one
    // folder and two files make 3/3.
    EXPECT_TRUE(m_statuses.contains("Synchronizing... 3/3"));
    EXPECT_TRUE(trashed().isEmpty());
    EXPECT_EQ(m_session.statusText(), "3 items compared, 0 differences found");
}

TEST_F(FolderSyncSessionTest, OfTwoComparisonsOnlyTheNewerIsShown)
{
    file(left("from-first"), "1", 0);
    const QString other = m_dir.mkdir(QStringLiteral("Other"));
    file(other + "/from-second", "2", 0);
    // Both comparisons are started before either is waited for, and the path changes in between,
    // so each one reads a different left folder.
    auto first = m_session.compare();
    m_session.setLeftPath(other);
    auto second = m_session.compare();
    QCoro::waitFor(std::move(second));
    // The older task is waited for as well, so that its result has had the chance to replace the
    // newer rows before they are checked.
    QCoro::waitFor(std::move(first));
    ASSERT_EQ(m_session.allItems().size(), 1u);
    EXPECT_EQ(m_session.allItems().front().relativePath, "from-second");
}

TEST_F(FolderSyncSessionTest, ChangingAPathKeepsTheRowsButWaitsForACompare)
{
    file(left("x"), "1", 0);
    compare();
    m_session.setRightPath(m_dir.mkdir(QStringLiteral("Elsewhere")));
    EXPECT_EQ(m_session.allItems().size(), 1u);
    // The kept rows describe the old right folder, so running them against the new path would act
    // on the wrong files.
    EXPECT_FALSE(m_session.canSynchronize());
}

TEST_F(FolderSyncSessionTest, SwapComparesAgainOnlyWhenThereWereRows)
{
    QSignalSpy compared(&m_session, &FolderSyncSession::compared);
    m_session.swapPaths();
    EXPECT_EQ(m_session.leftPath(), m_right);
    // Without rows a swap only exchanges the paths; the initial hint stays.
    EXPECT_EQ(m_session.statusText(), "Click Compare to analyze directories");
    file(right("x"), "1", 0);
    compare();
    // After the first swap m_right is the session's left side, so "x" is compared as left-only.
    // Swapping back makes it right-only.
    m_session.swapPaths();
    // The swap gives no task to wait for. The second signal may have come already, and waiting for
    // yet another would then time out, so the count is tested first.
    EXPECT_TRUE(compared.count() == 2 || compared.wait());
    EXPECT_EQ(m_session.allItems().front().status, SyncStatus::rightOnly);
}

// "sub" is a folder holding "x", a file or a link to the folder beside
// both roots on each side, one side newer. The newer kind takes the older
// one's place, which goes to the Trash. A folder replaced by a file or a
// link leaves its "x" row below that: the row fails as changed, and the run
// says how far it got. Nothing is ever written outside the roots.
struct KindsCase
{
    const char* name;
    QString left;
    QString right;
    bool leftNewer;
    // The row that stops the run, below the root named first ("L/sub/x");
    // empty when the run completes.
    QString failedRow;
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const KindsCase& c, std::ostream* os)
{
    *os << c.name;
}

class FolderSyncKindsTest : public FolderSyncSessionTest, public ::testing::WithParamInterface<KindsCase>
{
protected:
    void make(const QString& kind, const QString& path, double seconds)
    {
        if (kind == QLatin1String("folder")) {
            file(path + "/x", "x", seconds);
            // Creating "x" sets the folder's own time to now, far later than the fixed moment. Its
            // time therefore has to be set last, or the folder would be the newer side in each
            // case.
            setTime(path, seconds);
        } else if (kind == QLatin1String("file")) {
            file(path, "a file", seconds);
        } else {
            link(path, outside(), seconds);
        }
    }
};

TEST_P(FolderSyncKindsTest, theNewerKindReplacesTheOlderAndNothingGoesThroughALink)
{
    const KindsCase& c = GetParam();
    make(c.left, left("sub"), c.leftNewer ? 200 : 100);
    make(c.right, right("sub"), c.leftNewer ? 100 : 200);
    compare();
    const SyncItem row = m_session.allItems().front();
    ASSERT_EQ(row.relativePath, "sub");
    EXPECT_EQ(row.status, c.leftNewer ? SyncStatus::leftNewer : SyncStatus::rightNewer);
    const QString newerKind = c.leftNewer ? c.left : c.right;
    m_prompter.expect(QStringLiteral("Confirm Synchronization"), AlertAnswer::button(0));
    // The second alert is expected just where a row is left below a replaced folder; the order of
    // the expectations is the order of the alerts.
    if (!c.failedRow.isEmpty())
        m_prompter.expect(QStringLiteral("Synchronization Failed"), AlertAnswer::button(0));

    QCoro::waitFor(m_session.synchronize());

    EXPECT_EQ(kindOf(left("sub")), newerKind);
    EXPECT_EQ(kindOf(right("sub")), newerKind);
    // One entry, even where the older side was a folder: its "x" goes to the Trash inside it.
    EXPECT_EQ(trashed(), QStringList{"sub"});
    // Links point at this folder, so a write to "sub/x" that followed one would show up here.
    EXPECT_EQ(contentsOf(outside()), QStringList{});
    if (c.failedRow.isEmpty()) {
        EXPECT_TRUE(m_statuses.contains("Synchronization complete!"));
        return;
    }
    // The leading letter gives way to the real root: "L/sub/x" becomes m_left followed by
    // "/sub/x".
    const QString failed = (c.failedRow.startsWith('L') ? m_left : m_right) + c.failedRow.mid(1);
    EXPECT_EQ(m_prompter.asked().last().informativeText,
              "\u201C" + failed
                  + "\u201D changed since the comparison. Compare again.\n\n"
                    "1 of 2 rows were synchronized before it stopped.");
    EXPECT_EQ(m_session.statusText(), "Synchronization failed");
}

// Six ordered pairs of different kinds, each with either side newer, make twelve cases. The four
// whose older side is a folder name a failed row. For a newer link on the left that row is given
// by its left path, although "x" stood on the right.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FolderSyncKindsTest,
    ::testing::Values(KindsCase{"newerFolderOverFile", "folder", "file", true, ""},
                      KindsCase{"newerFileOverFolder", "folder", "file", false, "L/sub/x"},
                      KindsCase{"newerFolderOverLink", "folder", "link", true, ""},
                      KindsCase{"newerLinkOverFolder", "folder", "link", false, "L/sub/x"},
                      KindsCase{"newerFileOverLink", "file", "link", true, ""},
                      KindsCase{"newerLinkOverFile", "file", "link", false, ""},
                      KindsCase{"newerFileOverFolderOnTheRight", "file", "folder", true, "R/sub/x"},
                      KindsCase{"newerFolderOverFileOnTheLeft", "file", "folder", false, ""},
                      KindsCase{"newerLinkOverFolderOnTheRight", "link", "folder", true, "L/sub/x"},
                      KindsCase{"newerFolderOverLinkOnTheLeft", "link", "folder", false, ""},
                      KindsCase{"newerLinkOverFileOnTheRight", "link", "file", true, ""},
                      KindsCase{"newerFileOverLinkOnTheLeft", "link", "file", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderSyncSessionTest, ThePresetNameJoinsTheFolderNames)
{
    FolderSyncSession session(QStringLiteral("/a/Photos"), QStringLiteral("/b/Backup"), m_prompter);
    EXPECT_EQ(session.defaultPresetName(), "Photos ⇄ Backup");
    // The root folder has no name to join, so the whole preset name is empty rather than half
    // filled.
    FolderSyncSession atRoot(QStringLiteral("/"), QStringLiteral("/b/Backup"), m_prompter);
    EXPECT_EQ(atRoot.defaultPresetName(), "");
}

}  // namespace
