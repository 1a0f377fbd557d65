/*
 * Presses the file keys on the left list of a real window and follows one folder through being
 * made, renamed, trashed and restored. Each press runs the matching command, the scripted prompter
 * answers its question, and the test waits until both the answer is used and the list shows the
 * result. The steps build on each other, since each command acts on the item under the cursor that
 * the step before left there.
 */
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/keyboard/dispatch/TypedSequence.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Uses lstat, so a link counts as existing even when its target is gone. Any failure, not just a
// missing file, gives false.
bool exists(const QString& path)
{
    struct stat info;
    return ::lstat(PathCodec::encode(path).constData(), &info) == 0;
}

// A shown main window on a private home, its questions answered from a script.
class FileCommandKeysTest : public test::PaneFixture
{
protected:
    FileCommandKeysTest()
    {
        // The services get pointers to the fixture's own objects. They must be set before the
        // window is built, and the objects are declared above m_window so that they outlive it.
        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        services.shortcuts = &m_shortcuts;
        services.typedSequence = &m_sequence;
        services.context.prompter = &m_prompter;
        services.undo = &m_undo;
        m_window = std::make_unique<MainWindow>(services);
        showListed(*m_window);
    }

    PaneManager& left() const { return m_window->dualPaneController().leftPaneManager(); }
    FileTableView* leftList() const
    {
        return m_window->dualPaneController().leftPaneController().tableView();
    }
    QString home(const QString& name) const { return m_home.path() + QLatin1Char('/') + name; }
    // Without a cursor item this is empty, which matches no name a test waits for.
    QString cursorName() const { return left().cursorItem() ? left().cursorItem()->name() : QString(); }
    // Presses the key on the left list and waits until every answer was used and done() holds.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers, const std::function<bool()>& done)
    {
        QTest::keyClick(leftList(), key, modifiers);
        ASSERT_TRUE(QTest::qWaitFor([this, &done] { return m_prompter.isDone() && done(); }));
    }

    test::ScopedHome m_home;
    ActivityManager m_activities{m_clock};
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
    TypedSequence m_sequence{m_clock};
    test::ScriptedPrompter m_prompter;
    FileOperationUndoManager m_undo{m_clock};
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(FileCommandKeysTest, f7MakesAFolderF2RenamesItF8TrashesItAndUndoBringsItBack)
{
    // The last argument is the text typed into the question's field.
    m_prompter.expect("Create New Directory", AlertAnswer::button(0, false, "Drafts"));
    press(Qt::Key_F7, Qt::NoModifier, [this] { return cursorName() == "Drafts"; });
    EXPECT_TRUE(exists(home("Drafts")));

    m_prompter.expect("Rename \"Drafts\"", AlertAnswer::button(0, false, "Final"));
    press(Qt::Key_F2, Qt::NoModifier, [this] { return cursorName() == "Final"; });
    EXPECT_FALSE(exists(home("Drafts")));

    // The disk changes before the list has to show it, so the wait covers both.
    m_prompter.expect("Move \"Final\" to Trash?", AlertAnswer::button(0));
    press(Qt::Key_F8, Qt::NoModifier,
          [this] { return !exists(home("Final")) && rowOf(left(), "Final") < 0; });
    EXPECT_TRUE(exists(m_home.path() + "/.local/share/Trash/files/Final"));

    // Undo asks nothing, so only the returned row is waited for.
    press(Qt::Key_Z, Qt::ControlModifier, [this] { return rowOf(left(), "Final") >= 0; });
    EXPECT_TRUE(exists(home("Final")));
    EXPECT_FALSE(exists(m_home.path() + "/.local/share/Trash/files/Final"));
    // The undone deletion has moved to the redo side, where it can be repeated.
    EXPECT_EQ(m_undo.redoDescription(), QStringLiteral("Delete 1 Item"));
}

}  // namespace
