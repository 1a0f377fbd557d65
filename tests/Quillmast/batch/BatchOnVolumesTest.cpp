/*
 * Copies and moves items between two panes over local folders, small tmpfs volumes and in-memory
 * providers, then checks both sides, the questions asked and the recorded status. A test fills the
 * source, points the left pane at it and the right pane at the destination, queues the answers,
 * and calls copy() or move(), which block until the command has ended. LockedFolder makes removals
 * fail after a copy has succeeded, and tree() turns a folder into a sorted list that is compared
 * as a whole. The parameterised suites run one body over cases that carry the expected state.
 */
#include "Quillmast/model/items/BatchCommands.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/activity/OperationHistoryEntry.h"
#include "Quillmast/model/activity/OperationHistoryManager.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/model/transfer/TransferEngine.h"
#include "Quillmast/model/transfer/TransferQueue.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/batch/RecordingProgress.h"
#include "tests/Quillmast/menu/MenuFixture.h"
#include "tests/support/FaultyMemoryProvider.h"
#include "tests/support/TmpfsVolume.h"
#include "tests/support/TransferringMemoryProvider.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes the place of the delay before an automatic retry: it finishes at once, whatever time it is
// given.
QCoro::Task<> noWait(std::chrono::milliseconds)
{
    co_return;
}

// Every file below folder as "relative path = content", sorted; folders as
// "relative path/".
QStringList tree(const QString& folder)
{
    QStringList entries;
    // Hidden and System also list dot files and broken links, so a leftover under such a name
    // still shows up in a comparison.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The extra 1 drops the slash: with folder "/v", "/v/a.txt" becomes "a.txt". The folder
        // must therefore come without a trailing slash.
        const QString relative = path.mid(folder.size() + 1);
        QFile file(path);
        if (QFileInfo(path).isDir())
            entries.append(relative + QLatin1Char('/'));
        else if (file.open(QIODevice::ReadOnly))
            entries.append(relative + QStringLiteral(" = ") + QString::fromUtf8(file.readAll()));
    }
    // The iterator promises no order, and the tests compare whole lists. A folder sorts ahead of
    // its contents, as "tree/" before "tree/a.txt".
    entries.sort();
    return entries;
}

// A folder whose entries cannot be removed, root or not: immutable for
// root (CI runs as root, whom permissions do not stop), read-only for
// others. Released when it goes, so the temp folder can be cleaned.
class LockedFolder
{
public:
    // A failed lock does not throw; it leaves isLocked() false, which callers check before they
    // rely on removals failing.
    explicit LockedFolder(const QString& path)
        : m_path(PathCodec::encode(path))
    {
        if (::geteuid() != 0) {
            // Mode 0555 takes away the write bit, which removing an entry needs, and keeps the
            // folder listable and its files reachable.
            m_locked = ::chmod(m_path.constData(), 0555) == 0;
            return;
        }
        m_locked = setImmutable(true);
    }
    // Does nothing if the lock never took hold. Otherwise the folder must still be at the same
    // path, because unlocking goes by path.
    ~LockedFolder()
    {
        if (!m_locked)
            return;
        if (::geteuid() != 0)
            ::chmod(m_path.constData(), 0755);
        else
            setImmutable(false);
    }
    // A copy would release the lock when it went, while the other object still counted on it.
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

    bool isLocked() const { return m_locked; }

private:
    // Changes only the immutable bit and writes the other flags back as they were read. Returns
    // false if the folder cannot be opened or the file system or the process's rights do not allow
    // the change.
    bool setImmutable(bool on) const
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        // Skipped when reading failed: flags would then not hold the folder's real flags, and
        // writing them could clear others.
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    QByteArray m_path;
    bool m_locked = false;
};

// Copies and moves from the left pane into the right one with the real
// engine, no confirmation, and automatic retries that do not wait.
class BatchOnVolumesTest : public test::MenuFixture
{
protected:
    BatchOnVolumesTest()
        : m_window(makeWindow())
    {
    }

