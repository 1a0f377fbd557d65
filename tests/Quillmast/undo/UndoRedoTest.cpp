/*
 * Checks the undo manager against real files: what undo and redo do on disk, what they report, and
 * how entries move between the two stacks. Most tests put the finished state of an operation on
 * disk, register it, then undo and redo it through coroutines awaited in the fixture. A
 * parameterized table covers the kinds of operation, and single tests cover missing items,
 * refusals and groups. The stack tests use made-up paths and look at the limit, the markers and
 * the grouping, while the description tests need no manager at all.
 */
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "Quillmast/model/undo/UndoError.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/trash/Trash.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives a marker text for a file that cannot be opened, so a comparison fails with a readable
// value and a missing file is not mistaken for an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Looks at the item itself and does not follow links, so a link left behind is noticed even if its
// target is gone.
bool itemExists(const QString& path)
{
    struct stat status
    {
    };
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0;
}

class UndoFixture : public ::testing::Test
{
protected:
    // Blocks until the task is done. The result is empty when there was no entry to take, so tests
    // that read it first assert that it is there. Calls expected to throw go through failureOf
    // instead.
    std::optional<UndoOutcome> undo() { return QCoro::waitFor(m_undo.undo()); }
    std::optional<UndoOutcome> redo() { return QCoro::waitFor(m_undo.redo()); }

    // QCoro's waitFor never returns from a task that throws, so a failing
    // undo or redo is awaited here and its exception handed back.
    struct Failure
    {
        // Null when the task finished without throwing.
        std::exception_ptr error;
        explicit operator bool() const { return bool(error); }
    };

    // Takes the task by value, so it lives in this coroutine's frame until the await is over. The
    // outcome itself is dropped, as callers want to know just whether and how it failed.
    static QCoro::Task<Failure> failureOf(QCoro::Task<std::optional<UndoOutcome>> task)
    {
        try {
            co_await task;
        } catch (...) {
            co_return Failure{std::current_exception()};
        }
        co_return Failure{};
    }

    // Declared first, so it is set up before the undo manager and taken down after it. The trash
    // paths that the tests compare come from AppPaths.
    test::ScopedHome m_home;
    test::TempDir m_dir;
    // Must stand before the manager, which is initialized with it.
    ManualClock m_clock;
    FileOperationUndoManager m_undo{m_clock};
};

// One kind of operation on a temp tree: done and recorded, then undone
// and redone, each state checked.
struct UndoCase
{
    // Becomes part of the test's name in GoogleTest, so it may hold no spaces or punctuation.
    const char* name;
    // Leaves the disk as it is after the operation and registers that operation once. The table
    // test counts on a single entry, since it expects the redo side to be empty after one redo.
    std::function<void(test::TempDir&, FileOperationUndoManager&)> doAndRecord;
    std::function<void(test::TempDir&)> expectUndone;
    std::function<void(test::TempDir&)> expectRedone;
    // The bare text of the entry. The test puts "Undid: " or "Redid: " before it to get the status
    // message.
    const char* description;
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in a second Test base.
class UndoTableTest : public UndoFixture, public ::testing::WithParamInterface<UndoCase>
{
};

TEST_P(UndoTableTest, undoesAndRedoes)
{
    const UndoCase& c = GetParam();
    c.doAndRecord(m_dir, m_undo);
    // Stops here if the entry was not registered as expected, before the undo touches the disk.
    ASSERT_EQ(m_undo.undoDescription(), QString::fromUtf8(c.description));

    const auto undone = undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->statusMessage(), QStringLiteral("Undid: ") + c.description);
    c.expectUndone(m_dir);
    // The undone entry is now on the redo side and keeps its text.
    EXPECT_EQ(m_undo.redoDescription(), QString::fromUtf8(c.description));

