/*
 * Checks copying with F5 from the left pane to the right one through a complete main window, with
 * key presses sent to the file list. The fixture fills a private home, opens the window on it and
 * moves the right pane to an empty folder. Each test marks items, queues the answer to the
 * confirmation, presses F5 and waits until the copies are listed on the other side.
 */
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// A shown main window whose left pane holds "one.txt", "two.txt",
// "three.txt" and "four.txt", and whose right pane shows the empty "dest".
class MainWindowCopyTest : public test::PaneFixture
{
protected:
    MainWindowCopyTest()
    {
        QDir home(m_home.path());
        home.mkpath("dest");
        for (const char* name : {"one.txt", "two.txt", "three.txt", "four.txt"}) {
            QFile file(home.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(name);
        }
        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        // Prompter and undo manager are swapped in before the window is built from these services,
        // so its questions and undo entries reach the fixture.
        services.context.prompter = &m_prompter;
        services.undo = &m_undo;
        m_window = std::make_unique<MainWindow>(services);
        showListed(*m_window);
        // Blocks until the navigation has finished; otherwise F5 could still see the right pane's
        // former folder as its target.
        QCoro::waitFor(right().navigate(home.filePath("dest")));
    }

    DualPaneViewController& body() const { return m_window->dualPaneController(); }
    PaneManager& left() const { return body().leftPaneManager(); }
    PaneManager& right() const { return body().rightPaneManager(); }
    FileTableView* leftList() const { return body().leftPaneController().tableView(); }

    test::ScopedHome m_home;
    ActivityManager m_activities{m_clock};
    FileOperationUndoManager m_undo{m_clock};
    test::ScriptedPrompter m_prompter;
    // Declared last and so destroyed first, while the managers and the prompter it was given still
    // exist.
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(MainWindowCopyTest, F5CopiesThreeSelectedFilesIntoTheOtherPane)
{
    QSet<int> rows;
    for (const char* name : {"one.txt", "two.txt", "three.txt"})
        rows.insert(rowOf(left(), name));
    // Selects by row, looked up by name, so the test does not depend on the sort order.
    left().setSelectedIndices(rows);
    m_prompter.expect("Copy 3 items?", AlertAnswer::button(0));
    leftList()->setFocus();

    QTest::keyClick(leftList(), Qt::Key_F5);

    ASSERT_TRUE(QTest::qWaitFor([this] {
        return rowOf(right(), "one.txt") >= 0 && rowOf(right(), "two.txt") >= 0
            && rowOf(right(), "three.txt") >= 0;
    }));
    // The one file left unselected must not come along.
    EXPECT_LT(rowOf(right(), "four.txt"), 0);
    EXPECT_TRUE(m_prompter.isDone());
    EXPECT_EQ(m_undo.undoDescription(), QStringLiteral("Copy 3 Items"));
    // The files can be listed before the operation has signed off, so the test lets it end before
    // the window is torn down.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_activities.hasActiveOperations(); }));
}

// The folder left behind by Backspace holds the cursor, not a mark: the two
// items marked next are all that F5 copies.
TEST_F(MainWindowCopyTest, AfterGoingUpF5CopiesOnlyWhatInsertMarked)
{
    QDir(m_home.path()).mkpath("inbox");
    QCoro::waitFor(left().navigate(m_home.path() + "/inbox"));
    leftList()->setFocus();
    QTest::keyClick(leftList(), Qt::Key_Backspace);
    // The parent folder is listed asynchronously; the cursor reaches "inbox" only after that.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return left().cursorItem() && left().cursorItem()->name() == "inbox"; }));
    // Read before the first Insert, because Insert moves the cursor down. The two presses thus
    // mark "inbox" and this item, which makes the 2 in the question.
    const QString next = left().filteredItems().at(left().cursorIndex() + 1).name();

    QTest::keyClick(leftList(), Qt::Key_Insert);
    QTest::keyClick(leftList(), Qt::Key_Insert);
    m_prompter.expect("Copy 2 items?", AlertAnswer::button(0));
    QTest::keyClick(leftList(), Qt::Key_F5);

    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(right(), "inbox") >= 0 && rowOf(right(), next) >= 0; }));
    EXPECT_TRUE(m_prompter.isDone());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_activities.hasActiveOperations(); }));
}

}  // namespace