    // Filled by position, so the entries must follow the member order of WindowContext. It takes
    // addresses, so the objects have to outlive m_commands.
    WindowContext services()
    {
        return {&m_prompter, &m_progress, &m_defaults, &m_sizes, &m_activities, &m_queue,
                &m_undo,     &m_log,      &m_engine,   nullptr,  &noWait,       nullptr};
    }
    void show(PaneManager& pane, const ProviderRef& provider, const QString& folder)
    {
        // Waits for the switch to end, so that request() can look up rows in the new listing.
        QCoro::waitFor(pane.switchProvider(provider, folder, std::nullopt, false));
    }
    // Asks for one item by name, without touching the pane's selection. The name must be listed in
    // the left pane, because the row found goes straight into at().
    BatchRequest request(const QString& name)
    {
        PaneManager& source = m_window->leftPaneManager();
        return {QList<FileItem>{source.filteredItems().at(rowOf(source, name))}, std::nullopt, {}, false};
    }
    void copy(const QString& name) { QCoro::waitFor(m_commands.copySelectedToOtherPane(request(name))); }
    void move(const QString& name) { QCoro::waitFor(m_commands.moveSelectedToOtherPane(request(name))); }
    // Takes the front of the list as the latest activity; there must be at least one.
    ActivityStatus lastStatus() const { return m_activities.activities().first().status; }

    test::ScriptedPrompter m_prompter;
    test::RecordingProgress m_progress;
    // Members are built in this order, and later ones refer to earlier ones: m_activities to
    // m_history, m_engine to m_log, and m_commands to the window and all the services.
    OperationHistoryManager m_history{m_dir("history.json"), m_clock};
    ActivityManager m_activities{m_clock, &m_history, nullptr};
    FolderSizeCache m_sizes{m_center, m_clock, m_activities};
    TransferQueue m_queue{m_defaults};
    FileOperationUndoManager m_undo{m_clock};
    DiagnosticLog m_log{m_dir("diagnostic.log"), &m_defaults, m_clock};
    TransferEngine m_engine{m_defaults, m_log};
    // Set in the constructor's initializer list but built at this place in the order, so it is
    // ready when m_commands dereferences it.
    std::unique_ptr<DualPaneController> m_window;
    BatchCommands m_commands{*m_window, services()};
};

// "src/tree" holds "a.txt" (alpha) and "<sub>/b.txt" (beta) and moves to a
// tmpfs; the locked folder makes the removal after the copy stop part-way.
struct LockedRemovalCase
{
    // Becomes the suffix of the test's name, so it must be unique in the suite and hold only
    // characters that gtest accepts.
    const char* name;
    const char* sub;
    // Below "src".
    const char* locked;
    // The scripted questions, in order, with the button each gets.
    QList<std::pair<QString, int>> answers;
    // What tree() of "src" must return after the move, in its sorted form.
    QStringList sourceAfter;
    ActivityStatus status;
};

// gtest finds this by its name and the argument's type, and then prints the case's name instead of
// the raw bytes of the struct.
void PrintTo(const LockedRemovalCase& c, std::ostream* os)
{
    *os << c.name;
}

class LockedRemovalTest : public BatchOnVolumesTest, public ::testing::WithParamInterface<LockedRemovalCase>
{
};

