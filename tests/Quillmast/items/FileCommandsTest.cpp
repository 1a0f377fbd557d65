/*
 * Runs the commands that create, rename and delete items against a real folder, with the user's
 * answers scripted and the progress window, sounds and admin helper replaced by recorders. A test
 * puts the cursor or selection in place, queues the answers, then calls run, or runToTheEnd for a
 * delete that gets as far as its progress window. It then checks the disk, the alert texts and the
 * undo entry. Later fixtures mount a second volume or set the immutable flag to provoke failures
 * that ordinary permissions would not give a root user, and skip where the system does not allow
 * it.
 */
#include "Quillmast/model/items/FileCommands.h"

#include "Quillmast/model/items/PutBackCommand.h"
#include "Quillmast/model/panecommands/UndoCommands.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/admin/AdminError.h"
#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/feedback/OperationProgressView.h"
#include "Quillmast/model/feedback/ProgressPresenter.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/trash/TrashPutBack.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/batch/FakeAdminClient.h"
#include "tests/Quillmast/menu/MenuFixture.h"
#include "tests/Quillmast/theme/RecordingSounds.h"

#include <QDir>
#include <QTest>

#include <QMutex>
#include <QProcess>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileCommandsTest {

namespace {

using test::MenuFixture;

// Links are not followed, so the taken-name tests can tell a dangling link from the target that
// must not appear.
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
    struct Report
    {
        QString currentFile;
        int filesCompleted;
        int filesTotal;
    };

    // One entry per updateProgress call, in order; the tests read from it which items were
    // started.
    QList<Report> reports;
    int shown = 0;
    int dismissed = 0;
    // Counted from 1. The default 0 cancels nothing, because a report is appended before its count
    // is compared.
    int cancelDuring = 0;

