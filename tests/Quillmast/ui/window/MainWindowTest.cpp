/*
 * Exercises the whole main window: its panes, status bar, dividers, toolbar, quit check,
 * remembered frame and bookmark keys. Each test opens a window on a small private home and acts
 * through keys, mouse, toolbar actions or the controllers. The question before quitting and the
 * ending of the program are replaced by functions that only record, so quitting can be tried
 * inside the test process. Settings that a window reads while it is built are stored before
 * openWindow() is called.
 */
#include "Quillmast/ui/window/MainWindow.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/model/window/SplitLayout.h"
#include "Quillmast/model/window/StatusBarTexts.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/StatusBarView.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QSplitter>
#include <QTest>

#include <functional>

namespace {

// Waits, running the event loop, until the condition holds; false after 5 s.
bool eventually(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 5000);
}

// A main window on a private home holding "a.txt" (10 bytes) and folder "b"
// with "inner.txt" (5 bytes), with private defaults and notifications.
class MainWindowTest : public test::PaneFixture
{
protected:
    MainWindowTest()
    {
        // The tests count the home's entries, "2 items" for the file and the folder, so a file or
        // link of this name is removed first. If there is none, the call just returns false.
        QFile::remove(QDir(m_home.path()).filePath(".config"));
        QFile file(QDir(m_home.path()).filePath("a.txt"));
        file.open(QIODevice::WriteOnly);
        file.write("0123456789");
        file.close();
        QDir(m_home.path()).mkpath("b");
        QFile inner(QDir(m_home.path()).filePath("b/inner.txt"));
        inner.open(QIODevice::WriteOnly);
        inner.write("01234");
    }

    // Hides the fixture's method of the same name, which is why the call inside is qualified. Both
    // replaced functions use this object, so a window must not outlive the test; the windows are
    // local variables and are destroyed first.
    MainWindowServices windowServices()
    {
        MainWindowServices services = PaneFixture::windowServices(ThemeManager::shared(), m_activities);
        // Reads m_answer when the question is asked, so a test can change the answer between two
        // attempts with the same window.
        services.askToQuit = [this](const QuitQuestion& question) -> QCoro::Task<QuitAnswer> {
            m_questions.append(question.message);
            co_return m_answer;
        };
        services.terminate = [this] { ++m_terminated; };
        return services;
    }

    // A shown, active window whose panes listed the home folder.
    std::unique_ptr<MainWindow> openWindow()
    {
        auto window = std::make_unique<MainWindow>(windowServices());
        showListed(*window);
        return window;
    }

