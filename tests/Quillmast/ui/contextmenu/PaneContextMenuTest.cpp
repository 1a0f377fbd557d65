/*
 * Opens a whole main window on a private home, sends it real mouse and key events, and checks the
 * rows of the popup that appears and what they do. openWindow() brings both panes to the same
 * folder and waits until model and table agree, because row numbers taken from the PaneManager are
 * used to aim clicks at the view. rightClick() returns the popup, which the tests read with
 * titles() and actionTitled(), trigger and close. Desktop calls and prompts go to test doubles
 * owned by the fixture.
 */
#include "Quillmast/ui/contextmenu/PaneContextMenu.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/ui/pane/FileTableModel.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/paneview/IconCollectionView.h"
#include "Quillmast/ui/paneview/IconGridModel.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/tools/BatchRenamePanel.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/opening/RecordingDesktopOpener.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/Quillmast/ui/ShownWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include <qcoro/qcorotask.h>

namespace {

// An entry that opens a submenu gets " >" after its text, so "Tags >" and a plain "Tags" row can
// be told apart.
QStringList titles(const QMenu& menu)
{
    QStringList shown;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            shown.append(QStringLiteral("---"));
        else
            shown.append(action->text() + (action->menu() ? QStringLiteral(" >") : QString()));
    }
    return shown;
}

// Compares the bare action text, without the " >" that titles() adds, and returns the first match
// or null.
QAction* actionTitled(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

// A main window on a private home holding two files and a folder, each
// pane below the home so it lists the parent entry.
class PaneContextMenuTest : public test::PaneFixture
{
protected:
    PaneContextMenuTest()
    {
        // Creates "work" along with "src", so the files below can be opened inside it. Each QFile
        // is closed at the end of its round, which flushes the text before a pane lists the
        // folder.
        QDir(m_home.path()).mkpath(QStringLiteral("work/src"));
        for (const char* name : {"report.txt", "notes.md"}) {
            QFile file(m_home.path() + QStringLiteral("/work/") + QString::fromUtf8(name));
            file.open(QIODevice::WriteOnly);
            file.write("text");
        }
    }

    std::unique_ptr<MainWindow> openWindow()
    {
        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        // The doubles have to be put in before the services are moved into the window. The window
        // gets plain pointers to them, which stay valid because each test holds the window as a
        // local that is destroyed before the fixture.
        services.desktop = &m_desktop;
        services.context.prompter = &m_prompter;
        auto window = std::make_unique<MainWindow>(std::move(services));
        showListed(*window);
        for (const PaneSide side : {PaneSide::left, PaneSide::right}) {
            // Runs the event loop until the navigation coroutine has finished.
            QCoro::waitFor(pane(*window, side).navigate(m_home.path() + QStringLiteral("/work")));
            // The end of the navigation does not prove that the table has its rows yet. The wait
            // ends once the file is listed and both counts match, here four rows: the parent
            // entry, "src" and the two files.
            PaneManager& model = pane(*window, side);
            (void)QTest::qWaitFor([&] {
                return rowOf(model, QStringLiteral("report.txt")) >= 0
                    && view(*window, side).tableModel()->rowCount() == model.filteredItems().size();
            });
        }
        return window;
    }

    static PaneManager& pane(MainWindow& window, PaneSide side)
    {
        return window.dualPaneController().controller().paneManager(side);
    }
    static PaneViewController& view(MainWindow& window, PaneSide side)
    {
        return side == PaneSide::left ? window.dualPaneController().leftPaneController()
                                      : window.dualPaneController().rightPaneController();
    }
    // Finds the entry by its flag instead of assuming it is row 0, and returns -1 if the pane
    // lists none.
    static int parentRow(const PaneManager& pane)
    {
        const QList<FileItem>& rows = pane.filteredItems();
        for (int row = 0; row < rows.size(); ++row) {
            if (rows.at(row).isParentDirectoryEntry())
                return row;
        }
        return -1;
    }

    // Right-clicks the row in the shown view of the pane and returns the menu it opened.
    static QMenu* rightClick(PaneViewController& view, int row)
    {
        QWidget* viewport = nullptr;
        QPoint at;
        // The point is computed in viewport coordinates for whichever view is shown. The grid
        // gives the middle of the item's cell; the table uses a fixed x near the left edge and the
        // middle of the row's height. With rows 24 pixels high and no scrolling, row 2 starts at
        // 48 and is hit at 60. The row must be within the visible part of the view.
        if (view.viewMode() == ViewMode::icon) {
            IconCollectionView* icons = view.iconView();
            viewport = icons->viewport();
            at = icons->visualRect(icons->gridModel()->index(row)).center();
        } else {
            FileTableView* table = view.tableView();
            viewport = table->viewport();
            at = QPoint(40, table->rowViewportPosition(row) + table->rowHeight(row) / 2);
        }
        // Through the window, as the desktop delivers it: the press brings the context-menu event.
        QWidget* window = viewport->window();
        // The event goes to the native window, so the point is translated from the viewport to the
        // window.
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier,
                          viewport->mapTo(window, at));
        return shownMenu();
    }
    // The popup appears only once events are processed, so this polls and stores the candidate
    // from inside the condition. It returns null if no menu shows before the wait times out, hence
    // the callers' ASSERT_NE.
    static QMenu* shownMenu()
    {
        QMenu* menu = nullptr;
        (void)QTest::qWaitFor(
            [&menu] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); });
        return menu;
    }

    // Constructed before the constructor's body runs, which already writes its files here.
    test::ScopedHome m_home;
    ActivityManager m_activities{m_clock};
    test::RecordingDesktopOpener m_desktop;
    test::ScriptedPrompter m_prompter;
};

