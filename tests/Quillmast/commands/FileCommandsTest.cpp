/*
 * Drives the commands that create, rename and delete items through a command registry, against
 * real files in a private home. A scripted prompter answers the dialogs and a recording progress
 * window notes what the delete reports and can cancel it midway. The commands finish on the event
 * loop, so the fixture's run helpers start one and then wait until the scripted answers are used
 * up and the expected result is visible. The checks cover the disk, the texts shown to the user
 * and the undo entry left behind.
 */
#include "Quillmast/model/commands/FileCommands.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/feedback/OperationProgressView.h"
#include "Quillmast/model/feedback/ProgressPresenter.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/menu/MenuFixture.h"

#include <QDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using test::MenuFixture;

// Uses lstat, so a symbolic link counts as existing even when its target is gone. Any error, not
// just a missing entry, reads as false.
bool exists(const QString& path)
{
    struct stat info;
    return ::lstat(PathCodec::encode(path).constData(), &info) == 0;
}

// Keeps what a progress window was told; cancels while the item of the
// cancelDuring-th report is being handled, as a user pressing Cancel then would.
class RecordingProgress : public ProgressPresenter
{
public:
    // The part of a progress update the tests look at; the byte counts are dropped.
    struct Report
    {
        QString currentFile;
        int filesCompleted;
        int filesTotal;
    };

    QList<Report> reports;
    int shown = 0;
    int dismissed = 0;
    // Counts from 1. The default 0 never matches, because the list already holds a report when the
    // two are compared.
    int cancelDuring = 0;

    // Hands out a view that writes back into this object, which must therefore outlive it. An
    // operation other than a delete fails the test.
    std::unique_ptr<OperationProgressView> show(FileOperationType operation, int itemCount,
                                                std::optional<qint64>, QPointer<QObject>) override
    {
        EXPECT_EQ(operation, FileOperationType::delete_);
        EXPECT_GT(itemCount, 0);
        ++shown;
        return std::make_unique<View>(*this);
    }

private:
    // Keeps its counts in the owner, so they can still be read after the view itself is gone.
    class View : public OperationProgressView
    {
    public:
        explicit View(RecordingProgress& owner)
            : m_owner(owner)
        {
        }
        void updateProgress(const QString& currentFile, qint64, qint64, int filesCompleted,
                            int filesTotal) override
        {
            m_owner.reports.append({currentFile, filesCompleted, filesTotal});
            // The report is appended first, so cancelDuring = 2 matches during the second one. The
            // size equals that number for a single report; keeping the old value stops a later
            // report from taking the cancel back.
            m_cancelled = m_cancelled || m_owner.reports.size() == m_owner.cancelDuring;
        }
        bool isCancelled() const override { return m_cancelled; }
        void dismiss() override { ++m_owner.dismissed; }

    private:
        RecordingProgress& m_owner;
        bool m_cancelled = false;
    };
};

// The window's commands over a private home: "a.txt", "b.txt", "sub"
// holding "inner.txt", and "empty".
class FileCommandsTest : public MenuFixture
{
protected:
    // The commands get pointers to the services declared above them. m_commands is the last
    // member, so it is built after all of these and destroyed before them.
    FileCommandsTest()
        : m_window(makeWindow())
        , m_commands(*m_window, {&m_prompter, &m_progress, &m_defaults, &m_sizes, &m_undo, nullptr, nullptr})
    {
        m_commands.registerOn(m_registry);
    }

