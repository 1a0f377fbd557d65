/*
 * Drives the controller of the two file panes and checks which side is active, where the keyboard
 * focus lies, how the split is oriented and when the status bar is due for an update. Input
 * reaches the controller by direct calls, or by notifications on m_center whose sender names the
 * pane concerned. Results are read from the controller, its Qt signals and the values in
 * m_defaults. The controller gets its collaborators from services(), so the fixture and the
 * controller work on the same notification center and defaults.
 */
#include "Quillmast/model/window/DualPaneController.h"
#include "Quillmast/model/pane/PaneNotifications.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QSignalSpy>

#include <typeinfo>

#include <ostream>

namespace {

class DualPaneControllerTest : public test::PaneFixture
{
protected:
    // Records in m_sides the side posted with each activePaneDidChange.
    NotificationToken watchSides(const DualPaneController& controller)
    {
        // Filters on this controller as the sender. The lambda copies the shared pointer, so it
        // needs neither the fixture nor this call's locals when it runs.
        return m_center.addObserver(
            DualPaneController::activePaneDidChange, &controller,
            [sides = m_sides](const Notification& n) { sides->append(n.userInfo.value("side").toString()); });
    }

    // Owned jointly with the observer, so the list lives at least as long as a lambda that may
    // still append to it.
    std::shared_ptr<QStringList> m_sides = std::make_shared<QStringList>();
};

TEST_F(DualPaneControllerTest, BothPanesExistFromTheStartOnOneLocalProviderAtHome)
{
    // Must come before the controller, whose panes take their starting path while it is built.
    test::ScopedHome home;
    DualPaneController controller(services());
    EXPECT_EQ(controller.leftPaneManager().side(), PaneSide::left);
    EXPECT_EQ(controller.rightPaneManager().side(), PaneSide::right);
    EXPECT_EQ(controller.leftPaneManager().currentPath(), home.path());
    EXPECT_EQ(controller.rightPaneManager().currentPath(), home.path());
    // Compares the handles: both panes share one provider object, not two equal ones.
    EXPECT_EQ(controller.leftPaneManager().provider(), controller.rightPaneManager().provider());
    // Bound to a base reference so that typeid yields the dynamic type. The match is exact; a
    // class derived from LocalProvider would fail it.
    const TessalProvider& provider = *controller.leftPaneManager().provider();
    EXPECT_EQ(typeid(provider), typeid(LocalProvider));
    EXPECT_EQ(provider.rootPath(), "/");
    EXPECT_EQ(controller.activePaneSide(), PaneSide::left);
    EXPECT_EQ(&controller.activePaneManager(), &controller.leftPaneManager());
    EXPECT_EQ(&controller.inactivePaneManager(), &controller.rightPaneManager());
    EXPECT_TRUE(controller.activePaneIsLocal());
}

TEST_F(DualPaneControllerTest, EveryAssignmentOfTheActiveSideIsAnnounced)
{
    DualPaneController controller(services());
    // Both recorders start after construction, so the initial left side is not part of the counts
    // below.
    const NotificationToken token = watchSides(controller);
    QSignalSpy assigned(&controller, &DualPaneController::activePaneSideAssigned);

    controller.toggleActivePane();
    EXPECT_EQ(&controller.activePaneManager(), &controller.rightPaneManager());
    EXPECT_EQ(&controller.inactivePaneManager(), &controller.leftPaneManager());
    controller.activatePane(PaneSide::right);  // the same side again
    controller.toggleActivePane();
    // Left to right, right to right, right to left: three assignments but only two changes, and
    // the repeated one is announced as well.
    EXPECT_EQ(*m_sides, (QStringList{"right", "right", "left"}));
    EXPECT_EQ(assigned.size(), 3);
}

TEST_F(DualPaneControllerTest, TheActivePanesPartsFollowTheActiveSide)
{
    const QString folder = m_dir.mkdir("folder");
    DualPaneController controller(services());
    PaneManager& left = controller.leftPaneManager();
    PaneManager& right = controller.rightPaneManager();
    const QString leftStart = left.currentPath();

    controller.activatePane(PaneSide::right);
    EXPECT_EQ(&controller.activeRows(), &right.rows());
    EXPECT_EQ(&controller.activeLocation(), &right.location());
    // The active pane is looked up when activeNavigation() is called, here the right one. waitFor
    // runs the event loop until the navigation has ended, so the paths can be compared right after
    // it.
    QCoro::waitFor(controller.activeNavigation().navigate(folder));

    EXPECT_EQ(right.currentPath(), folder);
    EXPECT_EQ(left.currentPath(), leftStart);
    controller.activatePane(PaneSide::left);
    EXPECT_EQ(&controller.activeRows(), &left.rows());
    // Asking by side ignores which pane is active: left is active here, yet the right pane's
    // location comes back.
    EXPECT_EQ(&controller.location(PaneSide::right), &right.location());
}

TEST_F(DualPaneControllerTest, AClickInAPaneMakesItActive)
{
    DualPaneController controller(services());
    const NotificationToken token = watchSides(controller);
    // Only its address matters, as a sender that is neither of the two pane managers.
    const int stranger = 0;

    // The notice carries no side; the controller finds it by comparing the sender with its pane
    // managers.
    m_center.post(DualPaneController::paneDidReceiveClick, &controller.rightPaneManager());
    EXPECT_EQ(controller.activePaneSide(), PaneSide::right);
    m_center.post(DualPaneController::paneDidReceiveClick, &stranger);
    m_center.post(DualPaneController::paneDidReceiveClick, nullptr);
    EXPECT_EQ(controller.activePaneSide(), PaneSide::right);
    m_center.post(DualPaneController::paneDidReceiveClick, &controller.leftPaneManager());
    // Every assignment is announced, even of the same side, so two entries for four clicks show
    // that the unknown and the null sender caused no assignment at all.
    EXPECT_EQ(*m_sides, (QStringList{"right", "left"}));
}

// The three flags go to refreshKeyboardFocusArea in this order.
struct FocusCase
{
    bool inSidebar;
    bool inTerminal;
    bool terminalVisible;
    KeyboardFocusArea expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FocusCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FocusCase& c, std::ostream* os)
{
    *os << "sidebar " << c.inSidebar << " terminal " << c.inTerminal << " shown " << c.terminalVisible;
}

// Takes WithParamInterface because the fixture already derives from testing::Test; TestWithParam
// would bring in a second Test base.
class KeyboardFocusAreaTest : public DualPaneControllerTest, public ::testing::WithParamInterface<FocusCase>
{
};

TEST_P(KeyboardFocusAreaTest, FollowsTheFocusedWidget)
{
    DualPaneController controller(services());
    QSignalSpy changed(&controller, &DualPaneController::keyboardFocusAreaChanged);
    const FocusCase& c = GetParam();
    controller.refreshKeyboardFocusArea(c.inSidebar, c.inTerminal, c.terminalVisible);
    EXPECT_EQ(controller.keyboardFocusArea(), c.expected);
    // Only a change is announced.
    EXPECT_EQ(changed.size(), c.expected == KeyboardFocusArea::pane ? 0 : 1);
    // With both focus flags off the area returns to the pane, even while the terminal is still
    // visible, as in the third case.
    controller.refreshKeyboardFocusArea(false, false, c.terminalVisible);
    EXPECT_EQ(controller.keyboardFocusArea(), KeyboardFocusArea::pane);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyboardFocusAreaTest,
                         ::testing::Values(FocusCase{false, false, false, KeyboardFocusArea::pane},
                                           FocusCase{true, false, false, KeyboardFocusArea::sidebar},
                                           FocusCase{false, true, true, KeyboardFocusArea::terminal},
                                           // A hidden terminal never holds the keyboard.
                                           FocusCase{false, true, false, KeyboardFocusArea::pane}));

TEST_F(DualPaneControllerTest, TheOrientationIsRestoredStoredAndFollowsTheSettings)
{
    // Stored before the controller exists, since the constructor is what restores it.
    m_defaults.set(DualPaneController::splitOrientationKey, "vertical");
    DualPaneController controller(services());
    EXPECT_EQ(controller.splitOrientation(), SplitOrientation::vertical);

    QSignalSpy assigned(&controller, &DualPaneController::splitOrientationAssigned);
    // Vertical goes to horizontal, vertical, horizontal. The odd number of toggles makes the
    // stored value end up different from the one set above.
    controller.toggleSplitOrientation();
    controller.toggleSplitOrientation();
    controller.toggleSplitOrientation();
    EXPECT_EQ(assigned.size(), 3);
    EXPECT_EQ(m_defaults.string(DualPaneController::splitOrientationKey), "horizontal");

    // The settings window wrote something that is no orientation: ignored.
    m_defaults.set(DualPaneController::splitOrientationKey, "sideways");
    // The notice carries no value; the controller reads the orientation from the defaults again.
    m_center.post(DualPaneController::splitOrientationChanged);
    EXPECT_EQ(controller.splitOrientation(), SplitOrientation::horizontal);
    m_defaults.set(DualPaneController::splitOrientationKey, "vertical");
    m_center.post(DualPaneController::splitOrientationChanged);
    EXPECT_EQ(controller.splitOrientation(), SplitOrientation::vertical);
}

// The settings wrote where folders sort: both panes re-sort under it.
TEST_F(DualPaneControllerTest, BothPanesTakeTheFolderPlacementTheSettingsWrote)
{
    m_dir.mkdir("folder");
    m_dir.file("file.txt");
    DualPaneController controller(services());
    PaneManager& left = controller.leftPaneManager();
    PaneManager& right = controller.rightPaneManager();
    left.setCurrentPath(m_dir.path());
    // The rows must be loaded before the setting changes. No refresh follows, so the new order
    // below comes from re-sorting rows already there.
    QCoro::waitFor(left.refresh());
    // Makes sure that "bottom" is a real change and not the state the pane began in.
    ASSERT_EQ(left.folderPlacement(), FolderPlacement::top);

    m_defaults.set(QStringLiteral("folderSortPlacement"), "bottom");
    m_center.post(DualPaneController::sortDirectoriesFirstChanged);

    EXPECT_EQ(left.folderPlacement(), FolderPlacement::bottom);
    EXPECT_EQ(right.folderPlacement(), FolderPlacement::bottom);
    // mid(1) skips the row for the parent folder, which comes first.
    EXPECT_EQ(test::names(left.filteredItems()).mid(1), (QStringList{"file.txt", "folder"}));
}

TEST_F(DualPaneControllerTest, AnUnknownStoredOrientationLeavesThePanesSideBySide)
{
    // Matching is exact, so the capital letter alone makes this value unknown.
    m_defaults.set(DualPaneController::splitOrientationKey, "Vertical");
    DualPaneController controller(services());
    EXPECT_EQ(controller.splitOrientation(), SplitOrientation::horizontal);
    // The fallback is not written back: the unknown value stays in the defaults as it was.
    EXPECT_EQ(m_defaults.string(DualPaneController::splitOrientationKey), "Vertical");
}

TEST_F(DualPaneControllerTest, ABurstOfActivePaneChangesGivesOneStatusUpdate)
{
    DualPaneController controller(services());
    QSignalSpy due(&controller, &DualPaneController::statusBarUpdateDue);
    QSignalSpy cursor(&controller, &DualPaneController::cursorFolderInfoDue);
    for (int i = 0; i < 3; ++i)
        m_center.post(PaneNotifications::paneStateDidChange, &controller.leftPaneManager());
    // The inactive pane's changes do not show.
    m_center.post(PaneNotifications::paneStateDidChange, &controller.rightPaneManager());
    m_center.post(PaneNotifications::paneCursorDidChange, &controller.rightPaneManager());
    // No event loop has run since the posts, so the update is deferred and not sent from inside
    // the observer.
    EXPECT_EQ(due.size(), 0);
    // Spins the event loop until the deferred signal arrives; the three posts have been merged
    // into it.
    ASSERT_TRUE(due.wait());
    EXPECT_EQ(due.size(), 1);
    EXPECT_EQ(cursor.size(), 1);

    m_center.post(PaneNotifications::paneCursorDidChange, &controller.leftPaneManager());
    // Rises without the event loop running: a cursor move in the active pane is passed on at once,
    // unlike the status update.
    EXPECT_EQ(cursor.size(), 2);
    m_center.post(PaneNotifications::paneStateDidChange, &controller.rightPaneManager());
    // Gives an update queued for the inactive pane the chance to arrive before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(due.size(), 1);
}

}  // namespace
