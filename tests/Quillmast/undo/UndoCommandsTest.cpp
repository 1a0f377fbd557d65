/*
 * Runs the undo and redo commands through a command registry against a window over a private home,
 * and checks how a run ends: with a beep, a status message or an alert. The tests with an entry
 * change the disk themselves and then record the change with the undo manager, which the commands
 * later replay backwards or forwards. The fixture gathers beeps, messages and alerts, and its
 * waiting helper goes by the last two.
 */
#include "Quillmast/model/panecommands/UndoCommands.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/trash/Trash.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/menu/MenuFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

namespace {

using test::MenuFixture;

// Uses lstat, so a link counts as existing even when its target is gone.
bool exists(const QString& path)
{
    struct stat info;
    return ::lstat(PathCodec::encode(path).constData(), &info) == 0;
}

void rename(const QString& from, const QString& to)
{
    // A failed assertion leaves just this helper, and the calling test goes on.
    ASSERT_EQ(::rename(PathCodec::encode(from).constData(), PathCodec::encode(to).constData()), 0);
}

// Undo and Redo of a window over a private home holding "a.txt", "b.txt",
// "sub" with "inner.txt" and "empty"; the beeps and status messages kept.
class UndoCommandsTest : public MenuFixture
{
protected:
    UndoCommandsTest()
        : m_window(makeWindow())
        , m_commands(*m_window, m_undo, m_prompter, nullptr)
    {
        m_commands.registerOn(m_registry);
        QObject::connect(m_window.get(), &DualPaneController::beepRequested, [this] { ++m_beeps; });
        QObject::connect(m_window.get(), &DualPaneController::temporaryMessageRequested,
                         [this](const QString& message, std::chrono::milliseconds duration) {
                             m_messages.append(message);
                             EXPECT_EQ(duration, std::chrono::seconds(2));
                         });
    }

    QString home(const QString& name) const { return m_home.path() + QLatin1Char('/') + name; }
    // Runs the command until its status message or its alert came.
    void run(CommandId command)
    {
        // Counted before the command starts, so a reply that comes at once is not missed. Messages
        // and alerts are added up because either one ends the wait. A beep does not count.
        const qsizetype before = m_messages.size() + m_prompter.asked().size();
        ASSERT_TRUE(m_registry.run(command));
        ASSERT_TRUE(QTest::qWaitFor(
            [this, before] { return m_messages.size() + m_prompter.asked().size() > before; }));
    }

    test::ScriptedPrompter m_prompter;
    FileOperationUndoManager m_undo{m_clock};
    std::unique_ptr<DualPaneController> m_window;
    CommandRegistry m_registry;
    UndoCommands m_commands;
    int m_beeps = 0;
    QStringList m_messages;
};

TEST_F(UndoCommandsTest, nothingToUndoOrRedoOnlyBeeps)
{
    // Run on the registry directly, as the waiting helper would time out on a command that just
    // beeps.
    ASSERT_TRUE(m_registry.run(CommandId::undo));
    ASSERT_TRUE(m_registry.run(CommandId::redo));
    EXPECT_EQ(m_beeps, 2);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(UndoCommandsTest, undoAndRedoRefreshBothPanesAndSayWhatTheyDid)
{
    const QString trashed = Trash::moveToTrash(home("a.txt")).trashPath;
    m_undo.registerDelete({{home("a.txt"), trashed}});
    QCoro::waitFor(m_window->leftPaneManager().refresh());
    QCoro::waitFor(m_window->rightPaneManager().refresh());
    // The row has to be gone first, or finding it after the undo would not prove that the pane was
    // refreshed.
    ASSERT_LT(rowOf(m_window->rightPaneManager(), "a.txt"), 0);

    run(CommandId::undo);
    EXPECT_EQ(m_messages, QStringList{"Undid: Delete 1 Item"});
    EXPECT_TRUE(exists(home("a.txt")));
    EXPECT_GE(rowOf(m_window->leftPaneManager(), "a.txt"), 0);
    EXPECT_GE(rowOf(m_window->rightPaneManager(), "a.txt"), 0);

    run(CommandId::redo);
    EXPECT_EQ(m_messages.last(), QStringLiteral("Redid: Delete 1 Item"));
    EXPECT_FALSE(exists(home("a.txt")));
}

TEST_F(UndoCommandsTest, undoSaysWhichItemsItCouldNotFind)
{
    rename(home("a.txt"), home("c.txt"));
    m_undo.registerRename(home("a.txt"), home("c.txt"));
    // Renamed again since, by someone else.
    rename(home("c.txt"), home("d.txt"));

    run(CommandId::undo);
    EXPECT_EQ(m_messages, QStringList{"Nothing to undo for Rename a.txt: not found: \"c.txt\""});
    // The entry moves to the redo side even though the undo found nothing to change.
    EXPECT_TRUE(m_undo.canRedo());
}

TEST_F(UndoCommandsTest, aFailedUndoShowsWhyAndDropsTheEntry)
{
    QDir(m_home.path()).mkdir("made");
    m_undo.registerMkdir(home("made"));
    // The folder gets its contents after it was recorded, so the undo meets a folder that is no
    // longer empty.
    QFile(home("made/new.txt")).open(QIODevice::WriteOnly);
    m_prompter.expect("Undo Failed", AlertAnswer::button(0));

    run(CommandId::undo);
    EXPECT_EQ(m_prompter.asked().first().informativeText,
              QStringLiteral("Cannot undo: Directory 'made' is not empty"));
    EXPECT_TRUE(m_messages.isEmpty());
    // A failed undo leaves the entry on neither side, so it cannot be tried again.
    EXPECT_FALSE(m_undo.canUndo());
    EXPECT_FALSE(m_undo.canRedo());
}

}  // namespace