    // Looked up at each call, so it follows a change of the active pane.
    PaneManager& pane() { return m_window->activePaneManager(); }
    QString home(const QString& name) const { return m_home.path() + QLatin1Char('/') + name; }
    void cursorOn(const QString& name) { pane().setCursorIndex(rowOf(pane(), name)); }
    // Runs the command until every scripted answer was used and done() holds.
    void run(CommandId command, const std::function<bool()>& done)
    {
        // A true result doesn't mean the work is finished, so the wait below keeps the event loop
        // turning. A failed ASSERT leaves just this helper; the test goes on with its own checks.
        ASSERT_TRUE(m_registry.run(command));
        ASSERT_TRUE(QTest::qWaitFor([this, &done] { return m_prompter.isDone() && done(); }));
    }
    // Runs a delete until its progress window is dismissed.
    void runToTheEnd(CommandId command)
    {
        // Remembers the count so far, so that a second delete in one test isn't taken as finished
        // because of the first one's dismissal.
        const int dismissed = m_progress.dismissed;
        run(command, [this, dismissed] { return m_progress.dismissed > dismissed; });
    }
    // Gives an empty string when there is no item under the cursor, so it can be polled while the
    // listing changes.
    QString cursorName() { return pane().cursorItem() ? pane().cursorItem()->name() : QString(); }

    test::ScriptedPrompter m_prompter;
    RecordingProgress m_progress;
    ActivityManager m_activities{m_clock};
    FolderSizeCache m_sizes{m_center, m_clock, m_activities};
    FileOperationUndoManager m_undo{m_clock};
    std::unique_ptr<DualPaneController> m_window;
    CommandRegistry m_registry;
    FileCommands m_commands;
};

TEST_F(FileCommandsTest, aNewFolderTakesTheTrimmedNameTheCursorAndAnUndoEntry)
{
    // The trailing newline is trimmed along with the spaces, and the undo text uses the trimmed
    // name.
    m_prompter.expect("Create New Directory", AlertAnswer::button(0, false, "  Reports \n"));
    run(CommandId::makeDirectory, [this] { return cursorName() == "Reports"; });
    EXPECT_TRUE(exists(home("Reports")));
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Create folder Reports"));
}

TEST_F(FileCommandsTest, aNewFolderNamedWithASlashGoesIntoTheSubfolder)
{
    // A slash is accepted here, while a rename refuses it.
    m_prompter.expect("Create New Directory", AlertAnswer::button(0, false, "sub/deeper"));
    run(CommandId::makeDirectory, [this] { return exists(home("sub/deeper")); });
}

TEST_F(FileCommandsTest, aNewFolderThatCannotBeMadeSaysWhy)
{
    // "sub" already exists in the home, which is what makes the creation fail.
    m_prompter.expect("Create New Directory", AlertAnswer::button(0, false, "sub"))
        .expect("Cannot Create Directory", AlertAnswer::button(0));
    run(CommandId::makeDirectory, [] { return true; });
    // Index 0 is the question for the name, index 1 the error that followed.
    EXPECT_EQ(m_prompter.asked().at(1).style, AlertStyle::critical);
    EXPECT_TRUE(m_prompter.asked().at(1).informativeText.contains(home("sub")));
    // A failed creation must leave nothing to undo.
    EXPECT_FALSE(m_undo.canUndo());
}

struct NameCase
{
    const char* name;
    bool usable;
};

class FileCommandNameTest : public ::testing::TestWithParam<NameCase>
{
};

// A slash anywhere rules a name out, and so do exactly "." and "..". The name is judged untrimmed:
// " ." passes because of its leading space, and "..." is an ordinary name.
TEST_P(FileCommandNameTest, aRenameKeepsTheItemInItsFolder)
{
    EXPECT_EQ(FileCommands::isUsableName(QString::fromUtf8(GetParam().name)), GetParam().usable);
}

INSTANTIATE_TEST_SUITE_P(Names, FileCommandNameTest,
                         ::testing::Values(NameCase{"report.txt", true}, NameCase{"...", true},
                                           NameCase{" .", true}, NameCase{".", false}, NameCase{"..", false},
                                           NameCase{"../x", false}, NameCase{"a/b", false}));

TEST_F(FileCommandsTest, renameAsksForTheNameAndTheExtensionChangeAndFollowsTheItem)
{
    cursorOn("a.txt");
    // The second question is about the extension going from .txt to .md. Button 1 accepts the new
    // one, as the item ends up as "notes.md".
    m_prompter.expect("Rename \"a.txt\"", AlertAnswer::button(0, false, "notes.md"))
        .expect({}, AlertAnswer::button(1));
    run(CommandId::rename, [this] { return cursorName() == "notes.md"; });
    EXPECT_FALSE(exists(home("a.txt")));
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Rename a.txt"));
}

