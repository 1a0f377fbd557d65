/*
 * Checks duplicating items beside themselves and moving a selection into a new folder. The naming
 * rules are tested directly on static functions: duplicateName builds the name for one attempt,
 * and chooseDuplicateNames picks names that are free both on the disk and among those given out in
 * the same run. The commands then run on a window with scripted prompts, and the tests compare the
 * disk, the pane's selection and the undo entry. The last test cancels a copy of many files
 * halfway and expects the folder tree as it was.
 */
#include "Quillmast/model/items/DuplicateCommand.h"

#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/batch/FileStates.h"
#include "tests/Quillmast/commands/BatchToolsFixture.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

namespace duplicateCommandTest {

namespace {

// lstat looks at the item itself, so a link that leads nowhere still counts as existing. Any
// error, such as a missing parent folder, reads as absent.
bool exists(const QString& path)
{
    struct stat info;
    return ::lstat(PathCodec::encode(path).constData(), &info) == 0;
}

// The first attempt adds " copy" without a number; from the second on the attempt is the number,
// as in "notes copy 2.txt". With keepsExtension false the whole name is the base, or "Release 2.0"
// would be split at its dot into "Release 2 copy.0".
struct NameCase
{
    const char* name;
    bool keepsExtension;
    int attempt;
    const char* expected;
};

class DuplicateNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(DuplicateNameTest, TheWordsGoBeforeTheExtensionOfFilesAndPackagesOnly)
{
    EXPECT_EQ(DuplicateCommand::duplicateName(QString::fromUtf8(GetParam().name), GetParam().keepsExtension,
                                              GetParam().attempt),
              QString::fromUtf8(GetParam().expected));
}

// The extension starts at the last dot, so "archive.tar.gz" becomes "archive.tar" + " copy" +
// ".gz". A dot that opens or ends the name starts no extension: ".env" and "trailing." take the
// words at the end.
INSTANTIATE_TEST_SUITE_P(Names, DuplicateNameTest,
                         ::testing::Values(NameCase{"notes.txt", true, 1, "notes copy.txt"},
                                           NameCase{"notes.txt", true, 2, "notes copy 2.txt"},
                                           NameCase{"notes.txt", true, 11, "notes copy 11.txt"},
                                           NameCase{"archive.tar.gz", true, 1, "archive.tar copy.gz"},
                                           NameCase{"Makefile", true, 1, "Makefile copy"},
                                           NameCase{".env", true, 1, ".env copy"},
                                           NameCase{"trailing.", true, 1, "trailing. copy"},
                                           NameCase{"Release 2.0", false, 1, "Release 2.0 copy"},
                                           NameCase{"Tool.app", true, 1, "Tool copy.app"},
                                           NameCase{"Ünïcödé.md", true, 3, "Ünïcödé copy 3.md"}));

class DuplicateCommandTest : public test::BatchToolsFixture
{
protected:
    DuplicateCommandTest() { m_command.registerOn(m_registry); }

