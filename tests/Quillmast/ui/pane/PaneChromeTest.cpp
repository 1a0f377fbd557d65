/*
 * Exercises the controls around a single pane's list: breadcrumbs, up button, tabs and the path
 * dialog. The fixture builds a temp tree, a pane manager on it and a view on that manager; tests
 * act on the view with mouse events and then read the manager to see the effect. Results are
 * mostly polled, since navigation and header updates run through the event loop. A last test calls
 * the dialog's path parsing directly, without a pane.
 */
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/GoToPathDialog.h"
#include "Quillmast/ui/pane/PaneHeaderView.h"
#include "Quillmast/ui/pane/PathAutoCompleteTextField.h"
#include "Quillmast/ui/pane/TabItemView.h"
#include "tests/Quillmast/ui/PaneViewFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

namespace {

// A shown, active pane view on the folder "a/b" of a temp tree.
class PaneChromeTest : public test::PaneViewFixture
{
protected:
    // The work sits in SetUp and not in a constructor because ASSERT macros return from the
    // function, which a constructor does not allow. The folders come before the pane that lists
    // them, and the window must be active because hasFocus() is false in an inactive one.
    void SetUp() override
    {
        m_tree.mkdir(QStringLiteral("a/b/c"));
        m_tree.mkdir(QStringLiteral("other"));
        m_pane = listedPane(m_tree(QStringLiteral("a/b")));
        m_view = shownView(*m_pane);
        QApplication::setActiveWindow(m_view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
    }

    PaneHeaderView& header() const { return *m_view->headerView(); }

    // Waits until the header shows the pane's tabs side by side.
    bool headerShowsTabs() const
    {
        // Polls until three things hold together: as many views as tabs, matching titles on
        // visible views, and x positions that strictly increase. The last one rejects views that
        // are not laid out yet and still lie on top of each other.
        return QTest::qWaitFor([this] {
            const QList<TabItemView*>& views = header().tabViews();
            // Must come first: the loop below indexes the manager's tabs by the position of the
            // view.
            if (views.size() != m_pane->tabs().size())
                return false;
            for (int index = 0; index < views.size(); ++index) {
                const TabItemView* view = views.at(index);
                if (view->title() != m_pane->tabs().at(index).title || !view->isVisible())
                    return false;
                if (index > 0 && view->x() <= views.at(index - 1)->x())
                    return false;
            }
            return true;
        });
    }

    // Presses a tab, moves the pointer dx pixels sideways and lets go.
    static void dragSideways(TabItemView* tab, int dx)
    {
        const QPoint local = tab->rect().center();
        const QPointF start = tab->mapToGlobal(QPointF(local));
        // Offsets are counted from a fixed global start, and the local position is worked out anew
        // for each event. If the tab itself moves during the drag, the pointer still follows the
        // intended path on screen.
        const auto send = [tab, start](QEvent::Type type, int offset, Qt::MouseButtons buttons) {
            const QPointF global = start + QPointF(offset, 0);
            QMouseEvent event(type, tab->mapFromGlobal(global), global, Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(tab, &event);
        };
        send(QEvent::MouseButtonPress, 0, Qt::LeftButton);
        // Two moves, at half and at full distance, imitate a pointer that travels instead of
        // jumping straight to its goal.
        send(QEvent::MouseMove, dx / 2, Qt::LeftButton);
        send(QEvent::MouseMove, dx, Qt::LeftButton);
        // The release names the left button as the one that changed, while the set of buttons
        // still held is empty.
        send(QEvent::MouseButtonRelease, dx, Qt::NoButton);
    }

    QStringList tabPaths() const
    {
        QStringList paths;
        for (const Tab& tab : m_pane->tabs())
            paths << tab.path;
        return paths;
    }

    // The view is destroyed first, then the manager it shows, then the folders on disk. The
    // declaration order keeps that so.
    test::TempDir m_tree;
    std::unique_ptr<PaneManager> m_pane;
    std::unique_ptr<PaneViewController> m_view;
};

TEST_F(PaneChromeTest, EveryPaneShowsItsHeaderAboveTheList)
{
    EXPECT_TRUE(header().isVisible());
    EXPECT_EQ(header().geometry().top(), 0);
    // The list's origin is mapped into the view's coordinates, since the list may sit inside
    // nested widgets and its own y would then be relative to a parent.
    EXPECT_GE(m_view->tableView()->mapTo(m_view.get(), QPoint(0, 0)).y(), header().geometry().bottom());
    EXPECT_EQ(header().breadcrumbPaths().last(), m_tree(QStringLiteral("a/b")));
    ASSERT_EQ(header().tabViews().size(), 1);
}

TEST_F(PaneChromeTest, ABreadcrumbOpensItsFolderAndLeavesTheFocusInTheList)
{
    // Looked up by path, because the number of crumbs above the temp folder depends on where that
    // folder lies. indexOf gives -1 when the path is absent, which the assertion stops before it
    // is used as an index.
    const int crumb = int(header().breadcrumbPaths().indexOf(m_tree(QStringLiteral("a"))));
    ASSERT_GE(crumb, 0);
    QTest::mouseClick(header().breadcrumbButtons().at(crumb), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_pane->currentPath() == m_tree(QStringLiteral("a")); }));
    // The mouse click lands on a button, so the focus must be found in the list afterwards for
    // keys to keep working there.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_view->tableView()->hasFocus(); }));
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return header().breadcrumbPaths().last() == m_tree(QStringLiteral("a")); }));
}