TEST_F(FileCommandsTest, renameToATakenNameAsksBeforeReplacing)
{
    // Asks twice over the same pair: button 1 declines and leaves a.txt in place, then button 0
    // replaces.
    cursorOn("a.txt");
    m_prompter.expect("Rename \"a.txt\"", AlertAnswer::button(0, false, "b.txt"))
        .expect("File Already Exists", AlertAnswer::button(1));
    run(CommandId::rename, [] { return true; });
    EXPECT_EQ(m_prompter.asked().at(1).informativeText,
              QStringLiteral("A file named 'b.txt' already exists. Do you want to replace it?"));
    EXPECT_TRUE(exists(home("a.txt")));

    m_prompter.expect("Rename \"a.txt\"", AlertAnswer::button(0, false, "b.txt"))
        .expect("File Already Exists", AlertAnswer::button(0));
    // b.txt exists before and after, so the vanished a.txt is the sign that the replace took
    // place.
    run(CommandId::rename, [this] { return !exists(home("a.txt")); });
    EXPECT_TRUE(exists(home("b.txt")));
}

TEST_F(FileCommandsTest, renameRefusesANameWithASlashAndReportsAFailedMove)
{
    cursorOn("a.txt");
    m_prompter.expect("Rename \"a.txt\"", AlertAnswer::button(0, false, "../x.txt"))
        .expect("Invalid Name", AlertAnswer::button(0));
    run(CommandId::rename, [] { return true; });
    EXPECT_EQ(m_prompter.asked().at(1).informativeText,
              QStringLiteral("\"../x.txt\" can't be used as a file name. Names can't contain \"/\"."));

    // Gone from the disk while still listed.
    ASSERT_EQ(::unlink(PathCodec::encode(home("a.txt")).constData()), 0);
    // The pane still offers a.txt, so the name is asked for and the failure appears only when the
    // file is to be moved.
    m_prompter.expect("Rename \"a.txt\"", AlertAnswer::button(0, false, "c.txt"))
        .expect("Cannot Rename", AlertAnswer::button(0));
    run(CommandId::rename, [] { return true; });
    EXPECT_FALSE(m_undo.canUndo());
}

TEST_F(FileCommandsTest, deletingTheSelectionAsksWithItsSizeShowsProgressAndMovesItToTheTrash)
{
    select(pane(), {"a.txt", "sub"});
    m_prompter.expect("Move 2 items to Trash?", AlertAnswer::button(0));
    runToTheEnd(CommandId::deleteFiles);
    // Counts the selected items, not what lies inside them: a.txt is the one file and sub the one
    // directory, while inner.txt is left out.
    EXPECT_TRUE(
        m_prompter.asked().first().informativeText.endsWith(QStringLiteral("\n(1 files, 1 directories)")));
    // The folder goes to the trash whole, with its contents.
    EXPECT_TRUE(exists(m_home.path() + QStringLiteral("/.local/share/Trash/files/sub/inner.txt")));
    // The listing may catch up after the progress window closes, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([this] { return rowOf(pane(), "a.txt") < 0; }));
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Delete 2 Items"));
    ASSERT_EQ(m_progress.reports.size(), 2);
    // A report comes before its item is handled: at the second one, 1 of 2 is done.
    EXPECT_EQ(m_progress.reports.at(1).filesCompleted, 1);
    EXPECT_EQ(m_progress.reports.at(1).filesTotal, 2);
    EXPECT_EQ(m_progress.dismissed, 1);
}