TEST_F(PaneContextMenuTest, ARightClickOnAnUnselectedRowActivatesThePaneAndSelectsOnlyThatRow)
{
    auto window = openWindow();
    PaneManager& right = pane(*window, PaneSide::right);
    // Another row is selected first, so the test can tell a replaced selection from an extended
    // one.
    right.setSelectedIndices({rowOf(right, QStringLiteral("notes.md"))});
    const int row = rowOf(right, QStringLiteral("report.txt"));
    ASSERT_GE(row, 0);

    QMenu* menu = rightClick(view(*window, PaneSide::right), row);

    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(window->dualPaneController().activePaneSide(), PaneSide::right);
    EXPECT_EQ(right.selectedIndices(), QSet<int>{row});
    EXPECT_EQ(right.cursorIndex(), row);
    const QStringList shown = titles(*menu);
    EXPECT_EQ(shown.mid(0, 6),
              (QStringList{QStringLiteral("Open"), QStringLiteral("Open With >"), QStringLiteral("---"),
                           QStringLiteral("Copy"), QStringLiteral("Cut"), QStringLiteral("Paste")}));
    for (const char* title : {"Copy to Other Pane (F5)", "Move to Trash", "Rename...", "Get Info"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(title))) << title;
    EXPECT_EQ(shown.last(), QStringLiteral("Refresh"));
    EXPECT_EQ(actionTitled(*menu, QStringLiteral("Refresh"))->shortcut(),
              QKeySequence(Qt::ControlModifier | Qt::Key_R));
    // The popup is closed so that it is not still the active one when a later shownMenu() looks
    // for its own.
    menu->close();
}

// Joins the window fixture with the view mode as parameter, so the same test body runs once per
// view.
class ParentEntryRightClick : public PaneContextMenuTest, public ::testing::WithParamInterface<ViewMode>
{
};