    // Drags a splitter's handle by dx pixels along its splitter.
    static void dragHandle(QWidget* handle, int dx)
    {
        // The press takes the handle at its middle. Callers give the distance as wanted place less
        // present place, such as 100 - 260 for a pull of 160 to the left.
        const QPoint start(handle->width() / 2, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(handle, start + QPoint(dx, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, start + QPoint(dx, 0));
    }

    test::ScopedHome m_home;
    ActivityManager m_activities{m_clock};
    // With this default a quit is turned down whenever the question is asked, unless the test sets
    // another answer.
    QuitAnswer m_answer = QuitAnswer::keepRunning;
    QStringList m_questions;
    int m_terminated = 0;
};

TEST_F(MainWindowTest, OpensWithBothPanesAtHomeAndTheLeftPaneActive)
{
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    EXPECT_EQ(window->windowTitle(), "Quillmast");
    EXPECT_EQ(window->minimumSize(), QSize(600, 400));
    EXPECT_EQ(body.leftPaneManager().currentPath(), m_home.path());
    EXPECT_EQ(body.rightPaneManager().currentPath(), m_home.path());
    EXPECT_GE(rowOf(body.leftPaneManager(), "a.txt"), 0);
    EXPECT_GE(rowOf(body.rightPaneManager(), "b"), 0);

    EXPECT_EQ(body.activePaneSide(), PaneSide::left);
    EXPECT_TRUE(body.leftPaneController().isActive());
    EXPECT_FALSE(body.rightPaneController().isActive());
    // Asks the window for its focus widget, which does not need the window to be the active one of
    // the application.
    EXPECT_EQ(window->focusWidget(), body.leftPaneController().tableView());
    EXPECT_EQ(body.statusBar().itemCountText(), "2 items");
    EXPECT_EQ(window->selectedViewMode(), ViewMode::list);
}

TEST_F(MainWindowTest, TogglingTheActivePaneMovesFocusMarkingAndTheStatusBar)
{
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    QCoro::waitFor(body.rightPaneManager().navigate(m_home.path() + "/b"));
    // Lets any posted update run first, so the unchanged count below really shows that the bar
    // ignores the inactive pane.
    QCoreApplication::processEvents();
    EXPECT_EQ(body.statusBar().itemCountText(), "2 items");  // the right pane is not shown there

    body.toggleActivePane();
    EXPECT_EQ(&body.activePaneManager(), &body.rightPaneManager());
    EXPECT_EQ(&body.activePaneController(), &body.rightPaneController());
    EXPECT_TRUE(body.rightPaneController().isActive());
    EXPECT_FALSE(body.leftPaneController().isActive());
    EXPECT_EQ(window->focusWidget(), body.rightPaneController().tableView());
    EXPECT_EQ(body.statusBar().itemCountText(), "1 item");
    // With nothing selected the text gives the total of the listed files, here the 5 bytes of
    // "inner.txt".
    EXPECT_EQ(body.statusBar().selectionText(), "5 bytes");

    // A click in the other pane makes it active again.
    QTest::mousePress(body.leftPaneController().tableView()->viewport(), Qt::LeftButton);
    EXPECT_EQ(body.activePaneSide(), PaneSide::left);
    EXPECT_EQ(window->focusWidget(), body.leftPaneController().tableView());
    EXPECT_EQ(body.statusBar().itemCountText(), "2 items");
}

TEST_F(MainWindowTest, TheStatusBarFollowsSelectionFilterAndFreeSpace)
{
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    PaneManager& pane = body.activePaneManager();
    StatusBarView& bar = body.statusBar();

    pane.setSelectedIndices({rowOf(pane, "a.txt")});
    // Changes of selection and filter reach the bar through the event loop, so it must run before
    // the text is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.selectionText(), "1 selected (10 bytes)");
    // The selection is dropped so that the text goes back to the total, which the filter then
    // limits to the 10 bytes of "a.txt".
    pane.deselectAll();
    pane.setFilterText("a.t");
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.itemCountText(), "1 item (Filtered: a.t)");
    EXPECT_EQ(bar.selectionText(), "10 bytes");

    // Local folders show their volume's free space once it is measured.
    ASSERT_TRUE(eventually([&] { return bar.showsFreeSpace(); }));
    EXPECT_TRUE(bar.freeSpaceText().endsWith(" free"));

    // The cursor on a local folder shows its entries.
    pane.setFilterText("");
    QCoreApplication::processEvents();
    // Works only once the filter is cleared, because "b" does not match "a.t" and would have no
    // row.
    pane.setCursorIndex(rowOf(pane, "b"));
    ASSERT_TRUE(eventually([&] { return bar.showsFolderInfo(); }));
    EXPECT_EQ(bar.folderInfoText(), QStringLiteral("\u00B7 1 item"));
    pane.setCursorIndex(rowOf(pane, "a.txt"));
    // Showing the folder's count had to be waited for, but moving to a file must take it away at
    // once.
    EXPECT_FALSE(bar.showsFolderInfo());
}

TEST_F(MainWindowTest, AFlashedMessageGivesWayToThePreviousText)
{
    auto window = openWindow();
    StatusBarView& bar = window->dualPaneController().statusBar();
    const QString before = bar.selectionText();
    // Although the message lasts only 1 ms, the next check is sure to see it: its time can run out
    // only when the event loop runs again.
    bar.showTemporaryMessage("Copied 3 items", std::chrono::milliseconds(1));
    EXPECT_EQ(bar.selectionText(), "Copied 3 items");
    ASSERT_TRUE(eventually([&] { return bar.selectionText() == before; }));
}

TEST_F(MainWindowTest, AnUpdateDuringAFlashedMessageWaitsForItAndIsWhatComesBack)
{
    auto window = openWindow();
    StatusBarView& bar = window->dualPaneController().statusBar();
    bar.showTemporaryMessage("Undid: Delete 1 Item", std::chrono::milliseconds(50));
    // The 1, 2000 and 5000 passed here are the numbers from which the expected text below is made.
    bar.update(3, 1, 2000, 5000, 100000, QString());
    EXPECT_EQ(bar.selectionText(), "Undid: Delete 1 Item");
    ASSERT_TRUE(eventually([&] { return bar.selectionText() != "Undid: Delete 1 Item"; }));
    // The text that returns is the one from the update, not the one that stood there before the
    // message.
    EXPECT_EQ(bar.selectionText(), StatusBarTexts::selection(1, 2000, 5000));
}

TEST_F(MainWindowTest, TheSplitOrientationTogglesAndRecentresThePanes)
{
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    QSplitter* panes = body.panesSplitView();
    EXPECT_EQ(panes->orientation(), Qt::Horizontal);
    // One pixel of difference is allowed because an odd width cannot be halved: 801 gives 400 and
    // 401.
    EXPECT_LE(std::abs(panes->sizes()[0] - panes->sizes()[1]), 1);

    // Makes the panes uneven first, since equal sizes after the toggle would otherwise prove
    // nothing.
    panes->setSizes({300, panes->width() - 300});
    body.toggleSplitOrientation();
    EXPECT_EQ(panes->orientation(), Qt::Vertical);
    EXPECT_EQ(m_defaults.string("splitOrientation"), "vertical");
    EXPECT_LE(std::abs(panes->sizes()[0] - panes->sizes()[1]), 1);
    body.toggleSplitOrientation();
    EXPECT_EQ(panes->orientation(), Qt::Horizontal);
    EXPECT_EQ(m_defaults.string("splitOrientation"), "horizontal");
    EXPECT_LE(std::abs(panes->sizes()[0] - panes->sizes()[1]), 1);
}

TEST_F(MainWindowTest, DividersStayWithinTheirLimits)
{
    // Stored before the window exists, so the sidebar starts at this width and not at a default.
    m_defaults.set(SplitLayout::sidebarWidthKey, 260.0);
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    // An empty widget is enough, as only the width of its place matters.
    body.setSidebarView(new QWidget);
    QCoreApplication::processEvents();
    QSplitter* main = body.mainSplitView();
    QSplitter* panes = body.panesSplitView();
    EXPECT_EQ(main->objectName(), "mainSplit");
    EXPECT_EQ(panes->objectName(), "panesSplit");
    EXPECT_EQ(main->sizes()[0], 260);

    // Dragging the sidebar's divider stays between 150 and 350 and is remembered.
    dragHandle(main->handle(1), 100 - 260);
    // The drag asks for 100, and the divider stops at the lower limit of 150. The stored value is
    // the limited width, not the one asked for.
    EXPECT_EQ(main->sizes()[0], 150);
    EXPECT_EQ(m_defaults.doubleValue(SplitLayout::sidebarWidthKey), 150);
    dragHandle(main->handle(1), 500 - 150);
    // From 150 the drag aims at 500 and stops at the upper limit of 350.
    EXPECT_EQ(main->sizes()[0], 350);
    EXPECT_EQ(m_defaults.doubleValue(SplitLayout::sidebarWidthKey), 350);
    dragHandle(main->handle(1), 300 - 350);
    // A drag between the limits may land a few pixels off, so the real width is kept for the exact
    // comparisons further down.
    const int dragged = main->sizes()[0];
    EXPECT_NEAR(dragged, 300, 3);

    // Each pane keeps 200.
    dragHandle(panes->handle(1), -panes->width());
    EXPECT_EQ(panes->sizes()[0], 200);
    // Each drag covers the full width of the splitter, so only the limit can stop it.
    dragHandle(panes->handle(1), panes->width());
    EXPECT_EQ(panes->sizes()[1], 200);

    // The sidebar may be folded away entirely, but neither the area with the panes nor either pane
    // may.
    EXPECT_TRUE(main->isCollapsible(0));
    EXPECT_FALSE(main->isCollapsible(1));
    EXPECT_FALSE(panes->isCollapsible(0));
    EXPECT_FALSE(panes->isCollapsible(1));

    // A wider window gives the sidebar back its remembered width and stores nothing.
    window->resize(window->width() + 200, window->height());
    QCoreApplication::processEvents();
    // All 200 extra pixels go to the panes. Resizing the window must not be taken for a drag, or
    // it would overwrite the user's width.
    EXPECT_EQ(main->sizes()[0], dragged);
    EXPECT_EQ(m_defaults.doubleValue(SplitLayout::sidebarWidthKey), dragged);
}

TEST_F(MainWindowTest, HiddenPanelsTakeNoRoom)
{
    // A remembered width is set as well, to show that it reserves no space while the sidebar is
    // hidden.
    m_defaults.set(SplitLayout::sidebarWidthKey, 260.0);
    m_defaults.set(QStringLiteral("sidebarVisible"), false);
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    EXPECT_FALSE(body.isSidebarVisible());
    EXPECT_EQ(body.mainSplitView()->sizes().value(0), 0);
    // Equal widths mean that not even the divider's handle takes a pixel from the panes.
    EXPECT_EQ(body.panesSplitView()->width(), body.mainSplitView()->width());
    EXPECT_TRUE(window->toolbarAction("Sidebar")->isEnabled());
}

TEST_F(MainWindowTest, TheViewModeControlActsOnTheActivePane)
{
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    QAction* icon = window->toolbarAction("Icon");
    ASSERT_NE(icon, nullptr);
    icon->trigger();
    // The view mode belongs to each pane, so only the active one changes.
    EXPECT_EQ(body.leftPaneManager().viewMode(), ViewMode::icon);
    EXPECT_EQ(body.rightPaneManager().viewMode(), ViewMode::list);
    body.toggleActivePane();
    // The control follows the active pane: it shows list for the right pane and icon again on the
    // way back.
    EXPECT_EQ(window->selectedViewMode(), ViewMode::list);
    body.toggleActivePane();
    EXPECT_EQ(window->selectedViewMode(), ViewMode::icon);

    EXPECT_TRUE(window->toolbarAction("Sidebar")->isEnabled());
    EXPECT_TRUE(window->toolbarAction("Search")->isEnabled());
}

TEST_F(MainWindowTest, ThePreviewButtonTogglesThePreviewPanel)
{
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    // Read, not assumed, so the test holds whether the panel starts shown or hidden. Two presses
    // must bring back the same state.
    const bool shown = body.isPreviewVisible();
    window->toolbarAction("Preview")->trigger();
    EXPECT_NE(body.isPreviewVisible(), shown);
    window->toolbarAction("Preview")->trigger();
    EXPECT_EQ(body.isPreviewVisible(), shown);
}

TEST_F(MainWindowTest, F10AsksBeforeStoppingRunningOperations)
{
    auto window = openWindow();
    QTest::keyClick(window.get(), Qt::Key_F10);
    EXPECT_EQ(m_terminated, 1);  // nothing ran: no question
    EXPECT_TRUE(m_questions.isEmpty());

    // Nothing in the test finishes this activity, so it counts as running until the quit check
    // cancels it.
    const QUuid copy = m_activities.startActivity("Copy", "/a", "/b", 1, 10);
    QTest::keyClick(window.get(), Qt::Key_F10);
    EXPECT_EQ(m_questions, QStringList{"A file operation is still running"});
    // The answer was to keep running, so the count stays at 1 from the first press and the
    // activity is untouched.
    EXPECT_EQ(m_terminated, 1);
    EXPECT_EQ(m_activities.activity(copy)->status, ActivityStatus::running);

    m_answer = QuitAnswer::quitAndStop;
    QTest::keyClick(window.get(), Qt::Key_F10);
    // Stopping does both things: the activity is cancelled and the program's end is asked for a
    // second time.
    EXPECT_EQ(m_terminated, 2);
    EXPECT_EQ(m_activities.activity(copy)->status, ActivityStatus::cancelled);
}

TEST_F(MainWindowTest, ClosingTheLastWindowGoesThroughTheQuitCheck)
{
    auto window = openWindow();
    m_activities.startActivity("Copy", "/a", "/b", 1, 10);
    window->close();
    // The close was refused because an activity runs and the answer was to keep running.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(m_questions.size(), 1);

    m_answer = QuitAnswer::quitAndStop;
    window->close();
    // The accepted close may finish only in the event loop, so it runs before the window's state
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    // An earlier refusal is not remembered: each attempt to close asks again.
    EXPECT_EQ(m_questions.size(), 2);
}

TEST_F(MainWindowTest, KeepRunningHidesTheLastWindowWithoutAsking)
{
    m_defaults.set(MainWindow::keepRunningWhenWindowClosedKey, true);
    auto window = openWindow();
    m_activities.startActivity("Copy", "/a", "/b", 1, 10);
    window->close();
    // Checked without running the event loop, because with this setting the window hides within
    // close().
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(m_questions.isEmpty());
    // Hiding is not quitting: the program goes on, and so can the running activity, which is why
    // no question is needed.
    EXPECT_EQ(m_terminated, 0);
}

TEST_F(MainWindowTest, TheFrameIsRememberedAcrossRuns)
{
    {
        // Nothing is running, so this window closes without a question. The block also destroys it
        // before the next one is made.
        auto window = openWindow();
        window->resize(900, 640);
        window->close();
        QCoreApplication::processEvents();
        ASSERT_FALSE(window->isVisible());
    }
    // Built directly, because openWindow() would also show it. The remembered size must already be
    // there after construction.
    auto window = std::make_unique<MainWindow>(windowServices());
    EXPECT_EQ(window->size(), QSize(900, 640));
}

TEST_F(MainWindowTest, CtrlDBookmarksTheActiveFolderAndCtrlOneOpensHome)
{
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    const QString folder = m_home.path() + QStringLiteral("/b");
    QCoro::waitFor(body.leftPaneManager().navigate(folder));
    QWidget* table = body.leftPaneController().tableView();

    QTest::keyClick(table, Qt::Key_D, Qt::ControlModifier);
    const std::optional<Bookmark> home = BookmarkManager::shared().bookmark(QStringLiteral("1"));
    const QList<Bookmark>& bookmarks = BookmarkManager::shared().bookmarks();
    ASSERT_FALSE(bookmarks.isEmpty());
    // A new bookmark goes to the end of the list and is named after the last part of its path.
    EXPECT_EQ(bookmarks.back().path, folder);
    EXPECT_EQ(bookmarks.back().name, QStringLiteral("b"));

    // Without bookmark 1 the path below could not be read, so the test stops here.
    ASSERT_TRUE(home);
    // The path to expect comes from the bookmark itself. The pane moves in its own time, so the
    // test waits for it.
    QTest::keyClick(table, Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(eventually([&] { return body.leftPaneManager().currentPath() == home->path; }));
}

TEST_F(MainWindowTest, AScreenshotOfTheWindowIsWritten)
{
    auto window = openWindow();
    window->resize(1200, 700);
    // Lets the layout settle at the new size before the window is drawn into the picture.
    QCoreApplication::processEvents();
    // Written to the folder the test is run from and left there, so a later run from the same
    // folder replaces it.
    const QString path = QDir::current().filePath("mainwindow.png");
    ASSERT_TRUE(window->grab().save(path, "PNG"));
    EXPECT_GT(QFileInfo(path).size(), 0);
}

}  // namespace