TEST_F(FileCommandsTest, withConfirmationOffATrashDeleteAsksNothingButAPermanentOneDoes)
{
    // Turns off the question for the trash, so the first delete below has no scripted answer.
    m_defaults.set(FileCommands::confirmDeleteKey, false);
    cursorOn("b.txt");
    runToTheEnd(CommandId::deleteFiles);
    EXPECT_FALSE(exists(home("b.txt")));

    cursorOn("sub");
    // A permanent delete asks in spite of the setting.
    m_prompter.expect("Permanently delete \"sub\"?", AlertAnswer::button(0));
    runToTheEnd(CommandId::deleteImmediately);
    EXPECT_FALSE(exists(home("sub")));
    // Two deletes ran but one entry remains: the permanent one can't be undone.
    EXPECT_EQ(m_undo.undoStack().size(), 1);
}

TEST_F(FileCommandsTest, cancellingTheConfirmationChangesNothing)
{
    cursorOn("b.txt");
    m_prompter.expect("Move \"b.txt\" to Trash?", AlertAnswer::button(1));
    run(CommandId::deleteFiles, [] { return true; });
    // Gives a delete started by mistake the chance to run; without it the checks could pass before
    // any harm shows.
    QCoreApplication::processEvents();
    EXPECT_TRUE(exists(home("b.txt")));
    EXPECT_EQ(m_progress.shown, 0);
}

TEST_F(FileCommandsTest, cancelFinishesTheItemInHandAndLeavesTheRest)
{
    select(pane(), {"a.txt", "b.txt", "empty"});
    // The cancel comes while the second of three items is being handled. That item is still
    // finished, so two are gone and one stays.
    m_progress.cancelDuring = 2;
    m_prompter.expect("Move 3 items to Trash?", AlertAnswer::button(0));
    runToTheEnd(CommandId::deleteFiles);
    ASSERT_EQ(m_progress.reports.size(), 2);
    QStringList left{"a.txt", "b.txt", "empty"};
    // Takes the handled names from the reports, so the test doesn't depend on the order in which
    // the items are deleted.
    for (const auto& report : m_progress.reports) {
        EXPECT_FALSE(exists(home(report.currentFile)));
        left.removeOne(report.currentFile);
    }
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(exists(home(left.first())));
    // The undo entry covers the two items that were moved, not the three that were asked for.
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Delete 2 Items"));
}

TEST_F(FileCommandsTest, aFailedItemIsRetriedOrSkippedAsTheUserSays)
{
    select(pane(), {"a.txt", "b.txt"});
    // Gone from the disk while still listed.
    ASSERT_EQ(::unlink(PathCodec::encode(home("a.txt")).constData()), 0);
    // Button 0 retries and fails again, as the file is still missing; button 1 then skips it and
    // the delete goes on to b.txt.
    m_prompter.expect("Move 2 items to Trash?", AlertAnswer::button(0))
        .expect("Delete Failed", AlertAnswer::button(0))
        .expect("Delete Failed", AlertAnswer::button(1));
    runToTheEnd(CommandId::deleteFiles);
    EXPECT_EQ(m_prompter.asked().at(1).informativeText,
              QStringLiteral("Could not delete \"a.txt\".\n\nError: File not found"));
    EXPECT_FALSE(exists(home("b.txt")));
    // The skipped item doesn't count, so the entry speaks of one item.
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Delete 1 Item"));
}

TEST_F(FileCommandsTest, theOtherPaneShowingTheTrashShowsWhatArrived)
{
    const QString trash = m_home.path() + QStringLiteral("/.local/share/Trash/files");
    // The other pane needs an existing folder to open, and nothing has been put into the trash
    // yet.
    ASSERT_TRUE(QDir().mkpath(trash));
    QCoro::waitFor(m_window->inactivePaneManager().navigate(trash));
    cursorOn("b.txt");
    m_prompter.expect("Move \"b.txt\" to Trash?", AlertAnswer::button(0));
    runToTheEnd(CommandId::deleteFiles);
    // The pane is not navigated again, so the new row must come from a refresh of its own listing.
    EXPECT_TRUE(QTest::qWaitFor([this] { return rowOf(m_window->inactivePaneManager(), "b.txt") >= 0; }));
}

}  // namespace