    const auto redone = redo();
    ASSERT_TRUE(redone);
    EXPECT_EQ(redone->statusMessage(), QStringLiteral("Redid: ") + c.description);
    c.expectRedone(m_dir);
    // The redo put the entry back on the undo side, so the two can be repeated in turn.
    EXPECT_FALSE(m_undo.canRedo());
    EXPECT_TRUE(m_undo.canUndo());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, UndoTableTest,
    ::testing::Values(UndoCase{"copyReplaysWhatItReallyDid",
                               [](test::TempDir& dir, FileOperationUndoManager& undo) {
                                   // a copied as is, b under a numbered name, c skipped (its name was taken).
                                   const QString a = dir.file("src/a.txt", "A"),
                                                 b = dir.file("src/b.txt", "B"),
                                                 c = dir.file("src/c.txt", "C");
                                   // These two were there before the copy and must come through
                                   // both undo and redo unchanged.
                                   dir.file("dest/b.txt", "old b");
                                   dir.file("dest/c.txt", "old c");
                                   const QString copyA = dir.file("dest/a.txt", "A"),
                                                 copyB = dir.file("dest/b (1).txt", "B");
                                   // Three sources are registered but just two results, as c was
                                   // skipped. The text counts the sources, hence "Copy 3 Items",
                                   // while undo and redo work on the two pairs. The flag in a pair
                                   // is false for a copied file; the link test below passes true.
                                   undo.registerCopy({a, b, c}, dir("dest"), {copyA, copyB},
                                                     {{a, copyA, false}, {b, copyB, false}});
                               },
                               [](test::TempDir& dir) {
                                   EXPECT_FALSE(itemExists(dir("dest/a.txt")));
                                   EXPECT_FALSE(itemExists(dir("dest/b (1).txt")));
                                   // Undoing a copy moves the copies to the trash instead of
                                   // deleting them, so changes made to them since could still be
                                   // recovered.
                                   EXPECT_TRUE(itemExists(AppPaths::trashFilesDir() + "/a.txt"));
                                   EXPECT_EQ(readAll(dir("dest/b.txt")), "old b");
                               },
                               [](test::TempDir& dir) {
                                   EXPECT_EQ(readAll(dir("dest/a.txt")), "A");
                                   // The redo uses the recorded name. Working out a name anew
                                   // could give another number or take the place of the old b.txt.
                                   EXPECT_EQ(readAll(dir("dest/b (1).txt")), "B");
                                   EXPECT_EQ(readAll(dir("dest/b.txt")), "old b");
                                   // No pair was recorded for c, so the redo leaves the file that
                                   // made the copy skip it alone.
                                   EXPECT_EQ(readAll(dir("dest/c.txt")), "old c");
                               },
                               "Copy 3 Items"},
                      UndoCase{"move",
                               [](test::TempDir& dir, FileOperationUndoManager& undo) {
                                   dir.file("dest/m.txt", "M");
                                   // The folder src/deep is never made here, so the undo has to
                                   // create the missing parents before it can move the file back.
                                   undo.registerMove({dir("src/deep/m.txt")}, {dir("dest/m.txt")});
                               },
                               [](test::TempDir& dir) {
                                   EXPECT_EQ(readAll(dir("src/deep/m.txt")), "M");
                                   EXPECT_FALSE(itemExists(dir("dest/m.txt")));
                               },
                               [](test::TempDir& dir) {
                                   EXPECT_EQ(readAll(dir("dest/m.txt")), "M");
                                   EXPECT_FALSE(itemExists(dir("src/deep/m.txt")));
                               },
                               "Move 1 Item"},
                      UndoCase{"rename",
                               [](test::TempDir& dir, FileOperationUndoManager& undo) {
                                   // Just the new name exists on disk, which is the state after
                                   // the rename.
                                   dir.file("r/new.txt", "R");
                                   undo.registerRename(dir("r/notes.txt"), dir("r/new.txt"));
                               },
                               [](test::TempDir& dir) {
                                   EXPECT_EQ(readAll(dir("r/notes.txt")), "R");
                                   EXPECT_FALSE(itemExists(dir("r/new.txt")));
                               },
                               [](test::TempDir& dir) {
                                   EXPECT_EQ(readAll(dir("r/new.txt")), "R");
                                   EXPECT_FALSE(itemExists(dir("r/notes.txt")));
                               },
                               "Rename notes.txt"},
                      UndoCase{"trash",
                               [](test::TempDir& dir, FileOperationUndoManager& undo) {
                                   const QString a = dir.file("t/a.txt", "1"),
                                                 b = dir.file("t/sub/b.txt", "2");
                                   // The folder is trashed as a whole, so it counts as one item
                                   // and b.txt comes back with it. That gives two items for the
                                   // text.
                                   const TrashedItem ta = Trash::moveToTrash(a),
                                                     tb = Trash::moveToTrash(dir("t/sub"));
                                   undo.registerDelete({{a, ta.trashPath}, {dir("t/sub"), tb.trashPath}});
                               },
                               [](test::TempDir& dir) {
                                   EXPECT_EQ(readAll(dir("t/a.txt")), "1");
                                   EXPECT_EQ(readAll(dir("t/sub/b.txt")), "2");
                                   // Restoring also removes the trash's info record, or the trash
                                   // would list an item it no longer holds.
                                   EXPECT_FALSE(itemExists(AppPaths::trashDir() + "/info/a.txt.trashinfo"));
                               },
                               [](test::TempDir& dir) {
                                   EXPECT_FALSE(itemExists(dir("t/a.txt")));
                                   EXPECT_FALSE(itemExists(dir("t/sub")));
                                   // The undo freed the name a.txt in the trash, so the redo can
                                   // use it again, and it writes a new record of where the file
                                   // came from.
                                   EXPECT_EQ(Trash::originalPath(AppPaths::trashFilesDir() + "/a.txt"),
                                             dir("t/a.txt"));
                               },
                               "Delete 2 Items"},
                      UndoCase{"newFolder",
                               [](test::TempDir& dir, FileOperationUndoManager& undo) {
                                   undo.registerMkdir(dir.mkdir("made"));
                               },
                               [](test::TempDir& dir) { EXPECT_FALSE(itemExists(dir("made"))); },
                               [](test::TempDir& dir) { EXPECT_TRUE(LocalFileInfo::isFolder(dir("made"))); },
                               "Create folder made"}),
    [](const auto& info) { return std::string(info.param.name); });