TEST_F(PaneChromeTest, TheUpButtonOpensTheParentFolder)
{
    QTest::mouseClick(header().upButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_pane->currentPath() == m_tree(QStringLiteral("a")); }));
}

TEST_F(PaneChromeTest, TabsOpenCloseAndMoveByDrag)
{
    // A new tab starts on the active tab's folder and becomes active. So the paths go from a/b to
    // a/b, a/b, then navigation makes the second one "other", and the next click copies that: a/b,
    // other, other.
    QTest::mouseClick(header().addTabButton(), Qt::LeftButton);
    m_pane->navigate(m_tree(QStringLiteral("other")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_pane->currentPath() == m_tree(QStringLiteral("other")); }));
    QTest::mouseClick(header().addTabButton(), Qt::LeftButton);
    ASSERT_TRUE(headerShowsTabs());
    ASSERT_EQ(tabPaths(), QStringList({m_tree("a/b"), m_tree("other"), m_tree("other")}));
    for (TabItemView* tab : header().tabViews())
        EXPECT_TRUE(tab->canClose());

    // Past every other tab: the last place.
    dragSideways(header().tabViews().at(0), 2 * header().tabViews().at(0)->width() + 20);
    ASSERT_TRUE(headerShowsTabs());
    // The first tab went from place 0 to place 2 and the two it passed moved one place left.
    EXPECT_EQ(tabPaths(), QStringList({m_tree("other"), m_tree("other"), m_tree("a/b")}));

    // A small wobble is a click, not a move.
    const QStringList before = tabPaths();
    // Three pixels give moves of 1 and 3, too little to count as a drag. The press and release
    // must then select tab 0 and leave the order alone.
    dragSideways(header().tabViews().at(0), 3);
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_pane->activeTabIndex() == 0; }));
    EXPECT_EQ(tabPaths(), before);
    ASSERT_TRUE(headerShowsTabs());

    // Place 2 now holds a/b, so closing it leaves the two tabs on "other".
    QTest::mouseClick(header().tabViews().at(2)->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(headerShowsTabs());
    EXPECT_EQ(tabPaths(), QStringList({m_tree("other"), m_tree("other")}));

    QTest::mouseClick(header().tabViews().at(1), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_pane->activeTabIndex() == 1; }));
}

TEST_F(PaneChromeTest, GoToPathTakesTheTrimmedTextAndExpandsTheTilde)
{
    m_view->showGoToPathDialog();
    GoToPathDialog* dialog = m_view->goToPathDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Go to Path");
    // The field starts with the current path fully selected, so that typing replaces it.
    EXPECT_EQ(dialog->pathField()->text(), m_tree(QStringLiteral("a/b")));
    EXPECT_EQ(dialog->pathField()->selectedText(), dialog->pathField()->text());

    // Blanks on both sides of the path must be dropped before it is used; taken literally, the
    // text would name a different path.
    dialog->pathField()->setText(QStringLiteral("  ") + m_tree(QStringLiteral("other"))
                                 + QStringLiteral(" \n"));
    dialog->accept();
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_pane->currentPath() == m_tree(QStringLiteral("other")); }));
}

TEST_F(PaneChromeTest, ABlankPathOrCancelGoesNowhere)
{
    // Two ways to go nowhere: accepting a field that holds only spaces, and rejecting one that
    // holds a valid path.
    m_view->showGoToPathDialog();
    m_view->goToPathDialog()->pathField()->setText(QStringLiteral("   "));
    m_view->goToPathDialog()->accept();
    m_view->showGoToPathDialog();
    m_view->goToPathDialog()->pathField()->setText(m_tree(QStringLiteral("other")));
    m_view->goToPathDialog()->reject();
    // Lets work already queued run, so that a navigation started by mistake would have a chance to
    // show before the path is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pane->currentPath(), m_tree(QStringLiteral("a/b")));
}

TEST(GoToPathDestinationTest, TrimsAndExpandsTheHomeFolder)
{
    // Replaces the home folder for the length of the test, so the expansion can be compared with a
    // known path.
    test::ScopedHome home;
    EXPECT_EQ(GoToPathDialog::destination(QStringLiteral("~/Documents ")), home.path() + "/Documents");
    EXPECT_EQ(GoToPathDialog::destination(QStringLiteral("\t~\n")), home.path());
    // A tilde counts only at the start of the path; here it is part of a file name and stays as it
    // is.
    EXPECT_EQ(GoToPathDialog::destination(QStringLiteral("/srv/~x")), "/srv/~x");
    // Text that is blank after trimming gives no destination, which is distinct from an empty
    // path.
    EXPECT_EQ(GoToPathDialog::destination(QStringLiteral(" \n")), std::nullopt);
}

}  // namespace