    // Only deletes may open a progress window in these tests; any other operation fails the
    // expectation. The view refers back to this object, which must outlive it.
    std::unique_ptr<OperationProgressView> show(FileOperationType operation, int itemCount,
                                                std::optional<qint64>, QPointer<QObject>) override
    {
        EXPECT_EQ(operation, FileOperationType::delete_);
        EXPECT_GT(itemCount, 0);
        ++shown;
        return std::make_unique<View>(*this);
    }

private:
    class View : public OperationProgressView
    {
    public:
        explicit View(RecordingProgress& owner)
            : m_owner(owner)
        {
        }
        // The flag is latched: the report whose number equals cancelDuring sets it, and later
        // reports, whose count no longer matches, leave it set.
        void updateProgress(const QString& currentFile, qint64, qint64, int filesCompleted,
                            int filesTotal) override
        {
            m_owner.reports.append({currentFile, filesCompleted, filesTotal});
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
    FileCommandsTest()
        : m_window(makeWindow())
        , m_commands(*m_window,
                     {.prompter = &m_prompter,
                      .progress = &m_progress,
                      .defaults = &m_defaults,
                      .folderSizes = &m_sizes,
                      .undo = &m_undo,
                      .sounds = &m_sounds})
    {
        m_commands.registerOn(m_registry);
    }

    PaneManager& pane() { return m_window->activePaneManager(); }
    QString home(const QString& name) const { return m_home.path() + QLatin1Char('/') + name; }
    // The item must already be listed in the pane, since rowOf gives a negative row for a name it
    // does not find. Files made behind the pane's back need a refresh first.
    void cursorOn(const QString& name) { pane().setCursorIndex(rowOf(pane(), name)); }
    // Runs the command until every scripted answer was used and done() holds.
    void run(CommandId command, const std::function<bool()>& done)
    {
        ASSERT_TRUE(m_registry.run(command));
        // qWaitFor keeps the event loop turning while it waits, which the command needs to go on
        // after each answer. On a timeout the ASSERT ends only this helper, and the test's
        // remaining checks still run.
        ASSERT_TRUE(QTest::qWaitFor([this, &done] { return m_prompter.isDone() && done(); }));
    }
    // Runs a delete until its progress window is dismissed.
    void runToTheEnd(CommandId command)
    {
        // The count is taken before the command starts, because a test may run several deletes and
        // the earlier dismissals must not end the wait.
        const int dismissed = m_progress.dismissed;
        run(command, [this, dismissed] { return m_progress.dismissed > dismissed; });
    }
    // An empty name when there is no cursor item keeps a wait condition false instead of following
    // a null item.
    QString cursorName() { return pane().cursorItem() ? pane().cursorItem()->name() : QString(); }

    // The order matters. m_commands is given pointers to the members above it and a reference to
    // the window, so it is declared last: built after them and destroyed before them.
    test::ScriptedPrompter m_prompter;
    RecordingProgress m_progress;
    ActivityManager m_activities{m_clock};
    FolderSizeCache m_sizes{m_center, m_clock, m_activities};
    FileOperationUndoManager m_undo{m_clock};
    test::RecordingSounds m_sounds;
    std::unique_ptr<DualPaneController> m_window;
    CommandRegistry m_registry;
    FileCommands m_commands;
};

// A server that keeps what it is asked to write.
class RecordingServer : public test::FakeListingProvider
{
public:
    // Only the folder itself exists, so a new file's path in it reads as free.
    bool exists(const QString& path) override { return path == QLatin1String("/srv"); }
    // A new file has to arrive empty and without leave to overwrite. The lock lets written() read
    // the list while a write comes from another thread.
    void write(const QString& path, const QByteArray& data, bool overwrite) override
    {
        EXPECT_TRUE(data.isEmpty());
        EXPECT_FALSE(overwrite);
        QMutexLocker lock(&m_mutex);
        m_written.append(path);
    }
    // Returns a copy made under the lock, so the caller's list does not change as further writes
    // arrive.
    QStringList written() const
    {
        QMutexLocker lock(&m_mutex);
        return m_written;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_written;
};

TEST_F(FileCommandsTest, aNewFolderTakesTheTrimmedNameTheCursorAndAnUndoEntry)
{
    // The line break is trimmed along with the spaces, and the undo text shows the trimmed name.
    m_prompter.expect("Create New Directory", AlertAnswer::button(0, false, "  Reports \n"));
    run(CommandId::makeDirectory, [this] { return cursorName() == "Reports"; });
    EXPECT_TRUE(exists(home("Reports")));
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Create folder Reports"));
}

TEST_F(FileCommandsTest, aNewFolderNamedWithASlashGoesIntoTheSubfolder)
{
    // A slash is allowed here, unlike in a rename, and leads into the existing "sub". The wait
    // looks at the disk, as the new folder is not in the folder the pane lists.
    m_prompter.expect("Create New Directory", AlertAnswer::button(0, false, "sub/deeper"));
    run(CommandId::makeDirectory, [this] { return exists(home("sub/deeper")); });
}

TEST_F(FileCommandsTest, aNewFolderThatCannotBeMadeSaysWhy)
{
    // "sub" is there already, so the creation fails; the alert names the full path and no undo
    // entry is left behind.
    m_prompter.expect("Create New Directory", AlertAnswer::button(0, false, "sub"))
        .expect("Cannot Create Directory", AlertAnswer::button(0));
    run(CommandId::makeDirectory, [] { return true; });
    EXPECT_EQ(m_prompter.asked().at(1).style, AlertStyle::critical);
    EXPECT_TRUE(m_prompter.asked().at(1).informativeText.contains(home("sub")));
    EXPECT_FALSE(m_undo.canUndo());
}

TEST_F(FileCommandsTest, aNewFileIsEmptyAndTakesTheCursor)
{
    m_prompter.expect("Create New File", AlertAnswer::button(0, false, " notes.txt "));
    run(CommandId::newFile, [this] { return cursorName() == "notes.txt"; });
    struct stat info;
    ASSERT_EQ(::lstat(PathCodec::encode(home("notes.txt")).constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(m_prompter.asked().first().textField->initialText, QStringLiteral("untitled.txt"));
    // Unlike a new folder, a new file leaves no undo entry.
    EXPECT_FALSE(m_undo.canUndo());
}

// A name that is taken, by anything: the file stays as it was.
struct TakenCase
{
    const char* name;
    std::function<void(const QString& home)> prepare;
};

void PrintTo(const TakenCase& c, std::ostream* os)
{
    *os << c.name;
}

class NewFileTakenTest : public FileCommandsTest, public ::testing::WithParamInterface<TakenCase>
{
};

TEST_P(NewFileTakenTest, saysTheNameIsTakenAndChangesNothing)
{
    // Each case puts something named "taken" into the home folder before the command runs.
    GetParam().prepare(m_home.path());
    m_prompter.expect("Create New File", AlertAnswer::button(0, false, "taken"))
        .expect("File Already Exists", AlertAnswer::button(0));
    run(CommandId::newFile, [] { return true; });
    EXPECT_EQ(m_prompter.asked().at(1).informativeText,
              QStringLiteral("A file named 'taken' already exists in this location."));
    EXPECT_EQ(m_prompter.asked().at(1).style, AlertStyle::warning);
    // What a link leads to is never created.
    EXPECT_FALSE(exists(m_home.path() + "/target"));
}

INSTANTIATE_TEST_SUITE_P(
    Items, NewFileTakenTest,
    ::testing::Values(
        TakenCase{"file", [](const QString& home) { QFile(home + "/taken").open(QIODevice::WriteOnly); }},
        TakenCase{"folder", [](const QString& home) { QDir(home).mkdir("taken"); }},
        TakenCase{"danglingLink",
                  [](const QString& home) {
                      // The relative target resolves beside the link, to "target" in the home
                      // folder. Opening "taken" for writing without insisting on a new file would
                      // follow the link and create that target, which the test rules out.
                      ASSERT_EQ(::symlink("target", PathCodec::encode(home + "/taken").constData()), 0);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileCommandsTest, aNewFileThatCannotBeMadeSaysSo)
{
    // The parent folder does not exist, and it must not be created as a side effect of the failed
    // attempt.
    m_prompter.expect("Create New File", AlertAnswer::button(0, false, "missing/x.txt"))
        .expect("Cannot Create File", AlertAnswer::button(0));
    run(CommandId::newFile, [] { return true; });
    EXPECT_EQ(m_prompter.asked().at(1).informativeText,
              QStringLiteral(
                  "Failed to create 'missing/x.txt'. You may not have write permission in this location."));
    EXPECT_FALSE(exists(home("missing")));
}

TEST_F(FileCommandsTest, aNewFileOnAServerIsWrittenThereAndNeverOnTheLocalDisk)
{
    // The test keeps its own share of the server, so it can still ask what was written after the
    // pane has taken it over.
    auto server = std::make_shared<RecordingServer>();
    server->setFolder("/srv", test::FakeFolder{});
    QCoro::waitFor(pane().switchProvider(server, "/srv", std::nullopt, false));
    m_prompter.expect("Create New File", AlertAnswer::button(0, false, "new.txt"));
    run(CommandId::newFile, [&server] { return !server->written().isEmpty(); });
    EXPECT_EQ(server->written(), QStringList{"/srv/new.txt"});
    // The same path is looked up on the local disk, to catch a write that took the server path for
    // a local one.
    EXPECT_FALSE(exists("/srv/new.txt"));
}

struct NameCase
{
    const char* name;
    bool usable;
};

class FileCommandNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(FileCommandNameTest, aRenameKeepsTheItemInItsFolder)
{
    EXPECT_EQ(FileCommands::isUsableName(QString::fromUtf8(GetParam().name)), GetParam().usable);
}

// Only "." and ".." exactly are refused, along with names containing a slash. "..." is an ordinary
// name, and " ." passes because the check does not trim: trimmed, it would be "." and fail.
INSTANTIATE_TEST_SUITE_P(Names, FileCommandNameTest,
                         ::testing::Values(NameCase{"report.txt", true}, NameCase{"...", true},
                                           NameCase{" .", true}, NameCase{".", false}, NameCase{"..", false},
                                           NameCase{"../x", false}, NameCase{"a/b", false}));

TEST_F(FileCommandsTest, renameAsksForTheNameAndTheExtensionChangeAndFollowsTheItem)
{
    cursorOn("a.txt");
    m_prompter.expect("Rename \"a.txt\"", AlertAnswer::button(0, false, "notes.md"))
        .expect({}, AlertAnswer::button(1));
    run(CommandId::rename, [this] { return cursorName() == "notes.md"; });
    EXPECT_FALSE(exists(home("a.txt")));
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Rename a.txt"));
}

// Here "A.txt" is a free name next to "a.txt". Only the name dialog is scripted, so neither a
// conflict nor an extension question is expected.
TEST_F(FileCommandsTest, aChangeOfLetterCaseOnAVolumeThatRespectsCaseAsksNothing)
{
    cursorOn("a.txt");
    m_prompter.expect("Rename \"a.txt\"", AlertAnswer::button(0, false, "A.txt"));
    run(CommandId::rename, [this] { return cursorName() == "A.txt"; });
    EXPECT_FALSE(exists(home("a.txt")));
}

TEST_F(FileCommandsTest, renameToATakenNameAsksBeforeReplacing)
{
    cursorOn("a.txt");
    // The first round declines with button 1 and both files stay. The second accepts with button
    // 0, after which a.txt is gone and b.txt is still there.
    m_prompter.expect("Rename \"a.txt\"", AlertAnswer::button(0, false, "b.txt"))
        .expect("File Already Exists", AlertAnswer::button(1));
    run(CommandId::rename, [] { return true; });
    EXPECT_EQ(m_prompter.asked().at(1).informativeText,
              QStringLiteral("A file named 'b.txt' already exists. Do you want to replace it?"));
    EXPECT_TRUE(exists(home("a.txt")));

    m_prompter.expect("Rename \"a.txt\"", AlertAnswer::button(0, false, "b.txt"))
        .expect("File Already Exists", AlertAnswer::button(0));
    run(CommandId::rename, [this] { return !exists(home("a.txt")); });
    EXPECT_TRUE(exists(home("b.txt")));
}

TEST_F(FileCommandsTest, renameRefusesANameWithASlashAndReportsAFailedMove)
{
    cursorOn("a.txt");
    // A name that climbs out of the folder would turn the rename into a move, so it is refused
    // before the disk is touched.
    m_prompter.expect("Rename \"a.txt\"", AlertAnswer::button(0, false, "../x.txt"))
        .expect("Invalid Name", AlertAnswer::button(0));
    run(CommandId::rename, [] { return true; });
    EXPECT_EQ(m_prompter.asked().at(1).informativeText,
              QStringLiteral("\"../x.txt\" can't be used as a file name. Names can't contain \"/\"."));

    // Gone from the disk while still listed.
    ASSERT_EQ(::unlink(PathCodec::encode(home("a.txt")).constData()), 0);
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
    // Only the ending is compared, which leaves the size before it open. The counts are of the
    // selected items alone: a.txt is the one file, and inner.txt inside "sub" is not added.
    EXPECT_TRUE(
        m_prompter.asked().first().informativeText.endsWith(QStringLiteral("\n(1 files, 1 directories)")));
    EXPECT_TRUE(exists(m_home.path() + QStringLiteral("/.local/share/Trash/files/sub/inner.txt")));
    EXPECT_TRUE(QTest::qWaitFor([this] { return rowOf(pane(), "a.txt") < 0; }));
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Delete 2 Items"));
    // One report comes per item, before that item is done: the second one says 1 of 2 completed.
    ASSERT_EQ(m_progress.reports.size(), 2);
    EXPECT_EQ(m_progress.reports.at(1).filesCompleted, 1);
    EXPECT_EQ(m_progress.reports.at(1).filesTotal, 2);
    EXPECT_EQ(m_progress.dismissed, 1);
}

TEST_F(FileCommandsTest, movingOnlyApplicationsToTheTrashHandsThemToTheRemover)
{
    QFile entry(home("org.x.Foo.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Foo\nExec=foo\n");
    // Closing flushes the text, so that the refreshed pane finds the complete entry and can tell
    // that it is an application.
    entry.close();
    QCoro::waitFor(pane().refresh());
    QStringList handedOver;
    m_commands.setApplicationHandOver([&handedOver](const QStringList& paths) { handedOver = paths; });

    select(pane(), {"org.x.Foo.desktop"});
    // The plain registry call is used because no progress window opens on this path, and
    // runToTheEnd would wait for one in vain.
    ASSERT_TRUE(m_registry.run(CommandId::deleteFiles));
    ASSERT_TRUE(QTest::qWaitFor([&handedOver] { return !handedOver.isEmpty(); }));
    EXPECT_EQ(handedOver, QStringList{home("org.x.Foo.desktop")});
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    // The hand-over only passes the path on; the delete command itself leaves the file where it is
    // and asks nothing.
    EXPECT_TRUE(exists(home("org.x.Foo.desktop")));

    // With anything else selected it is an ordinary move to the Trash.
    handedOver.clear();
    select(pane(), {"org.x.Foo.desktop", "a.txt"});
    // Button 1 declines, so the question alone shows which way the command went, and nothing is
    // moved.
    m_prompter.expect("Move 2 items to Trash?", AlertAnswer::button(1));
    run(CommandId::deleteFiles, [] { return true; });
    EXPECT_TRUE(handedOver.isEmpty());
}

TEST_F(FileCommandsTest, aTrashedItemCarriesItsOriginalPathAndUndoPutsItBack)
{
    m_defaults.set(FileCommands::confirmDeleteKey, false);
    cursorOn("sub");
    runToTheEnd(CommandId::deleteFiles);
    const QString trashed = m_home.path() + QStringLiteral("/.local/share/Trash/files/sub");
    ASSERT_TRUE(exists(trashed));
    EXPECT_TRUE(exists(m_home.path() + QStringLiteral("/.local/share/Trash/info/sub.trashinfo")));
    // The .trashinfo file beside the trashed item records where it came from. Undo has to remove
    // that record as well as bring the folder back, or the Trash would list an item it no longer
    // holds.
    EXPECT_EQ(TrashPutBack::recordedOriginalPath(trashed), home("sub"));

    QCoro::waitFor(m_undo.undo());
    EXPECT_TRUE(exists(home("sub/inner.txt")));
    EXPECT_FALSE(exists(trashed));
    EXPECT_FALSE(exists(m_home.path() + QStringLiteral("/.local/share/Trash/info/sub.trashinfo")));
}

TEST_F(FileCommandsTest, withConfirmationOffATrashDeleteAsksNothingButAPermanentOneDoes)
{
    m_defaults.set(FileCommands::confirmDeleteKey, false);
    cursorOn("b.txt");
    runToTheEnd(CommandId::deleteFiles);
    EXPECT_FALSE(exists(home("b.txt")));

    cursorOn("sub");
    m_prompter.expect("Permanently delete \"sub\"?", AlertAnswer::button(0));
    runToTheEnd(CommandId::deleteImmediately);
    EXPECT_FALSE(exists(home("sub")));
    // Two deletes leave one undo entry, that of b.txt in the Trash; the permanent one cannot be
    // undone and adds none.
    EXPECT_EQ(m_undo.undoStack().size(), 1);
}

TEST_F(FileCommandsTest, cancellingTheConfirmationChangesNothing)
{
    cursorOn("b.txt");
    m_prompter.expect("Move \"b.txt\" to Trash?", AlertAnswer::button(1));
    run(CommandId::deleteFiles, [] { return true; });
    // Gives a delete that was wrongly started a chance to open its progress window before the
    // check that none was shown.
    QCoreApplication::processEvents();
    EXPECT_TRUE(exists(home("b.txt")));
    EXPECT_EQ(m_progress.shown, 0);
}

TEST_F(FileCommandsTest, cancelFinishesTheItemInHandAndLeavesTheRest)
{
    select(pane(), {"a.txt", "b.txt", "empty"});
    // The first item is reported and trashed. The second report sets the cancel flag while its
    // item is in hand, and that item is still finished. The third is not started.
    m_progress.cancelDuring = 2;
    m_prompter.expect("Move 3 items to Trash?", AlertAnswer::button(0));
    runToTheEnd(CommandId::deleteFiles);
    ASSERT_EQ(m_progress.reports.size(), 2);
    // The order in which the items are handled is not assumed: the reported names are struck off,
    // and whichever remains must still be on the disk.
    QStringList left{"a.txt", "b.txt", "empty"};
    for (const auto& report : m_progress.reports) {
        EXPECT_FALSE(exists(home(report.currentFile)));
        left.removeOne(report.currentFile);
    }
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(exists(home(left.first())));
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Delete 2 Items"));
}

TEST_F(FileCommandsTest, aFailedItemIsRetriedOrSkippedAsTheUserSays)
{
    select(pane(), {"a.txt", "b.txt"});
    // Gone from the disk while still listed.
    ASSERT_EQ(::unlink(PathCodec::encode(home("a.txt")).constData()), 0);
    // Button 0 retries a.txt, which fails again because the file is really gone; button 1 then
    // skips it. b.txt still goes to the Trash, so the undo entry counts 1 item, not 2.
    m_prompter.expect("Move 2 items to Trash?", AlertAnswer::button(0))
        .expect("Delete Failed", AlertAnswer::button(0))
        .expect("Delete Failed", AlertAnswer::button(1));
    runToTheEnd(CommandId::deleteFiles);
    EXPECT_EQ(m_prompter.asked().at(1).informativeText,
              QStringLiteral("Could not delete \"a.txt\".\n\nError: File not found"));
    EXPECT_FALSE(exists(home("b.txt")));
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Delete 1 Item"));
}

TEST_F(FileCommandsTest, aDeleteEndsWithItsSoundEvenWhenEveryItemFailed)
{
    select(pane(), {"a.txt", "b.txt"});
    for (const char* name : {"a.txt", "b.txt"})
        ASSERT_EQ(::unlink(PathCodec::encode(home(name)).constData()), 0);
    m_prompter.expect("Move 2 items to Trash?", AlertAnswer::button(0))
        .expect("Delete Failed", AlertAnswer::button(1))
        .expect("Delete Failed", AlertAnswer::button(1));
    runToTheEnd(CommandId::deleteFiles);
    // The sound may come after the progress window is dismissed, where runToTheEnd returns, so it
    // gets a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_sounds.played.isEmpty(); }));
    EXPECT_EQ(m_sounds.played, QList<OperationSounds::Event>{OperationSounds::Event::delete_});
    EXPECT_FALSE(m_undo.canUndo());

    // A declined confirmation ends before the delete and makes no sound.
    cursorOn("sub");
    m_prompter.expect("Move \"sub\" to Trash?", AlertAnswer::button(1));
    run(CommandId::deleteFiles, [] { return true; });
    QCoreApplication::processEvents();
    EXPECT_EQ(m_sounds.played.size(), 1);
}

TEST_F(FileCommandsTest, theOtherPaneShowingTheTrashShowsWhatArrived)
{
    const QString trash = m_home.path() + QStringLiteral("/.local/share/Trash/files");
    // The Trash folder has to exist before a pane can show it, and nothing has been trashed in
    // this home yet.
    ASSERT_TRUE(QDir().mkpath(trash));
    QCoro::waitFor(m_window->inactivePaneManager().navigate(trash));
    cursorOn("b.txt");
    m_prompter.expect("Move \"b.txt\" to Trash?", AlertAnswer::button(0));
    runToTheEnd(CommandId::deleteFiles);
    EXPECT_TRUE(QTest::qWaitFor([this] { return rowOf(m_window->inactivePaneManager(), "b.txt") >= 0; }));
}

// A volume of its own for the pane's folder: a tmpfs (another disk, a USB
// stick), or a FAT image, whose names ignore letter case.
class FileCommandsVolumeTest : public FileCommandsTest
{
protected:
    // A skip in SetUp keeps the test body from running, but TearDown is still called; m_mounted is
    // false then, so nothing is unmounted.
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "Mounting a second volume needs root; the test runs as root in CI.";
        m_volume = m_dir.mkdir("volume");
    }

    // Runs before the fixture's members are destroyed, while a pane may still have the volume
    // open. MNT_DETACH takes the mount away even then, where a plain unmount would fail as busy.
    void TearDown() override
    {
        if (m_mounted)
            ::umount2(PathCodec::encode(m_volume).constData(), MNT_DETACH);
    }

    // GTEST_SKIP only returns from this helper, so a test has to ask IsSkipped() after the call
    // and return. Otherwise it would go on in the bare folder on the original volume.
    void mountTmpfs()
    {
        if (::mount("tmpfs", PathCodec::encode(m_volume).constData(), "tmpfs", 0, "size=4m,mode=0755") != 0)
            GTEST_SKIP() << "Could not mount a tmpfs here: " << strerror(errno);
        m_mounted = true;
    }

    // Skips with the reason where no FAT image can be made or mounted.
    void mountFatImage()
    {
        // -C creates the image file itself, and the size is in blocks of 1024 bytes, so 1024
        // blocks make an image of 1 MiB.
        const QString image = m_dir("fat.img");
        QProcess format;
        format.start("mkfs.fat", {"-C", image, "1024"});
        if (!format.waitForFinished(60'000) || format.exitStatus() != QProcess::NormalExit
            || format.exitCode() != 0)
            GTEST_SKIP() << "No FAT image: mkfs.fat (dosfstools) failed or is missing";
        QProcess mounting;
        mounting.start("mount", {"-t", "vfat", "-o", "loop", image, m_volume});
        mounting.waitForFinished(60'000);
        if (mounting.exitStatus() != QProcess::NormalExit || mounting.exitCode() != 0)
            GTEST_SKIP() << "Could not mount a FAT image through a loop device here: "
                         << mounting.readAllStandardError().trimmed().toStdString();
        // Set only after the mount succeeded, since it is what makes TearDown unmount.
        m_mounted = true;
    }

    void show(const QString& folder) { QCoro::waitFor(pane().navigate(folder)); }

    QString m_volume;
    bool m_mounted = false;
};

TEST_F(FileCommandsVolumeTest, anItemTrashedOnAnotherVolumeComesBackByUndoAndByPutBack)
{
    mountTmpfs();
    if (IsSkipped())
        return;
    m_dir.file("volume/docs/report.txt", "data");
    const QString original = m_volume + "/docs/report.txt";
    // A rename cannot cross file systems, so an item on another volume goes to a Trash at the top
    // of that volume, named after the user's id. For root, with id 0, that is ".Trash-0".
    const QString trash = m_volume + "/.Trash-" + QString::number(::getuid());
    m_defaults.set(FileCommands::confirmDeleteKey, false);
    UndoCommands undo(*m_window, m_undo, m_prompter, nullptr);
    PutBackCommand putBack(*m_window, m_prompter, nullptr);
    undo.registerOn(m_registry);
    putBack.registerOn(m_registry);

    show(m_volume + "/docs");
    cursorOn("report.txt");
    runToTheEnd(CommandId::deleteFiles);
    EXPECT_FALSE(exists(original));
    ASSERT_TRUE(exists(trash + "/info/report.txt.trashinfo"));
    EXPECT_FALSE(exists(m_home.path() + "/.local/share/Trash/files/report.txt"));

    // Undo goes through the registered command, not the undo manager, so the wait has to cover the
    // listing as well as the disk.
    ASSERT_TRUE(m_registry.run(CommandId::undo));
    // The file comes back before its Trash record goes: the undo ends with both.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return exists(original) && rowOf(pane(), "report.txt") >= 0
            && !exists(trash + "/info/report.txt.trashinfo");
    }));

    cursorOn("report.txt");
    runToTheEnd(CommandId::deleteFiles);
    // The second round brings the same file back from inside the Trash folder, where put-back has
    // to find the original place from the item's record.
    show(trash + "/files");
    cursorOn("report.txt");
    ASSERT_TRUE(m_registry.run(CommandId::putBack));
    ASSERT_TRUE(QTest::qWaitFor([&] { return exists(original); }));
    EXPECT_FALSE(exists(trash + "/files/report.txt"));
}

TEST_F(FileCommandsVolumeTest, anItemTheTrashCannotTakeGoesToTheErrorDialogAndIsNeverDeleted)
{
    mountTmpfs();
    if (IsSkipped())
        return;
    m_dir.file("volume/kept.txt", "kept");
    // The pane shows the parent folder, so that the mounted volume is itself an item that can be
    // deleted.
    show(m_dir.path());
    // A mount point cannot move into the Trash on its own volume.
    cursorOn("volume");
    // Button 1 skips the failed item. The file inside must survive, which rules out falling back
    // to a permanent delete when the Trash refuses.
    m_prompter.expect("Move \"volume\" to Trash?", AlertAnswer::button(0))
        .expect("Delete Failed", AlertAnswer::button(1));
    runToTheEnd(CommandId::deleteFiles);
    EXPECT_TRUE(exists(m_volume + "/kept.txt"));
    EXPECT_FALSE(m_undo.canUndo());
}

TEST_F(FileCommandsVolumeTest, aChangeOfLetterCaseOnAVolumeThatIgnoresCaseAsksNothing)
{
    mountFatImage();
    if (IsSkipped())
        return;
    QFile file(m_volume + "/Notes.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    show(m_volume);
    cursorOn("Notes.txt");
    // On FAT a lookup of "notes.txt" finds "Notes.txt", the very item being renamed, so a plain
    // test for a taken name would report a conflict. No such alert is scripted.
    m_prompter.expect("Rename \"Notes.txt\"", AlertAnswer::button(0, false, "notes.txt"));
    run(CommandId::rename, [this] { return cursorName() == "notes.txt"; });
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Rename Notes.txt"));
}

// Whether the immutable flag, which keeps even root from renaming an item,
// could be set or cleared.
bool setImmutable(const QString& path, bool on)
{
    // The flags can be changed through a read-only descriptor, and O_NONBLOCK keeps the open from
    // hanging on something like a pipe.
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_NONBLOCK);
    // A missing path also ends here with false, so the fixtures can clear the flag in their
    // destructors even after the file has gone.
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first, so that only the immutable bit changes and the file's
    // other attributes are written back as they were.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// A delete to the Trash refused for lack of rights, and what the user answers.
struct AdminDeleteCase
{
    const char* name;
    bool helperInstalled;
    // Titles and answers are matched by position, beginning with the Trash question, so both lists
    // need the same length.
    QStringList expectedTitles;
    QList<int> answers;
    bool removed;
};

void PrintTo(const AdminDeleteCase& c, std::ostream* os)
{
    *os << c.name;
}

class AdminDeleteTest : public FileCommandsTest, public ::testing::WithParamInterface<AdminDeleteCase>
{
protected:
    AdminDeleteTest()
    {
        // The base fixture has already registered commands without an admin client; these are
        // registered afterwards under the same ids, and the tests rely on them being the ones that
        // run.
        m_adminCommands.registerOn(m_registry);
        // The fake plays the helper's part on the real file. The flag has to go first, because an
        // immutable file cannot be unlinked even by root.
        m_admin.onRemove = [](const QString& path) {
            setImmutable(path, false);
            ::unlink(PathCodec::encode(path).constData());
        };
    }
    // The base class removes the temporary home after this, and an a.txt that is still immutable
    // would resist that.
    ~AdminDeleteTest() override { setImmutable(home("a.txt"), false); }

    test::FakeAdminClient m_admin;
    FileCommands m_adminCommands{*m_window,
                                 {.prompter = &m_prompter,
                                  .progress = &m_progress,
                                  .defaults = &m_defaults,
                                  .folderSizes = &m_sizes,
                                  .undo = &m_undo,
                                  .admin = &m_admin}};
};

TEST_P(AdminDeleteTest, theHelperDeletesForGoodOnlyWhenTheUserAgrees)
{
    const AdminDeleteCase& c = GetParam();
    if (!setImmutable(home("a.txt"), true))
        GTEST_SKIP() << "this file system or process cannot set the immutable flag";
    m_admin.available = c.helperInstalled;
    // For "agreed" this queues the Trash question, the permission alert with Use Admin, and the
    // question about a permanent delete, each answered with button 0. "declined" differs only in
    // the last answer, 1.
    for (int i = 0; i < c.expectedTitles.size(); ++i)
        m_prompter.expect(c.expectedTitles.at(i), AlertAnswer::button(c.answers.at(i)));
    cursorOn("a.txt");
    runToTheEnd(CommandId::deleteFiles);

    EXPECT_EQ(exists(home("a.txt")), !c.removed);
    // The helper is called only after the final consent: with "declined", Use Admin was chosen but
    // no call may be recorded.
    EXPECT_EQ(m_admin.calls, c.removed ? QStringList{"remove " + home("a.txt")} : QStringList{});
    const Alert& question = m_prompter.asked().at(1);
    // Without a helper the first button is missing and the others move up: Skip is button 2 with a
    // helper and button 1 without, which is why "noHelper" answers 1.
    EXPECT_EQ(question.buttonTitles(),
              c.helperInstalled ? QStringList({"Use Admin", "Retry", "Skip"})
                                : QStringList({"Retry", "Skip"}));
    EXPECT_TRUE(question.informativeText.startsWith("You don't have permission to delete 'a.txt'."));
    // Gone for good is in no Trash, so nothing to undo.
    EXPECT_FALSE(m_undo.canUndo());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AdminDeleteTest,
    ::testing::Values(
        AdminDeleteCase{"agreed",
                        true,
                        {"Move \"a.txt\" to Trash?", "Permission Denied", "Delete \"a.txt\" Permanently?"},
                        {0, 0, 0},
                        true},
        AdminDeleteCase{"declined",
                        true,
                        {"Move \"a.txt\" to Trash?", "Permission Denied", "Delete \"a.txt\" Permanently?"},
                        {0, 0, 1},
                        false},
        AdminDeleteCase{"noHelper", false, {"Move \"a.txt\" to Trash?", "Permission Denied"}, {0, 1}, false}),
    [](const auto& info) { return std::string(info.param.name); });


// A new folder inside a folder that refuses it, and what the user and the helper answer.
struct AdminMkdirCase
{
    const char* name;
    bool helperAvailable;
    // No value means that the helper succeeds; otherwise it is the error that the fake reports.
    std::optional<AdminError> helperFailure;
    // Starts with the alert after the name dialog, which the test scripts itself, and pairs by
    // position with the answers.
    QStringList expectedTitles;
    QList<int> answers;
    bool made;
    // The last alert's text, when it tells a failure.
    QString told;
};

void PrintTo(const AdminMkdirCase& c, std::ostream* os)
{
    *os << c.name;
}

class AdminMkdirRetryTest : public FileCommandsTest, public ::testing::WithParamInterface<AdminMkdirCase>
{
protected:
    AdminMkdirRetryTest()
    {
        m_adminCommands.registerOn(m_registry);
        // An immutable folder takes no new entries, so the flag is cleared on the parent: for
        // "sub/made" that is "sub", the folder the test has locked.
        m_admin.onCreateDirectory = [](const QString& path) {
            setImmutable(LocalPath::parent(path), false);
            QDir().mkdir(path);
        };
    }
    // Unlocks the folder again in the cases where the helper did not, so that the temporary home
    // can be removed.
    ~AdminMkdirRetryTest() override { setImmutable(home("sub"), false); }

    test::FakeAdminClient m_admin;
    FileCommands m_adminCommands{*m_window,
                                 {.prompter = &m_prompter,
                                  .progress = &m_progress,
                                  .defaults = &m_defaults,
                                  .folderSizes = &m_sizes,
                                  .undo = &m_undo,
                                  .admin = &m_admin}};
};

TEST_P(AdminMkdirRetryTest, AFolderTheUsersRightsRefuseIsOfferedToTheHelperWithoutUndo)
{
    const AdminMkdirCase& c = GetParam();
    if (!setImmutable(home("sub"), true))
        GTEST_SKIP() << "this file system or process cannot set the immutable flag";
    m_admin.available = c.helperAvailable;
    m_admin.failure = c.helperFailure;
    m_prompter.expect("Create New Directory", AlertAnswer::button(0, false, "sub/made"));
    for (int i = 0; i < c.expectedTitles.size(); ++i)
        m_prompter.expect(c.expectedTitles.at(i), AlertAnswer::button(c.answers.at(i)));
    // Where no folder is expected the condition holds at once, and run only waits for the scripted
    // answers to be used; otherwise it waits until the folder is on the disk.
    run(CommandId::makeDirectory, [this, &c] { return !c.made || exists(home("sub/made")); });

    EXPECT_EQ(exists(home("sub/made")), c.made);
    const bool offered = c.expectedTitles.first() == QLatin1String("Permission Denied");
    // The call is recorded whenever Use Admin was chosen, even if it then fails: "promptDismissed"
    // and "helperFailed" expect it too, while "declined" and "noHelper" expect none.
    EXPECT_EQ(m_admin.calls, offered && c.answers.first() == 0 ? QStringList{"mkdir " + home("sub/made")}
                                                                : QStringList{});
    if (offered) {
        const Alert& question = m_prompter.asked().at(1);
        EXPECT_EQ(question.style, AlertStyle::warning);
        EXPECT_EQ(question.buttonTitles(), QStringList({"Use Admin", "Cancel"}));
        EXPECT_EQ(question.informativeText,
                  QStringLiteral("You don't have permission to create 'sub/made' here.\n\nWould you like to retry "
                                 "with administrator privileges? You will be prompted for your password."));
    }
    // Only the beginning of the text is compared, so the alert may say more after it.
    if (!c.told.isEmpty()) {
        EXPECT_EQ(m_prompter.asked().last().style, AlertStyle::critical);
        EXPECT_TRUE(m_prompter.asked().last().informativeText.startsWith(c.told))
            << m_prompter.asked().last().informativeText.toStdString();
    }
    // Undo would remove it with the user's own rights, which cannot.
    EXPECT_FALSE(m_undo.canUndo());
}

// A dismissed password prompt ends quietly after the one question, while a real helper failure
// brings a second, critical alert. Without a helper the offer is left out and the failure alert
// comes straight away.
INSTANTIATE_TEST_SUITE_P(
    Answers, AdminMkdirRetryTest,
    ::testing::Values(
        AdminMkdirCase{"agreed", true, std::nullopt, {"Permission Denied"}, {0}, true, {}},
        AdminMkdirCase{"declined", true, std::nullopt, {"Permission Denied"}, {1}, false, {}},
        AdminMkdirCase{"promptDismissed", true, AdminError::userCancelled(), {"Permission Denied"}, {0}, false, {}},
        AdminMkdirCase{"helperFailed",
                       true,
                       AdminError::operationFailed(QStringLiteral("boom")),
                       {"Permission Denied", "Cannot Create Directory"},
                       {0, 0},
                       false,
                       QStringLiteral("Admin operation failed: Operation failed: boom")},
        AdminMkdirCase{"noHelper", false, std::nullopt, {"Cannot Create Directory"}, {0}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace fileCommandsTest