// Source and destination lie on different file systems, so a rename cannot do the move: the files
// are copied and then removed from the source. The lock lets the copy succeed and the removal
// fail, and the Retry then meets a destination that already holds the files.
TEST_P(LockedRemovalTest, RetryMergesWhatIsLeftAndTheDestinationKeepsEveryFile)
{
    const LockedRemovalCase& c = GetParam();
    test::TmpfsVolume volume(m_dir.path(), 4 * 1024 * 1024);
    // Where no tmpfs can be used the test ends here, with nothing checked.
    if (!volume.isUsable())
        return;
    const QString src = m_home.path() + QStringLiteral("/src");
    const QString sub = QString::fromLatin1(c.sub);
    QDir().mkpath(src + "/tree/" + sub);
    QFile a(src + "/tree/a.txt");
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write("alpha");
    a.close();
    QFile b(src + "/tree/" + sub + "/b.txt");
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("beta");
    b.close();
    show(m_window->leftPaneManager(), std::make_shared<LocalProvider>(QStringLiteral("/")), src);
    show(m_window->rightPaneManager(), std::make_shared<LocalProvider>(QStringLiteral("/")), volume.path());
    // Locked only after the files are written, since a locked folder takes no new entries. An
    // empty c.locked names "src" itself: "tree" then cannot be removed, but what is inside it can.
    // Being declared after the volume, the lock is released before the volume goes.
    const LockedFolder locked(src + QLatin1Char('/') + QLatin1String(c.locked));
    ASSERT_TRUE(locked.isLocked()) << "cannot lock " << c.locked;
    for (const auto& [title, button] : c.answers)
        m_prompter.expect(title, AlertAnswer::button(button));

    move(QStringLiteral("tree"));

    // before: src/tree = {a.txt, <sub>/b.txt}; the volume empty
    // after:  the volume holds all of it; the source keeps what could not go
    EXPECT_EQ(tree(volume.path() + "/tree"),
              (QStringList{"a.txt = alpha", sub + "/", sub + "/b.txt = beta"}));
    EXPECT_EQ(tree(src), c.sourceAfter);
    // An emptied folder that stays behind still counts as completed. A file that could not be
    // removed makes the move failed, even though its copy has arrived.
    EXPECT_EQ(lastStatus(), c.status);
    // Holds only if the scripted questions were all asked, so a retry that ended too early shows
    // here.
    EXPECT_TRUE(m_prompter.isDone());
    // What stayed behind is named.
    if (c.status == ActivityStatus::failed)
        EXPECT_TRUE(m_prompter.asked().last().informativeText.contains(sub + "/b.txt"))
            << m_prompter.asked().last().informativeText.toStdString();
}