// The redo finds d.txt taken in the trash and has to store the file under another name. If the
// second undo still used the path registered at first, it would put the other file's content in
// place of this one.
TEST_F(UndoFixture, aRedoneDeleteIsUndoneFromWhereTheRedoPutIt)
{
    const QString mine = m_dir.file("t/d.txt", "mine");
    m_undo.registerDelete({{mine, Trash::moveToTrash(mine).trashPath}});
    undo();
    // Another item of the same name now holds the place the first trashing used.
    const TrashedItem other = Trash::moveToTrash(m_dir.file("other/d.txt", "other"));
    // Confirms that the place really is taken, as the test would prove nothing otherwise.
    ASSERT_EQ(other.trashPath, AppPaths::trashFilesDir() + "/d.txt");

    redo();
    undo();

    EXPECT_EQ(readAll(mine), "mine");
    EXPECT_EQ(readAll(other.trashPath), "other");
    // The other item belongs to no entry, so it has to stay in the trash.
    EXPECT_FALSE(itemExists(m_dir("other/d.txt")));
}

TEST_F(UndoFixture, aRedoneLinkIsALinkAgain)
{
    const QString target = m_dir.file("t.txt", "t");
    const QString link = m_dir.symlink(target, "t link");
    // The true flag marks the result as a link, which tells the redo to link to the source instead
    // of copying its content.
    m_undo.registerCopy({target}, m_dir.path(), {link}, {{target, link, true}});

    undo();
    EXPECT_FALSE(itemExists(link));
    redo();

    // Checked on the link itself, since reading through it would give the same text as a plain
    // copy.
    EXPECT_TRUE(LocalFileInfo::isSymLink(link));
    EXPECT_EQ(LocalFileInfo::symLinkTarget(link), target);
}

