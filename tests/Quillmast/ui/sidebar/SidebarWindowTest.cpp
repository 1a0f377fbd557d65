/*
 * Drives the sidebar through a real MainWindow and checks what reaches the screen, the settings
 * and the panes. The fixture feeds each window a fixed set of device rows and a starting folder in
 * a temporary home, so tests can count key presses and compare row ids. Settings, themes and
 * activities belong to the fixture and not to the window; a test can therefore store a setting
 * before a window opens, or open a second window to stand for a restart. The last test builds its
 * own window with other rows and asks the model and the menu actions directly.
 */
#include "Quillmast/ui/sidebar/WindowSidebar.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/sidebar/SidebarActions.h"
#include "Quillmast/model/sidebar/SidebarModel.h"
#include "Quillmast/model/window/SplitLayout.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/sidebar/SidebarOutlineView.h"
#include "Quillmast/ui/sidebar/SidebarView.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QSplitter>
#include <QTest>
#include <QToolBar>

namespace {

// Tests preset and read this key directly, so the stored choice is checked apart from what is on
// screen.
const QString visibleKey = QStringLiteral("sidebarVisible");

class SidebarWindowTest : public test::PaneFixture
{
protected:
    // Made before a window opens, because openWindow() offers it as the starting folder and one
    // test navigates a pane into it.
    SidebarWindowTest() { QDir(m_home.path()).mkpath(QStringLiteral("Documents")); }

    // Fills in the sidebar's sources before the window is built, then shows it. A second call
    // gives a new window over the same settings and themes, which is how a test plays a restart.
    std::unique_ptr<MainWindow> openWindow()
    {
        MainWindowServices services = windowServices(m_themes, m_activities);
        services.sidebarSources->startingFolders = {m_home.path() + QStringLiteral("/Documents")};
        // Rows given outright, not read from the machine, keep the order fixed: File System is
        // first and Trash second, which the tests that use the arrow keys rely on.
        services.sidebarSources->devices = [this] {
            SidebarDeviceRows rows;
            rows.devices
                = {{QStringLiteral("/"), QStringLiteral("File System"), QStringLiteral("internaldrive")},
                   {m_home.path() + QStringLiteral("/.local/share/Trash/files"), QStringLiteral("Trash"),
                    QStringLiteral("trash")}};
            return rows;
        };
        auto window = std::make_unique<MainWindow>(services);
        showListed(*window);
        return window;
    }

    static QWidget* slot(MainWindow& window) { return window.dualPaneController().sidebarSlot(); }
    // Goes by object names, so renaming the toolbar or the action breaks the lookup. The action
    // must also be a child of the toolbar, not merely added to it, for findChild to reach it.
    static QAction* sidebarButton(MainWindow& window)
    {
        return window.findChild<QToolBar*>(QStringLiteral("MainToolbar"))
            ->findChild<QAction*>(QStringLiteral("Sidebar"));
    }

    test::ScopedHome m_home;
    ActivityManager m_activities{m_clock};
    ThemeManager m_themes{m_defaults, m_center};
};

TEST_F(SidebarWindowTest, TheToolbarButtonAndTheCommandHideItAcrossARestart)
{
    auto window = openWindow();
    EXPECT_TRUE(slot(*window)->isVisible());
    EXPECT_TRUE(window->dualPaneController().isSidebarVisible());
    sidebarButton(*window)->trigger();
    EXPECT_FALSE(slot(*window)->isVisible());
    EXPECT_EQ(m_defaults.boolValue(visibleKey), false);

    // The new window is built before the assignment destroys the old one, so the stored value has
    // to be right already at this point, not just once the first window closes.
    window = openWindow();
    EXPECT_FALSE(slot(*window)->isVisible());
    window->commands().run(CommandId::toggleSidebar);
    EXPECT_TRUE(slot(*window)->isVisible());
    EXPECT_EQ(m_defaults.boolValue(visibleKey), true);
}

TEST_F(SidebarWindowTest, ShowingOpensAtLeast150WideAndANarrowSidebarKeepsTheStoredWidth)
{
    // Both settings are stored before the window exists, so it opens with the sidebar hidden and a
    // remembered width of 120.
    m_defaults.set(visibleKey, false);
    m_defaults.set(SplitLayout::sidebarWidthKey, 120.0);
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    body.showSidebar();
    // The remembered 120 is under the least opening width, so the sidebar opens at 150 instead.
    EXPECT_EQ(body.mainSplitView()->sizes().value(0), 150);

    // Differs from the widths seen on screen so far, so an overwrite while hiding would be
    // noticed.
    m_defaults.set(SplitLayout::sidebarWidthKey, 222.0);
    // The minimum has to go first: Qt lets a minimum width win over a smaller maximum, and the
    // slot would then never get down to 40.
    slot(*window)->setMinimumWidth(0);
    slot(*window)->setMaximumWidth(40);
    body.mainSplitView()->setSizes({40, body.mainSplitView()->width() - 40, 0});
    // Makes sure the sidebar really became narrow; otherwise the check after hiding would say
    // nothing about the narrow case.
    ASSERT_LE(slot(*window)->width(), 50);
    body.hideSidebar();
    EXPECT_EQ(m_defaults.doubleValue(SplitLayout::sidebarWidthKey), 222.0);
}

TEST_F(SidebarWindowTest, ARetroThemeHidesItAndLeavingItShowsItAgain)
{
    auto window = openWindow();
    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("cobalt-commander")));
    EXPECT_FALSE(slot(*window)->isVisible());
    // The user's choice survives the retro theme.
    EXPECT_EQ(m_defaults.boolValue(visibleKey), true);
    // Even a direct request to show the sidebar has no visible effect while the retro theme is on.
    window->dualPaneController().showSidebar();
    EXPECT_FALSE(slot(*window)->isVisible());

    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("modern")));
    EXPECT_TRUE(slot(*window)->isVisible());

    // A sidebar the user hid stays hidden after the retro theme.
    window->dualPaneController().hideSidebar();
    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("cobalt-commander")));
    ASSERT_TRUE(m_themes.setTheme(QStringLiteral("modern")));
    EXPECT_FALSE(slot(*window)->isVisible());
}

