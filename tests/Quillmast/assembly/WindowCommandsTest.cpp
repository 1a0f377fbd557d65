/*
 * Runs a window's file commands by their ids through a registry, with no window widget, and checks
 * the panes, the disk and the undo stack. The fixture points the right pane at "target" and
 * registers the commands before a test body starts. A test queues the prompter's answer ahead of
 * the command that asks for it, and gives run() a condition on a pane's rows. The first test is
 * one sequence over a shared undo stack, so its steps depend on their order; the second looks only
 * at which commands got built.
 */
#include "Quillmast/model/assembly/WindowCommands.h"

#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/model/items/FileCommands.h"
#include "Quillmast/model/transfer/TransferQueue.h"
#include "tests/Quillmast/batch/RecordingProgress.h"
#include "tests/Quillmast/commands/PaneToolsFixture.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A window's file commands built from its context alone, over two panes at
// a private home: the left at home, the right at "target".
class WindowCommandsTest : public test::PaneToolsFixture
{
protected:
    WindowCommandsTest()
    {
        // The folder has to exist before the right pane navigates into it.
        QDir(m_home.path()).mkpath("target");
        QCoro::waitFor(other().navigate(home("target")));
        m_commands.registerOn(m_registry);
    }

    // Called from the initializer of m_commands, so it only collects addresses. Members it does
    // not assign keep their defaults, and that decides which commands are built.
    WindowContext context()
    {
        WindowContext context;
        context.prompter = &m_prompter;
        context.progress = &m_progress;
        context.defaults = &m_defaults;
        context.folderSizes = &m_sizes;
        context.activities = &m_activities;
        context.queue = &m_queue;
        context.undo = &m_undo;
        context.log = &m_log;
        context.transfer = &m_engine;
        return context;
    }
    static bool exists(const QString& path) { return QFileInfo::exists(path); }

    // The order of these members matters: m_sizes takes m_activities, and m_commands takes the
    // addresses of the others, so it comes last and is destroyed first.
    test::RecordingProgress m_progress;
    ActivityManager m_activities{m_clock};
    FolderSizeCache m_sizes{m_center, m_clock, m_activities};
    TransferQueue m_queue{m_defaults};
    WindowCommands m_commands{*m_window, context(), {}};
};

TEST_F(WindowCommandsTest, F5F7F8AndUndoRunThroughTheRegistryWithoutAWindow)
{
    cursorOn(pane(), "a.txt");
    m_prompter.expect("Copy \"a.txt\"?", AlertAnswer::button(0));
    // A fatal failure inside run() would only leave run(); the macro makes it end the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(run(CommandId::copyToPane, [this] { return rowOf(other(), "a.txt") >= 0; }));
    EXPECT_TRUE(exists(home("target/a.txt")));
    EXPECT_TRUE(exists(home("a.txt")));

    // The answer carries the typed text, which becomes the name of the new directory.
    m_prompter.expect("Create New Directory", AlertAnswer::button(0, false, "Reports"));
    ASSERT_NO_FATAL_FAILURE(run(CommandId::makeDirectory, [this] { return rowOf(pane(), "Reports") >= 0; }));
    EXPECT_TRUE(QFileInfo(home("Reports")).isDir());

    cursorOn(pane(), "b.txt");
    m_prompter.expect("Move \"b.txt\" to Trash?", AlertAnswer::button(0));
    ASSERT_NO_FATAL_FAILURE(run(CommandId::deleteFiles, [this] { return rowOf(pane(), "b.txt") < 0; }));
    EXPECT_FALSE(exists(home("b.txt")));
    // Copy, new directory and delete have pushed one entry each.
    ASSERT_EQ(m_undo.undoStack().size(), 3);

    // Undo takes back only the newest entry, the delete, so two remain and the copy in "target"
    // stays.
    ASSERT_NO_FATAL_FAILURE(run(CommandId::undo, [this] { return rowOf(pane(), "b.txt") >= 0; }));
    EXPECT_TRUE(exists(home("b.txt")));
    EXPECT_EQ(m_undo.undoStack().size(), 2);
    EXPECT_TRUE(exists(home("target/a.txt")));
}

TEST_F(WindowCommandsTest, EveryFileCommandIsRegisteredButThoseWhoseWidgetIsMissing)
{
    using C = CommandId;
    for (const C command :
         {C::copyToPane,   C::moveToPane,     C::makeDirectory,     C::newFile,
          C::rename,       C::deleteFiles,    C::deleteImmediately, C::undo,
          C::redo,         C::putBack,        C::goDropbox,         C::selectByPattern,
          C::copyToPaneAs, C::moveToPaneAs,   C::duplicate,         C::newFolderWithSelection,
          C::makeSymlink,  C::fileInfo,       C::batchRename,       C::createArchive,
          C::compareFiles, C::toggleTag,      C::editFile,          C::openItem,
          C::openArchive,  C::extractArchive, C::extractHere})
        EXPECT_TRUE(m_registry.isBuilt(command)) << ::testing::PrintToString(command);
    // No permissions dialog, clipboard or drop stack was given.
    for (const C command :
         {C::setPermissions, C::copyToClipboard, C::pasteFromClipboard, C::copyItemName, C::toggleDropstack})
        EXPECT_FALSE(m_registry.isBuilt(command)) << ::testing::PrintToString(command);
    EXPECT_EQ(m_commands.dropstackTransfer(), nullptr);
}

}  // namespace