// Button 0 retries and button 1 gives up on the item. In the second case "a.txt" is gone from the
// source, while "keep/b.txt" ends up on both sides.
INSTANTIATE_TEST_SUITE_P(Removals, LockedRemovalTest,
                         ::testing::Values(
                             // Everything inside goes; the folder itself stays, its parent locked.
                             LockedRemovalCase{"TheFolderItselfStays",
                                               "sub",
                                               "",
                                               {{"Permission Denied", 0}},
                                               {"tree/"},
                                               ActivityStatus::completed},
                             // A locked subfolder keeps its file through the retry too.
                             LockedRemovalCase{"ALockedSubfolderKeepsItsFile",
                                               "keep",
                                               "tree/keep",
                                               {{"Permission Denied", 0}, {"Move Failed", 1}},
                                               {"tree/", "tree/keep/", "tree/keep/b.txt = beta"},
                                               ActivityStatus::failed}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both files arrive before the removal of "b.txt" fails with EBUSY. The automatic retry then finds
// "dest/tree" already there and has to join it without asking, so no question is scripted.
TEST_F(BatchOnVolumesTest, ABusyFileRetriedAutomaticallyJoinsWhatHadArrived)
{
    m_defaults.set(TransferSettings::autoRetryKey, true);
    // One retry is allowed, so the second attempt has to finish the move.
    m_defaults.set(TransferSettings::maxRetriesKey, 1);
    auto server = std::make_shared<test::FaultyMemoryProvider>();
    server->addFile("/srv/tree/a.txt", "alpha");
    server->addFile("/srv/tree/sub/b.txt", "beta");
    server->failRemoval("/srv/tree/sub/b.txt", EBUSY);
    const QString dest = m_home.path() + QStringLiteral("/dest");
    QDir().mkpath(dest);
    show(m_window->leftPaneManager(), server, "/srv");
    show(m_window->rightPaneManager(), std::make_shared<LocalProvider>(QStringLiteral("/")), dest);

    move(QStringLiteral("tree"));

    // before: /srv/tree = {a.txt, sub/b.txt} on the server; dest empty
    // after:  dest/tree holds both; the server keeps only /srv
    EXPECT_EQ(tree(dest), (QStringList{"tree/", "tree/a.txt = alpha", "tree/sub/", "tree/sub/b.txt = beta"}));
    EXPECT_EQ(server->paths(), QStringList{"/srv"});
    EXPECT_EQ(lastStatus(), ActivityStatus::completed);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

// A provider that is none of the built-in ones, with the file transfer
// ability: F5 takes every file of it through that ability, both ways, with
// no word of it in the model.
TEST_F(BatchOnVolumesTest, F5CopiesBothWaysThroughAProvidersTransferAbility)
{
    auto server = std::make_shared<test::TransferringMemoryProvider>();
    server->addFile("/srv/tree/a.txt", "alpha");
    server->addFile("/srv/tree/sub/b.txt", "beta");
    // Made up front because the right pane opens it for the way back.
    server->addFolder("/srv/back");
    const QString dest = m_home.path() + QStringLiteral("/dest");
    QDir().mkpath(dest);
    show(m_window->leftPaneManager(), server, "/srv");
    show(m_window->rightPaneManager(), std::make_shared<LocalProvider>(QStringLiteral("/")), dest);

    copy(QStringLiteral("tree"));

    EXPECT_EQ(tree(dest), (QStringList{"tree/", "tree/a.txt = alpha", "tree/sub/", "tree/sub/b.txt = beta"}));
    EXPECT_EQ(lastStatus(), ActivityStatus::completed);

    // Commands go from left to right, so the way back needs the panes swapped: "dest" becomes the
    // source and the server the destination.
    show(m_window->leftPaneManager(), std::make_shared<LocalProvider>(QStringLiteral("/")), dest);
    show(m_window->rightPaneManager(), server, "/srv/back");
    copy(QStringLiteral("tree"));

    EXPECT_EQ(server->contentOf("/srv/back/tree/a.txt"), "alpha");
    EXPECT_EQ(server->contentOf("/srv/back/tree/sub/b.txt"), "beta");
    // Each transfer is recorded by its path on the server: the source path on the way down, the
    // target path on the way up. Two files both ways make four entries, and a file copied by
    // another road would be missing.
    QStringList transferred;
    for (const auto& transfer : server->transfers())
        transferred << transfer.path;
    // A listing comes in the provider's own order.
    transferred.sort();
    EXPECT_EQ(transferred,
              (QStringList{"/srv/back/tree/a.txt", "/srv/back/tree/sub/b.txt", "/srv/tree/a.txt",
                           "/srv/tree/sub/b.txt"}));
    EXPECT_EQ(lastStatus(), ActivityStatus::completed);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST_F(BatchOnVolumesTest, AFullDiskIsToldAsSuchForTheItemAndLeavesNoPartialFile)
{
    // The file is 1 MiB and the volume 64 KiB, a sixteenth of it, so writing runs out of room
    // part-way.
    test::TmpfsVolume volume(m_dir.path(), 64 * 1024);
    if (!volume.isUsable())
        return;
    QFile big(m_home.path() + QStringLiteral("/big"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(1024 * 1024, 'x'));
    big.close();
    show(m_window->leftPaneManager(), std::make_shared<LocalProvider>(QStringLiteral("/")), m_home.path());
    show(m_window->rightPaneManager(), std::make_shared<LocalProvider>(QStringLiteral("/")), volume.path());
    // Button 1 gives up on the item, so the copy ends without a second attempt.
    m_prompter.expect("Copy Failed", AlertAnswer::button(1));

    copy(QStringLiteral("big"));

    // before: big (1 MiB) at home; the 64 KiB volume empty
    // after:  the same
    EXPECT_EQ(m_prompter.asked().first().informativeText,
              QStringLiteral("Could not copy \"big\".\n\nError: Disk quota exceeded"));
    // Because tree() lists hidden files too, a partial file under a dot name would also fail this.
    EXPECT_TRUE(tree(volume.path()).isEmpty()) << tree(volume.path()).join(", ").toStdString();
    EXPECT_EQ(QFileInfo(big.fileName()).size(), 1024 * 1024);
    EXPECT_EQ(lastStatus(), ActivityStatus::failed);
}

// "m2" holds "x.bin", "z.bin", "inner/d.txt" and "keep/y.bin" and moves to
// a tmpfs; "keep" is locked, so the removal after the copy stops part-way
// and the Retry's merge stops at "keep/y.bin" too. Whatever each attempt
// moved is undone and redone with the rest, and the folders the move made
// go once they are empty again.
struct RetriedMoveUndoCase
{
    const char* name;
    // Unlocks "keep" before answering the second question.
    bool unlockAtTheSecond;
    QList<std::pair<QString, int>> answers;
    // Expected after the move and again after the redo, as is volumeAfter.
    QStringList sourceAfter;
    QStringList volumeAfter;
    // What an undo must restore. A file that never left the source stays on the volume as well,
    // because undo brings back only what was moved.
    QStringList sourceAfterUndo;
    QStringList volumeAfterUndo;
};

void PrintTo(const RetriedMoveUndoCase& c, std::ostream* os)
{
    *os << c.name;
}

class RetriedMoveUndoTest : public BatchOnVolumesTest,
                            public ::testing::WithParamInterface<RetriedMoveUndoCase>
{
};

// Moves once, with the scripted answers, then undoes and redoes that move and compares both sides
// at each stage. Redo must end exactly where the move did, so a file that was skipped the first
// time stays in the source again.
TEST_P(RetriedMoveUndoTest, undoBringsBackWhatEveryAttemptMoved)
{
    const RetriedMoveUndoCase& c = GetParam();
    test::TmpfsVolume volume(m_dir.path(), 4 * 1024 * 1024);
    if (!volume.isUsable())
        return;
    const QString src = m_home.path() + QStringLiteral("/src");
    for (const auto& [name, content] : {std::pair("x.bin", "x"), std::pair("z.bin", "z"),
                                        std::pair("inner/d.txt", "d"), std::pair("keep/y.bin", "y")}) {
        const QString path = src + "/m2/" + QLatin1String(name);
        QDir().mkpath(QFileInfo(path).path());
        // Goes out of scope at the end of each round, which flushes and closes the file before the
        // move reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    show(m_window->leftPaneManager(), std::make_shared<LocalProvider>(QStringLiteral("/")), src);
    show(m_window->rightPaneManager(), std::make_shared<LocalProvider>(QStringLiteral("/")), volume.path());
    // Held by pointer so that the callback below can release the lock in the middle of the move.
    auto locked = std::make_unique<LockedFolder>(src + "/m2/keep");
    ASSERT_TRUE(locked->isLocked());
    for (const auto& [title, button] : c.answers)
        m_prompter.expect(title, AlertAnswer::button(button));
    // The question being asked is already in asked(), so a size of 2 means the second one. With
    // the lock gone, the Retry that answers it can remove "keep/y.bin". A later call would reset
    // an empty pointer, which does nothing.
    m_prompter.onAsk = [&](const Alert&) {
        if (c.unlockAtTheSecond && m_prompter.asked().size() == 2)
            locked.reset();
    };

    move(QStringLiteral("m2"));

    EXPECT_TRUE(m_prompter.isDone());
    EXPECT_EQ(tree(src), c.sourceAfter);
    EXPECT_EQ(tree(volume.path()), c.volumeAfter);
    // The attempts together make one undo entry, so a single undo takes back what the first try
    // and the retries moved.
    ASSERT_EQ(m_undo.undoStack().size(), 1);
    QCoro::waitFor(m_undo.undo());
    EXPECT_EQ(tree(src), c.sourceAfterUndo);
    EXPECT_EQ(tree(volume.path()), c.volumeAfterUndo);
    QCoro::waitFor(m_undo.redo());
    EXPECT_EQ(tree(src), c.sourceAfter);
    EXPECT_EQ(tree(volume.path()), c.volumeAfter);
}

// Written in the order tree() sorts to, because the lists are compared element by element.
const QStringList kWholeM2{"m2/",         "m2/inner/",         "m2/inner/d.txt = d",
                           "m2/keep/",    "m2/keep/y.bin = y", "m2/x.bin = x",
                           "m2/z.bin = z"};
// What the lock holds back: "y.bin" and the folders above it. "x.bin", "z.bin" and "inner" have
// gone.
const QStringList kKeptY{"m2/", "m2/keep/", "m2/keep/y.bin = y"};

// The volume ends up with everything in all three cases; they differ in the source. Once unlocked,
// it is emptied, and undo leaves the volume empty. When skipped, "y.bin" is on both sides, so undo
// returns the rest and leaves kKeptY on the volume. Skipping at the first question or after one
// retry must give the same result.
INSTANTIATE_TEST_SUITE_P(Attempts, RetriedMoveUndoTest,
                         ::testing::Values(RetriedMoveUndoCase{"retriedUntilAllArrived",
                                                               true,
                                                               {{"Permission Denied", 0}, {"Move Failed", 0}},
                                                               {},
                                                               kWholeM2,
                                                               kWholeM2,
                                                               {}},
                                           RetriedMoveUndoCase{"skippedWithPartOfItMoved",
                                                               false,
                                                               {{"Permission Denied", 1}},
                                                               kKeptY,
                                                               kWholeM2,
                                                               kWholeM2,
                                                               kKeptY},
                                           RetriedMoveUndoCase{"retriedThenSkipped",
                                                               false,
                                                               {{"Permission Denied", 0}, {"Move Failed", 1}},
                                                               kKeptY,
                                                               kWholeM2,
                                                               kWholeM2,
                                                               kKeptY}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both counts of the operation log count files, whatever the road: "tree"
// holds ten files of 1000 bytes; "onto" says where it goes, "merge" that a
// "tree" of one file waits there and the clash is answered with Merge.
struct LogCountCase
{
    const char* name;
    bool move;
    // Onto another volume, which makes a move carry bytes.
    bool otherVolume;
    bool merge;
    // Expected as both the total and the processed count of the log entry.
    qint64 files;
    // Unset where it is the folder's listed size.
    std::optional<qint64> bytes;
};

void PrintTo(const LogCountCase& c, std::ostream* os)
{
    *os << c.name;
}

class LogCountTest : public BatchOnVolumesTest, public ::testing::WithParamInterface<LogCountCase>
{
};

// Performs one copy or move and reads the single history entry it leaves. Processed files and
// bytes must equal their totals, so a road that counts folders, or counts a file twice, fails
// here.
TEST_P(LogCountTest, countsFilesInBothFields)
{
    const LogCountCase& c = GetParam();
    test::TmpfsVolume volume(m_dir.path(), 4 * 1024 * 1024);
    // Only the cases that go to the tmpfs need it; the others carry on with "dest" under the home
    // folder.
    if (c.otherVolume && !volume.isUsable())
        return;
    const QString src = m_home.path() + QStringLiteral("/src");
    const QString dest = c.otherVolume ? volume.path() : m_home.path() + QStringLiteral("/dest");
    QDir().mkpath(src + "/tree");
    QDir().mkpath(dest);
    // Ten files of 1000 bytes give the 10000 bytes that the cases expect.
    for (int i = 0; i < 10; ++i) {
        QFile file(src + "/tree/f" + QString::number(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, 'x'));
    }
    if (c.merge) {
        QDir().mkpath(dest + "/tree");
        // An empty file that was there before the operation. It must not be counted, so a merge
        // still logs 10 files and not 11.
        QFile kept(dest + "/tree/kept");
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        // Button 3 is the Merge answer. The question is scripted only here, as the other cases
        // meet no clash.
        m_prompter.expect("Folder Already Exists", AlertAnswer::button(3));
    }
    show(m_window->leftPaneManager(), std::make_shared<LocalProvider>(QStringLiteral("/")), src);
    show(m_window->rightPaneManager(), std::make_shared<LocalProvider>(QStringLiteral("/")), dest);

    if (c.move)
        move(QStringLiteral("tree"));
    else
        copy(QStringLiteral("tree"));

    EXPECT_TRUE(m_prompter.isDone());
    // One operation leaves one entry, merged or not.
    ASSERT_EQ(m_history.entries().size(), 1);
    const OperationHistoryEntry logged = m_history.entries().first();
    EXPECT_EQ(logged.status, QStringLiteral("Completed"));
    EXPECT_EQ(logged.totalFiles, c.files);
    EXPECT_EQ(logged.processedFiles, c.files);
    EXPECT_EQ(logged.processedBytes, logged.totalBytes);
    if (c.bytes)
        EXPECT_EQ(logged.totalBytes, *c.bytes);
}

// A plain move on the same volume renames "tree" as a whole and so counts 1, with no fixed byte
// total. With a "tree" already at the destination the files are renamed one by one, and the count
// is 10 again.
INSTANTIATE_TEST_SUITE_P(
    Roads, LogCountTest,
    ::testing::Values(LogCountCase{"copy", false, false, false, 10, 10000},
                      LogCountCase{"moveToAnotherVolume", true, true, false, 10, 10000},
                      LogCountCase{"moveThatRenames", true, false, false, 1, std::nullopt},
                      LogCountCase{"copyMerged", false, false, true, 10, 10000},
                      LogCountCase{"moveMergedOntoAnotherVolume", true, true, true, 10, 10000},
                      LogCountCase{"moveMergedByRenames", true, false, true, 10, 10000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