// Delete or Move must never act on the parent folder: a right click on
// "[..]" selects nothing, in the list and in the icon grid.
TEST_P(ParentEntryRightClick, NeverSelectsIt)
{
    auto window = openWindow();
    PaneViewController& left = view(*window, PaneSide::left);
    left.setViewMode(GetParam());
    PaneManager& model = pane(*window, PaneSide::left);
    // The icon view may not exist right after the switch, so the pointer is tested before its
    // model is read. Waiting for equal counts makes sure the grid has a cell to click for the
    // parent row.
    if (GetParam() == ViewMode::icon)
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return left.iconView()
                && left.iconView()->gridModel()->rowCount() == model.filteredItems().size();
        }));
    const int parent = parentRow(model);
    ASSERT_GE(parent, 0);

    // With nothing selected, the menu is the one for the folder itself: it starts with Paste and
    // has no rows that act on an item.
    QMenu* empty = rightClick(left, parent);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(model.selectedIndices().isEmpty());
    EXPECT_EQ(titles(*empty).first(), QStringLiteral("Paste"));
    EXPECT_FALSE(titles(*empty).contains(QStringLiteral("Move to Trash")));
    // Has to happen before the second click, since rightClick() takes whichever menu is the active
    // popup and could return this one again.
    empty->close();

    const int notes = rowOf(model, QStringLiteral("notes.md"));
    // With a selection in place, the same click must leave it alone and bring the menu for the
    // selected item, which starts with Open.
    model.setSelectedIndices({notes});
    QMenu* selection = rightClick(left, parent);
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(model.selectedIndices(), QSet<int>{notes});
    EXPECT_EQ(titles(*selection).first(), QStringLiteral("Open"));
    selection->close();
}

// The generator supplies readable suffixes, so a failure names "List" or "Icon" instead of a
// number.
INSTANTIATE_TEST_SUITE_P(Views, ParentEntryRightClick, ::testing::Values(ViewMode::list, ViewMode::icon),
                         [](const auto& info) { return info.param == ViewMode::list ? "List" : "Icon"; });

TEST_F(PaneContextMenuTest, TheMenuKeysOpenTheMenuForTheCursorItemWithoutSelectingIt)
{
    auto window = openWindow();
    PaneManager& model = pane(*window, PaneSide::left);
    FileTableView* table = view(*window, PaneSide::left).tableView();
    // Only the cursor is moved. The selection stays empty, so the menu has nothing but the cursor
    // to take its item from.
    model.setCursorIndex(rowOf(model, QStringLiteral("src")));
    for (const QKeyCombination keys :
         {QKeyCombination(Qt::Key_Menu), QKeyCombination(Qt::ShiftModifier, Qt::Key_F10)}) {
        // Focus is set in each round, so the second key does not depend on where closing the first
        // menu left it.
        table->setFocus();
        QTest::keyClick(table, keys.key(), keys.keyboardModifiers());
        QMenu* menu = shownMenu();
        ASSERT_NE(menu, nullptr) << QKeySequence(keys).toString().toStdString();
        // "src" is a folder, so a separator follows Open directly, where a file has its Open With
        // submenu.
        EXPECT_EQ(titles(*menu).mid(0, 2), (QStringList{QStringLiteral("Open"), QStringLiteral("---")}));
        EXPECT_TRUE(model.selectedIndices().isEmpty());
        menu->close();
    }
}

// Rows of commands another part of the window provides show once their
// handler is registered, and run it with the argument the menu computed.
TEST_F(PaneContextMenuTest, ARowShowsWhenItsCommandIsBuiltAndRunsIt)
{
    auto window = openWindow();
    QStringList ran;
    // Both handlers are added before the click, because the menu decides which rows to show when
    // it is opened. This one ignores its context and reads the active pane's selection, which
    // works because the right click has activated the pane and selected the row.
    window->commands().add(CommandId::showInFileManager, [&](const CommandContext&) {
        ran.append(window->dualPaneController().activePaneManager().selectedItems().value(0).name());
    });
    // Records the argument alone, which shows what the menu passed on.
    window->commands().add(CommandId::openItem,
                           [&](const CommandContext& context) { ran.append(context.argument); });
    PaneManager& model = pane(*window, PaneSide::left);
    const int row = rowOf(model, QStringLiteral("report.txt"));

    QMenu* menu = rightClick(view(*window, PaneSide::left), row);
    ASSERT_NE(menu, nullptr);
    QAction* reveal = actionTitled(*menu, QStringLiteral("Show in File Manager"));
    ASSERT_NE(reveal, nullptr);
    EXPECT_TRUE(titles(*menu).contains(QStringLiteral("Compress with Options\u2026")));
    reveal->trigger();
    actionTitled(*menu, QStringLiteral("Open"))->trigger();
    menu->close();

    // The order follows the two triggers: first the name found through the selection, then the
    // path received as the argument.
    EXPECT_EQ(ran, (QStringList{QStringLiteral("report.txt"), model.filteredItems().at(row).path()}));
}

