/*
 * Drives a whole main window by key presses on the left pane's list and checks that tabs, quick
 * filter and path dialog respond. A key travels from the list through the window's shortcut
 * handling to the pane's manager, whose state is read directly after the key, while the header and
 * the keyboard focus are waited for. The fixture hands the window its shortcut settings and typed
 * sequence through the services struct, so both must be in place before the window is built.
 */
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/keyboard/dispatch/TypedSequence.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/GoToPathDialog.h"
#include "Quillmast/ui/pane/PaneHeaderView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/pane/QuickFilterBar.h"
#include "Quillmast/ui/pane/TabItemView.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

// A shown main window on a private home with the default key preset.
class PaneChromeKeysTest : public test::PaneFixture
{
protected:
    // The folder is made before the window exists, so the first listing already contains it. The
    // test bodies start only after showListed has returned.
    PaneChromeKeysTest()
    {
        QDir(m_home.path()).mkpath("docs");
        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        services.shortcuts = &m_shortcuts;
        services.typedSequence = &m_sequence;
        m_window = std::make_unique<MainWindow>(services);
        showListed(*m_window);
    }

    DualPaneViewController& body() const { return m_window->dualPaneController(); }
    PaneViewController& leftView() const { return body().leftPaneController(); }
    PaneManager& left() const { return body().leftPaneManager(); }
    FileTableView* leftList() const { return leftView().tableView(); }

    // Members are destroyed in reverse order, so the window goes first. Keep it last: it was given
    // pointers to the shortcuts and the sequence and a reference to the activities.
    test::ScopedHome m_home;
    ActivityManager m_activities{m_clock};
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
    TypedSequence m_sequence{m_clock};
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(PaneChromeKeysTest, BothPanesShowTheirHeaderAndTabs)
{
    // The last breadcrumb path must equal the manager's current path, which ties what the header
    // shows to the model for both sides.
    for (PaneViewController* view : {&body().leftPaneController(), &body().rightPaneController()}) {
        EXPECT_TRUE(view->headerView()->isVisible());
        EXPECT_EQ(view->headerView()->tabViews().size(), view->paneManager().tabs().size());
        EXPECT_EQ(view->headerView()->breadcrumbPaths().last(), view->paneManager().currentPath());
    }
}

TEST_F(PaneChromeKeysTest, TabKeysOpenSwitchAndCloseTabs)
{
    // The tab count of the manager is asserted at once, but the header is polled because it may
    // catch up later through the event loop. The new tab becomes the active one, at index 1.
    QTest::keyClick(leftList(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_EQ(left().tabs().size(), 2);
    EXPECT_EQ(left().activeTabIndex(), 1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return leftView().headerView()->tabViews().size() == 2; }));

    // The brace keys are sent with Shift as well as Ctrl, as a keyboard that needs Shift for a
    // brace reports them. From index 1 the left brace goes to 0 and the right brace back to 1.
    QTest::keyClick(leftList(), Qt::Key_BraceLeft, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(left().activeTabIndex(), 0);
    QTest::keyClick(leftList(), Qt::Key_BraceRight, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(left().activeTabIndex(), 1);

    // Two tabs are open here, so closing the active one leaves one.
    QTest::keyClick(leftList(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(left().tabs().size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return leftView().headerView()->tabViews().size() == 1; }));
}

TEST_F(PaneChromeKeysTest, SlashOpensTheQuickFilterOfTheActivePane)
{
    QTest::keyClick(leftList(), Qt::Key_Slash);
    QuickFilterBar* bar = leftView().filterBar();
    EXPECT_TRUE(bar->isVisible());
    // Focus can arrive after the bar is shown, hence the wait before typing.
    EXPECT_TRUE(QTest::qWaitFor([bar] { return bar->filterField()->hasFocus(); }));
    // The characters go to the field itself, and the manager's filter must follow them without a
    // further step. Escape then has to do two things: empty the filter and hide the bar.
    QTest::keyClicks(bar->filterField(), "do");
    EXPECT_EQ(left().filterText(), "do");
    QTest::keyClick(bar->filterField(), Qt::Key_Escape);
    EXPECT_EQ(left().filterText(), "");
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(PaneChromeKeysTest, CtrlGAsksForAPath)
{
    QTest::keyClick(leftList(), Qt::Key_G, Qt::ControlModifier);
    GoToPathDialog* dialog = leftView().goToPathDialog();
    // A missing dialog ends the test here, before the pointer is used.
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    // Closes the dialog so that it is not still open when the window is torn down.
    dialog->reject();
}

}  // namespace