TEST_F(UndoFixture, itemsThatAreGoneAreReportedNotClaimed)
{
    m_dir.file("dest/one", "1");
    // Two moves are registered, but dest/two was never made. The undo brings one back and has to
    // name the other.
    m_undo.registerMove({m_dir("src/one"), m_dir("src/two")}, {m_dir("dest/one"), m_dir("dest/two")});

    const auto outcome = undo();

    ASSERT_TRUE(outcome);
    // The outcome keeps the full path, while the message shows just the last part of it.
    EXPECT_EQ(outcome->missingPaths, QStringList{m_dir("dest/two")});
    EXPECT_EQ(outcome->statusMessage(),
              QStringLiteral("Undid: Move 2 Items, except items not found: \"two\""));
    EXPECT_EQ(readAll(m_dir("src/one")), "1");
    // An undo that did part of its work still counts as done and can be redone.
    EXPECT_TRUE(m_undo.canRedo());
}

TEST_F(UndoFixture, nothingFoundSaysNothingWasUndone)
{
    // Neither path exists. The undo looks for the new name, b, so that is the one reported, while
    // the entry is named after the old one.
    m_undo.registerRename(m_dir("a"), m_dir("b"));

    const auto outcome = undo();

    EXPECT_EQ(outcome->statusMessage(), QStringLiteral("Nothing to undo for Rename a: not found: \"b\""));
}

TEST_F(UndoFixture, aFolderThatGotContentsIsNotRemovedAndTheEntryIsDropped)
{
    m_undo.registerMkdir(m_dir.mkdir("box"));
    // Added after the folder was recorded. Undoing would now destroy a file that the entry knows
    // nothing about.
    m_dir.file("box/inside", "x");

    const Failure failure = QCoro::waitFor(failureOf(m_undo.undo()));
    // Has to stop the test, because rethrowing a null exception pointer is undefined.
    ASSERT_TRUE(failure) << "removed a folder with contents";
    try {
        std::rethrow_exception(failure.error);
    } catch (const UndoError& error) {
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Cannot undo: Directory 'box' is not empty"));
    }
    EXPECT_TRUE(itemExists(m_dir("box/inside")));
    // The failed entry is dropped from both sides, so it does not block the entries below it.
    EXPECT_FALSE(m_undo.canUndo());
    EXPECT_FALSE(m_undo.canRedo());
}

TEST_F(UndoFixture, aRedoNeverOverwrites)
{
    m_dir.file("new", "moved");
    m_undo.registerRename(m_dir("old"), m_dir("new"));
    undo();
    // The undo freed this name, and now another file has taken it before the redo.
    m_dir.file("new", "someone else");

    EXPECT_TRUE(bool(QCoro::waitFor(failureOf(m_undo.redo()))));
    // Both files keep their content: the redo gives up before it changes either of them.
    EXPECT_EQ(readAll(m_dir("new")), "someone else");
    EXPECT_EQ(readAll(m_dir("old")), "moved");
    // As with a failed undo, the entry is gone afterwards.
    EXPECT_FALSE(m_undo.canRedo());
}

TEST_F(UndoFixture, aGroupIsUndoneBackwardsAndRedoneForwards)
{
    // New folder with selection: the folder is made, then the item moves into it.
    const std::optional<QUuid> marker = m_undo.undoMarker();
    m_dir.mkdir("group");
    m_undo.registerMkdir(m_dir("group"));
    m_dir.file("group/item", "i");
    m_undo.registerMove({m_dir("item")}, {m_dir("group/item")});
    m_undo.groupEntries(marker, QStringLiteral("New Folder with Selection"));
    // The two entries have become one, so a single undo takes back both steps.
    ASSERT_EQ(m_undo.undoStack().size(), 1);

    // The item has to leave the folder first. In forward order the folder would still have
    // contents, and its removal would be refused.
    undo();
    EXPECT_EQ(readAll(m_dir("item")), "i");
    EXPECT_FALSE(itemExists(m_dir("group")));

    // Now the folder has to come first, since the item moves into it.
    redo();
    EXPECT_EQ(readAll(m_dir("group/item")), "i");
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("New Folder with Selection"));
}

// Needs no home or temp folder, as its entries name paths that are not there and just the stacks
// are looked at.
class UndoStackTest : public ::testing::Test
{
protected:
    ManualClock m_clock;
    FileOperationUndoManager m_undo{m_clock};
};