TEST_F(PaneContextMenuTest, BatchRenameOpensItsWindowForTheSelectedRows)
{
    auto window = openWindow();
    PaneManager& model = pane(*window, PaneSide::left);
    const int report = rowOf(model, QStringLiteral("report.txt"));
    // The click lands on a row that is already selected, so both rows stay selected. Had the click
    // reduced the selection to one, the window title below could not say "2 Items".
    model.setSelectedIndices({report, rowOf(model, QStringLiteral("notes.md"))});
    QMenu* menu = rightClick(view(*window, PaneSide::left), report);
    ASSERT_NE(menu, nullptr);
    QAction* rename = actionTitled(*menu, QStringLiteral("Batch Rename..."));
    ASSERT_NE(rename, nullptr);
    rename->trigger();
    menu->close();
    auto* panel = test::shownWindow<BatchRenamePanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Batch Rename - 2 Items"));
    panel->close();
}

TEST_F(PaneContextMenuTest, OpenEntersAFolderAndHandsAFileToItsApplication)
{
    auto window = openWindow();
    PaneManager& model = pane(*window, PaneSide::left);
    const QString folder = m_home.path() + QStringLiteral("/work");

    QMenu* menu = rightClick(view(*window, PaneSide::left), rowOf(model, QStringLiteral("report.txt")));
    ASSERT_NE(menu, nullptr);
    actionTitled(*menu, QStringLiteral("Open"))->trigger();
    menu->close();
    // The file is handed over asynchronously, so the test waits for the recorded call before
    // reading it. Waiting for a size of exactly one also guards the at(0) that follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_desktop.calls().size() == 1; }));
    EXPECT_EQ(m_desktop.calls().at(0).what, QStringLiteral("default"));
    EXPECT_EQ(m_desktop.calls().at(0).path, folder + QStringLiteral("/report.txt"));

    // The same Open row on a folder changes the pane's own path. That takes time too, so the new
    // path is polled for.
    menu = rightClick(view(*window, PaneSide::left), rowOf(model, QStringLiteral("src")));
    ASSERT_NE(menu, nullptr);
    actionTitled(*menu, QStringLiteral("Open"))->trigger();
    menu->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentPath() == folder + QStringLiteral("/src"); }));
}

}  // namespace

TEST_F(PaneContextMenuTest, TheWindowsOwnItemActionsFillTheTagsAndCopyRows)
{
    auto window = openWindow();
    PaneManager& model = pane(*window, PaneSide::left);
    const int row = rowOf(model, QStringLiteral("report.txt"));

    QMenu* menu = rightClick(view(*window, PaneSide::left), row);
    ASSERT_NE(menu, nullptr);
    const QStringList shown = titles(*menu);
    for (const char* title : {"Tags >", "Tags\u2026", "Show in File Manager", "Open in External Terminal",
                              "Copy Name", "Copy Path"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(title))) << title;
    // A local file is packed through the create-archive sheet.
    EXPECT_TRUE(shown.contains(QStringLiteral("Compress with Options\u2026")));
    // Looked up without the " >", as the action's own text does not contain it.
    QAction* tags = actionTitled(*menu, QStringLiteral("Tags"));
    ASSERT_NE(tags, nullptr);
    EXPECT_TRUE(actionTitled(*tags->menu(), QStringLiteral("Red")));
    // The handler writes to the application's clipboard, which is read back after the menu has
    // closed.
    actionTitled(*menu, QStringLiteral("Copy Path"))->trigger();
    menu->close();

    // The item's path, not the folder the pane shows as the main menu's Copy Path does.
    EXPECT_EQ(QApplication::clipboard()->text(), model.filteredItems().at(row).path());
}
