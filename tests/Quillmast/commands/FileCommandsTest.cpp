#include "Quillmast/model/commands/FileCommands.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/menu/MenuFixture.h"

#include <QTest>

#include <sys/stat.h>

namespace {

using test::MenuFixture;

bool exists(const QString& path)
{
    struct stat info;
    return ::lstat(PathCodec::encode(path).constData(), &info) == 0;
}

// The window's commands over a private home: "a.txt", "b.txt", "sub"
// holding "inner.txt", and "empty".
class FileCommandsTest : public MenuFixture
{
protected:
    FileCommandsTest()
        : m_window(makeWindow())
        , m_commands(*m_window, {&m_prompter, &m_defaults, &m_sizes, &m_undo, nullptr})
    {
        m_commands.registerOn(m_registry);
    }

    PaneManager& pane() { return m_window->activePaneManager(); }
    QString home(const QString& name) const { return m_home.path() + QLatin1Char('/') + name; }
    // Runs the command and waits until every scripted answer was used and the pane shows the result.
    void run(CommandId command, const std::function<bool()>& done)
    {
        ASSERT_TRUE(m_registry.run(command));
        ASSERT_TRUE(QTest::qWaitFor([this, &done] { return m_prompter.isDone() && done(); }));
    }

    test::ScriptedPrompter m_prompter;
    ActivityManager m_activities{m_clock};
    FolderSizeCache m_sizes{m_center, m_clock, m_activities};
    FileOperationUndoManager m_undo{m_clock};
    std::unique_ptr<DualPaneController> m_window;
    CommandRegistry m_registry;
    FileCommands m_commands;
};

TEST_F(FileCommandsTest, aNewFolderTakesTheTrimmedNameAndCanBeUndone)
{
    m_prompter.expect("Create New Directory", AlertAnswer::button(0, false, "  Reports \n"));
    run(CommandId::makeDirectory, [this] { return rowOf(pane(), "Reports") >= 0; });
    EXPECT_TRUE(exists(home("Reports")));
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Create folder Reports"));
}

TEST_F(FileCommandsTest, aFailedNewFolderOffersRetryAndSkip)
{
    m_prompter.expect("Create New Directory", AlertAnswer::button(0, false, "sub"))
        .expect("Create Directory Failed", AlertAnswer::button(0))
        .expect("Create Directory Failed", AlertAnswer::button(1));
    run(CommandId::makeDirectory, [] { return true; });
    ASSERT_EQ(m_prompter.asked().size(), 3);
    EXPECT_EQ(m_prompter.asked().at(1).informativeText,
              QStringLiteral("Could not create \"sub\".\n\nError: File already exists"));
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

TEST_P(FileCommandNameTest, aNameNamesOneItemInTheFolder)
{
    EXPECT_EQ(FileCommands::isUsableName(QString::fromUtf8(GetParam().name)), GetParam().usable);
}

INSTANTIATE_TEST_SUITE_P(Names, FileCommandNameTest,
                         ::testing::Values(NameCase{"report.txt", true}, NameCase{".env", true},
                                           NameCase{"...", true}, NameCase{".", false}, NameCase{"..", false},
                                           NameCase{"../x", false}, NameCase{"a/b", false}));

TEST_F(FileCommandsTest, aNameThatLeavesTheFolderIsRefused)
{
    m_prompter.expect("Create New Directory", AlertAnswer::button(0, false, "../escaped"))
        .expect("The name \"../escaped\" cannot be used.", AlertAnswer::button(0));
    run(CommandId::makeDirectory, [] { return true; });
    EXPECT_FALSE(exists(m_home.path() + QStringLiteral("/../escaped")));
}

TEST_F(FileCommandsTest, renameAsksForTheNameAndTheExtensionChange)
{
    pane().setCursorIndex(rowOf(pane(), "a.txt"));
    m_prompter.expect("Rename \"a.txt\"", AlertAnswer::button(0, false, "notes.md"))
        .expect({}, AlertAnswer::button(1));
    run(CommandId::rename, [this] { return rowOf(pane(), "notes.md") >= 0; });
    EXPECT_FALSE(exists(home("a.txt")));
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Rename a.txt"));
}

TEST_F(FileCommandsTest, renameNeverReplacesAnItemOfTheNewName)
{
    pane().setCursorIndex(rowOf(pane(), "a.txt"));
    m_prompter.expect("Rename \"a.txt\"", AlertAnswer::button(0, false, "b.txt"))
        .expect("Rename Failed", AlertAnswer::button(3));
    run(CommandId::rename, [] { return true; });
    EXPECT_TRUE(exists(home("a.txt")));
    EXPECT_FALSE(m_undo.canUndo());
}

TEST_F(FileCommandsTest, deletingTheSelectionAsksWithItsSizeAndMovesItToTheTrash)
{
    select(pane(), {"a.txt", "sub"});
    m_prompter.expect("Move 2 items to Trash?", AlertAnswer::button(0));
    run(CommandId::deleteFiles, [this] { return rowOf(pane(), "a.txt") < 0 && rowOf(pane(), "sub") < 0; });
    EXPECT_TRUE(
        m_prompter.asked().first().informativeText.endsWith(QStringLiteral("\n(1 files, 1 directories)")));
    EXPECT_TRUE(exists(m_home.path() + QStringLiteral("/.local/share/Trash/files/sub/inner.txt")));
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Delete 2 Items"));
}

TEST_F(FileCommandsTest, cancellingTheConfirmationDeletesNothing)
{
    pane().setCursorIndex(rowOf(pane(), "b.txt"));
    m_prompter.expect("Move \"b.txt\" to Trash?", AlertAnswer::button(1));
    run(CommandId::deleteFiles, [] { return true; });
    QTest::qWait(0);
    EXPECT_TRUE(exists(home("b.txt")));
    EXPECT_FALSE(m_undo.canUndo());
}

TEST_F(FileCommandsTest, deleteImmediatelyRemovesAFolderWithItsContents)
{
    pane().setCursorIndex(rowOf(pane(), "sub"));
    m_prompter.expect("Permanently delete \"sub\"?", AlertAnswer::button(0));
    run(CommandId::deleteImmediately, [this] { return rowOf(pane(), "sub") < 0; });
    EXPECT_FALSE(exists(home("sub")));
    EXPECT_FALSE(m_undo.canUndo());
}

}  // namespace