TEST_F(UndoStackTest, keepsTheNewestFiftyAndANewEntryEndsTheRedoHistory)
{
    // Registers folders 0 to 50, one more than the limit. The oldest, number 0, falls out, so the
    // first entry left is number 1.
    for (int i = 0; i < 51; ++i)
        m_undo.registerMkdir(QStringLiteral("/nowhere/%1").arg(i));
    ASSERT_EQ(m_undo.undoStack().size(), 50);
    EXPECT_EQ(m_undo.undoStack().first().operation.description(), QStringLiteral("Create folder 1"));

    // The folder does not exist, but an undo that finds nothing still moves its entry to the redo
    // side.
    QCoro::waitFor(m_undo.undo());
    EXPECT_TRUE(m_undo.canRedo());
    // The new entry starts another course of events, so what was undone before it can no longer be
    // redone.
    m_undo.registerMkdir(QStringLiteral("/nowhere/x"));
    EXPECT_FALSE(m_undo.canRedo());
    // With nothing to redo the result is empty, and no exception is thrown.
    EXPECT_FALSE(QCoro::waitFor(m_undo.redo()));
}

TEST_F(UndoStackTest, groupingFollowsItsMarker)
{
    // An empty stack has no entry to point to, so its marker is nullopt.
    const std::optional<QUuid> empty = m_undo.undoMarker();
    EXPECT_EQ(empty, std::nullopt);
    m_undo.registerMkdir(QStringLiteral("/a"));
    m_undo.registerMkdir(QStringLiteral("/b"));
    const std::optional<QUuid> afterB = m_undo.undoMarker();

    // No entries came after this marker, so there is nothing to group and the stack stays as it
    // is.
    m_undo.groupEntries(afterB, QStringLiteral("Nothing"));
    EXPECT_EQ(m_undo.undoStack().size(), 2);

    // An id that is not on the stack is ignored. Grouping from a wrong place would join entries
    // that do not belong together.
    m_undo.groupEntries(QUuid::createUuid(), QStringLiteral("Gone marker"));
    EXPECT_EQ(m_undo.undoStack().size(), 2);

    // The marker of the empty stack stands before all entries, so both go into the group.
    m_undo.groupEntries(empty, QStringLiteral("All"));
    ASSERT_EQ(m_undo.undoStack().size(), 1);
    const auto& group = std::get<GroupOperation>(m_undo.undoStack().first().operation.value);
    ASSERT_EQ(group.operations.size(), 2u);
    // Entries keep the order they were made in, oldest first, which the undo relies on when it
    // goes through them backwards.
    EXPECT_EQ(std::get<MkdirOperation>(group.operations.at(0).value).path, QStringLiteral("/a"));
}

struct DescriptionCase
{
    const char* name;
    UndoableOperation operation;
    const char* description;
};

// Builds the operations directly, so the texts are checked without a stack or a disk.
class UndoDescriptionTest : public ::testing::TestWithParam<DescriptionCase>
{
};

TEST_P(UndoDescriptionTest, namesTheEntry)
{
    EXPECT_EQ(GetParam().operation.description(), QString::fromUtf8(GetParam().description));
}

// One item takes the singular and zero takes the plural. A rename shows the last part of the old
// path, not the new name, and a group shows its own name even when it holds no operations.
INSTANTIATE_TEST_SUITE_P(
    Texts, UndoDescriptionTest,
    ::testing::Values(DescriptionCase{"oneCopy", {CopyOperation{{"/a"}, "/d", {"/d/a"}, {}}}, "Copy 1 Item"},
                      DescriptionCase{"noMove", {MoveOperation{{}, {}}}, "Move 0 Items"},
                      DescriptionCase{"threeDeleted",
                                      {DeleteOperation{{{"/a", "/t/a"}, {"/b", "/t/b"}, {"/c", "/t/c"}}}},
                                      "Delete 3 Items"},
                      DescriptionCase{
                          "rename", {RenameOperation{"/x/notes.txt", "/x/n.txt"}}, "Rename notes.txt"},
                      DescriptionCase{"mkdir", {MkdirOperation{"/x/New Folder"}}, "Create folder New Folder"},
                      DescriptionCase{"group", {GroupOperation{"Duplicate", {}}}, "Duplicate"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