    DuplicateCommand m_command{*m_window, m_batches};
};

TEST_F(DuplicateCommandTest, FreeNamesSkipTakenOnesDanglingLinksAndNamesOfTheSameRunInAnyCase)
{
    test::TempDir dir;
    // A plain file blocks the name wanted for a folder: what kind of item holds the name does not
    // matter.
    dir.file("Release 2.0 copy");
    // A check that follows links would find nothing at the far end and take "notes copy.txt" for
    // free.
    ASSERT_EQ(::symlink("/nowhere/at/all", PathCodec::encode(dir("notes copy.txt")).constData()), 0);
    const QList<FileItem> items{FileItem::from(dir.file("notes.txt")), FileItem::from(dir.file("Data.txt")),
                                FileItem::from(dir.file("data.txt")),
                                FileItem::from(dir.mkdir("Release 2.0"))};

    // Names are given out in list order. "Data.txt" gets "Data copy.txt" first; "data copy.txt"
    // then differs from it only in case, so "data.txt" moves on to "data copy 2.txt". The result
    // is keyed by the full source path.
    const QHash<QString, QString> names = DuplicateCommand::chooseDuplicateNames(items, dir.path());

    EXPECT_EQ(names.value(dir("notes.txt")), "notes copy 2.txt");
    EXPECT_EQ(names.value(dir("Data.txt")), "Data copy.txt");
    EXPECT_EQ(names.value(dir("data.txt")), "data copy 2.txt");
    EXPECT_EQ(names.value(dir("Release 2.0")), "Release 2.0 copy 2");
}

TEST_F(DuplicateCommandTest, DuplicatingCopiesBesideSelectsTheCopiesAndUndoesAsOneStep)
{
    select(pane(), {"a.txt", "sub"});
    const QStringList copies{"a copy.txt", "sub copy"};
    run(CommandId::duplicate, [this, &copies] { return selectedNames(pane()) == copies; });

    EXPECT_TRUE(exists(home("a copy.txt")));
    EXPECT_TRUE(exists(home("sub copy/inner.txt")));
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Duplicate"));

    // One undo has to remove both copies, the folder with its content included, and leave the
    // sources.
    QCoro::waitFor(m_undo.undo());
    EXPECT_FALSE(exists(home("a copy.txt")));
    EXPECT_FALSE(exists(home("sub copy")));
    EXPECT_TRUE(exists(home("a.txt")));
}

TEST_F(DuplicateCommandTest, OnAServerPaneNothingIsCopiedAndTheCommandSaysItWorksLocallyOnly)
{
    showServer(pane());
    m_prompter.expect("Duplicate Isn't Available Here", AlertAnswer::button(0));
    run(CommandId::duplicate, [] { return true; });
    m_prompter.expect("New Folder with Selection Isn't Available Here", AlertAnswer::button(0));
    run(CommandId::newFolderWithSelection, [] { return true; });
}

TEST_F(DuplicateCommandTest, ANewFolderWithTheCursorItemTakesItInIsSelectedAndUndoTakesBothBack)
{
    cursorOn(pane(), "b.txt");
    m_prompter.expect("New Folder with Selection", AlertAnswer::button(0, false, "  Kept  "));
    run(CommandId::newFolderWithSelection, [this] { return selectedNames(pane()) == QStringList{"Kept"}; });

    EXPECT_EQ(m_prompter.asked().first().informativeText,
              "Move the 1 selected item into a new folder named:");
    EXPECT_EQ(m_prompter.asked().first().textField->initialText, "New Folder With Items");
    EXPECT_TRUE(exists(home("Kept/b.txt")));
    EXPECT_FALSE(exists(home("b.txt")));
    EXPECT_EQ(pane().cursorItem()->name(), "Kept");

    // The same step moves b.txt back out and removes the folder that was made for it.
    QCoro::waitFor(m_undo.undo());
    EXPECT_TRUE(exists(home("b.txt")));
    EXPECT_FALSE(exists(home("Kept")));
}

TEST_F(DuplicateCommandTest, ATakenOrUnusableFolderNameChangesNothing)
{
    select(pane(), {"a.txt", "b.txt"});
    // The taken name belongs to one of the selected items. It is refused all the same, although
    // that item would have moved out of the way.
    m_prompter.expect("New Folder with Selection", AlertAnswer::button(0, false, "a.txt"));
    m_prompter.expect("Name Already Taken", AlertAnswer::button(0));
    run(CommandId::newFolderWithSelection, [] { return true; });
    EXPECT_EQ(m_prompter.asked().at(0).informativeText, "Move the 2 selected items into a new folder named:");
    EXPECT_EQ(m_prompter.asked().at(1).informativeText,
              "An item named \"a.txt\" already exists in this folder.");

    m_prompter.expect("New Folder with Selection", AlertAnswer::button(0, false, "x/y"));
    m_prompter.expect("Invalid Name", AlertAnswer::button(0));
    run(CommandId::newFolderWithSelection, [] { return true; });

    EXPECT_TRUE(exists(home("a.txt")));
    EXPECT_TRUE(exists(home("b.txt")));
    EXPECT_FALSE(m_undo.canUndo());
}

// The tree holds 4 folders of 150 files, 600 in all, so at the hundredth file most of the copy is
// still ahead and what was already copied has to be cleared away.
TEST_F(DuplicateCommandTest, CancelFromTheReportOfTheHundredthFileStopsTheCopyAndLeavesOnlyTheSource)
{
    for (int folder = 0; folder < 4; ++folder) {
        const QString name = "many/f" + QString::number(folder);
        QDir(m_home.path()).mkpath(name);
        for (int file = 0; file < 150; ++file) {
            QFile item(home(name + "/" + QString::number(file) + ".txt"));
            ASSERT_TRUE(item.open(QIODevice::WriteOnly));
            item.write("file " + QByteArray::number(file));
        }
    }
    // The files were written without the pane's knowledge; the cursor can only be put on "many"
    // once it is listed.
    QCoro::waitFor(pane().refresh());
    cursorOn(pane(), "many");
    const QStringList before = test::treeState(m_home.path());
    // The hold and the cancel name the same file, so the cancel does not race with a copy that has
    // already moved on.
    m_stepped.holdAtFile = 100;
    m_progress.cancelAtFile = 100;

    // Called directly instead of through the registry, so that waitFor returns when the cancelled
    // copy has really ended and the tree can be compared at once.
    QCoro::waitFor(m_command.duplicateSelected());

    EXPECT_EQ(m_progress.cancelledAtFile, 100);
    EXPECT_EQ(test::treeState(m_home.path()), before);
    EXPECT_EQ(lastActivity().operation, QStringLiteral("Copy"));
    EXPECT_EQ(lastActivity().status, ActivityStatus::cancelled);
    EXPECT_FALSE(m_undo.canUndo());
}

}  // namespace

}  // namespace duplicateCommandTest