TEST_F(SidebarWindowTest, FocusSidebarTakesTheKeysAndEscapeGivesThemBack)
{
    // Starting hidden means the command has to show the sidebar as well as give it the focus.
    m_defaults.set(visibleKey, false);
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    window->commands().run(CommandId::focusSidebar);
    SidebarView* sidebar = body.sidebar();
    ASSERT_NE(sidebar, nullptr);
    EXPECT_TRUE(slot(*window)->isVisible());
    EXPECT_TRUE(sidebar->outline().hasFocus());
    // Taking the focus also selects a row: the first device, not the section heading above it.
    const QModelIndexList selected = sidebar->outline().selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().data(SidebarModel::idRole).toString(), "device-/");

    QTest::keyClick(&sidebar->outline(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), body.activePaneController().tableView());
}

TEST_F(SidebarWindowTest, DownAndReturnOpenTheChosenFolderInTheActivePane)
{
    auto window = openWindow();
    DualPaneViewController& body = window->dualPaneController();
    // The right pane is made active so that opening the folder there, and not in the left one,
    // shows that the sidebar follows the active pane.
    body.activatePane(PaneSide::right);
    body.focusSidebar();
    SidebarOutlineView& outline = body.sidebar()->outline();
    // File System, Trash, then Home and Documents.
    for (int step = 0; step < 3; ++step)
        QTest::keyClick(&outline, Qt::Key_Down);
    // The selection starts on File System, so three presses pass Trash and Home and end here;
    // section headings take no press of their own.
    const QString documents = m_home.path() + QStringLiteral("/Documents");
    EXPECT_EQ(outline.selectionModel()->selectedIndexes().first().data(SidebarModel::idRole).toString(),
              "bookmark-" + documents);
    QTest::keyClick(&outline, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return body.rightPaneManager().currentPath() == documents; }, 10000));
    EXPECT_NE(body.leftPaneManager().currentPath(), documents);
    // Shown after a navigation, it is a recent folder now.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !body.rightPaneManager().isLoading(); }, 10000));
    // Exactly one entry is expected, so the folder the pane showed before this navigation must not
    // be in the list.
    EXPECT_EQ(m_defaults.value(SidebarModel::recentFoldersKey).toStringList(), QStringList{documents});
}

}  // namespace

namespace {

TEST_F(SidebarWindowTest, TheTrashRowsEmptyTrashRunsTheWindowsEmptyTrashCommand)
{
    MainWindowServices services = windowServices(m_themes, m_activities);
    const QString trash = m_home.path() + QStringLiteral("/.local/share/Trash/files");
    services.sidebarSources->trashPath = trash;
    services.sidebarSources->devices = [trash] {
        SidebarDeviceRows rows;
        rows.devices = {{trash, QStringLiteral("Trash"), QStringLiteral("trash")}};
        return rows;
    };
    // This window is not shown: the model, the menu entries and the command can be exercised
    // without it being on screen.
    MainWindow window(services);
    int emptied = 0;
    // Registered after the window is built, so the menu entry ends up at this counter and the run
    // can be counted.
    window.commands().add(CommandId::emptyTrash, [&emptied](const CommandContext&) { ++emptied; });
    SidebarModel& model = window.sidebar().model();
    // Rows hang under their section, so the first device is row 0 below the devices index, not row
    // 0 of the model.
    const QModelIndex row = model.index(0, 0, model.indexOf(SidebarSection::devices));
    ASSERT_EQ(row.data(SidebarModel::pathRole).toString(), trash);
    const QList<SidebarMenuEntry> menu = window.sidebar().actions().menuFor(row);
    const auto empty = std::find_if(menu.cbegin(), menu.cend(), [](const SidebarMenuEntry& entry) {
        return entry.title == QStringLiteral("Empty Trash\u2026");
    });
    ASSERT_NE(empty, menu.cend());
    // perform() is a coroutine; waiting for it to finish makes the count below final.
    QCoro::waitFor(window.sidebar().actions().perform(*empty));
    EXPECT_EQ(emptied, 1);
    // With this policy Qt emits customContextMenuRequested and leaves the menu to the receiver, so
    // the sidebar can show its own entries.
    EXPECT_EQ(window.sidebar().view().outline().contextMenuPolicy(), Qt::CustomContextMenu);
}

}  // namespace
