/*
 * Sends key and mouse events to a real MainWindow and checks how the panes, the function key bar
 * and the focus hints react. The fixture fills a private home with files, hands the window its own
 * services and shows it, so a test starts from a listed left pane. Outcomes are read from the pane
 * managers, from handlers added to the command registry or from the bar's buttons. Folder loading,
 * view changes and filtering may finish later, so tests run the event loop with qWaitFor() or
 * QCoro::waitFor() before judging them.
 */
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/keyboard/dispatch/TypedSequence.h"
#include "Quillmast/model/paneview/IconGridLayout.h"
#include "Quillmast/ui/keyboard/FunctionKeyBar.h"
#include "Quillmast/ui/keyboard/MainViewKeyboard.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/pane/QuickFilterBar.h"
#include "Quillmast/ui/paneview/IconCollectionView.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/FocusHintBadge.h"
#include "Quillmast/ui/window/FocusHints.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// A shown main window on a private home holding folder "docs" and the files
// "alpha.txt", "beta.txt" and "file00.txt" to "file39.txt", with its own
// shortcut store and typed sequence.
class MainWindowKeyboardTest : public test::PaneFixture
{
protected:
    // The files have to exist before the window is built, so that its first listing contains them.
    MainWindowKeyboardTest()
    {
        QDir(m_home.path()).mkpath("docs");
        QStringList names{"alpha.txt", "beta.txt"};
        // Two digits with a leading zero, as in "file07.txt", make name order and number order the
        // same.
        for (int index = 0; index < 40; ++index)
            names.append(QStringLiteral("file%1.txt").arg(index, 2, 10, QLatin1Char('0')));
        for (const QString& name : names) {
            QFile file(QDir(m_home.path()).filePath(name));
            file.open(QIODevice::WriteOnly);
        }
        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        // Quitting is answered at once and terminate just counts, so a test can quit without a
        // dialog or the end of the test process.
        services.askToQuit
            = [](const QuitQuestion&) -> QCoro::Task<QuitAnswer> { co_return QuitAnswer::quitAndStop; };
        services.terminate = [this] { ++m_terminated; };
        services.shortcuts = &m_shortcuts;
        services.typedSequence = &m_sequence;
        m_window = std::make_unique<MainWindow>(services);
        showListed(*m_window);
    }

    DualPaneViewController& body() const { return m_window->dualPaneController(); }
    PaneManager& left() const { return body().leftPaneManager(); }
    PaneManager& right() const { return body().rightPaneManager(); }
    FileTableView* leftList() const { return body().leftPaneController().tableView(); }

    test::ScopedHome m_home;
    ActivityManager m_activities{m_clock};
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
    TypedSequence m_sequence{m_clock};
    int m_terminated = 0;
    // Declared last and so destroyed first, while the shortcut store, typed sequence and
    // activities that the window was given still exist.
    std::unique_ptr<MainWindow> m_window;
};

struct MoveCase
{
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // From the start row "file10.txt"; INT_MAX for the last row.
    int expectedOffsetOrRow;
    // True if the number above is a row, false if it is an offset from the start row.
    bool absolute;
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class CursorKeysTest : public MainWindowKeyboardTest, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(CursorKeysTest, KeysInTheListMoveThePaneCursor)
{
    const MoveCase& c = GetParam();
    const int start = rowOf(left(), "file10.txt");
    left().setCursorIndex(start);
    QTest::keyClick(leftList(), c.key, c.modifiers);
    const int last = int(left().filteredItems().size()) - 1;
    // Down gives start + 1, Home gives row 0, and End's INT_MAX stands for the last row, which
    // depends on the listing.
    const int expected = !c.absolute       ? start + c.expectedOffsetOrRow
        : c.expectedOffsetOrRow == INT_MAX ? last
                                           : c.expectedOffsetOrRow;
    EXPECT_EQ(left().cursorIndex(), expected);
}

// A page is 20 rows. In name order fewer than 20 rows lie above file10.txt, so PageUp stops at row
// 0, while the 29 files below it leave PageDown its full step.
INSTANTIATE_TEST_SUITE_P(Keys, CursorKeysTest,
                         ::testing::Values(MoveCase{"Down", Qt::Key_Down, Qt::NoModifier, 1, false},
                                           MoveCase{"Up", Qt::Key_Up, Qt::NoModifier, -1, false},
                                           MoveCase{"J", Qt::Key_J, Qt::NoModifier, 1, false},
                                           MoveCase{"Home", Qt::Key_Home, Qt::NoModifier, 0, true},
                                           MoveCase{"End", Qt::Key_End, Qt::NoModifier, INT_MAX, true},
                                           MoveCase{"PageDown", Qt::Key_PageDown, Qt::NoModifier, 20, false},
                                           MoveCase{"PageUp", Qt::Key_PageUp, Qt::NoModifier, 0, true}),
                         [](const ::testing::TestParamInfo<MoveCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MainWindowKeyboardTest, InsertAndSpaceSelectAndMoveOn)
{
    const int start = rowOf(left(), "file10.txt");
    left().setCursorIndex(start);
    // Each key selects the row at the cursor and steps down: Insert takes start, Space takes start
    // + 1, and the cursor ends on start + 2.
    QTest::keyClick(leftList(), Qt::Key_Insert);
    QTest::keyClick(leftList(), Qt::Key_Space);
    EXPECT_EQ(left().selectedIndices(), (QSet<int>{start, start + 1}));
    EXPECT_EQ(left().cursorIndex(), start + 2);

    // Shift+Down adds the row that the cursor is leaving.
    QTest::keyClick(leftList(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(left().selectedIndices(), (QSet<int>{start, start + 1, start + 2}));
}

TEST_F(MainWindowKeyboardTest, InTheIconGridArrowsMoveByRowAndTileWhileOtherKeysStillReachTheWindow)
{
    left().setViewMode(ViewMode::icon);
    // The pane may swap its view some time after the mode changes, and the keys must go to the new
    // one.
    ASSERT_TRUE(QTest::qWaitFor([this] {
        return body().leftPaneController().shownFileView() == body().leftPaneController().iconView();
    }));
    IconCollectionView* grid = body().leftPaneController().iconView();
    const int columns = IconGridLayout::tilesPerRow(grid->viewport()->width());
    // With a single column Down and Right would both move by one and could not be told apart.
    ASSERT_GT(columns, 1);
    const int start = rowOf(left(), "file10.txt");
    left().setCursorIndex(start);

    // With 4 columns, for example, the three keys lead to start + 4, + 5 and + 6.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(left().cursorIndex(), start + columns);
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(left().cursorIndex(), start + columns + 1);
    QTest::keyClick(grid, Qt::Key_J);
    EXPECT_EQ(left().cursorIndex(), start + columns + 2) << "the window's key for the next item";
}

TEST_F(MainWindowKeyboardTest, TabSwitchesTheActivePaneInsteadOfMovingTheFocus)
{
    // Qt's own Tab handling would move the focus to the next widget in the chain, so the test
    // needs the list as its known starting point.
    ASSERT_EQ(QApplication::focusWidget(), leftList());
    QTest::keyClick(leftList(), Qt::Key_Tab);
    EXPECT_EQ(body().activePaneSide(), PaneSide::right);
    EXPECT_EQ(QApplication::focusWidget(), body().rightPaneController().tableView());

    QTest::keyClick(body().rightPaneController().tableView(), Qt::Key_Tab);
    EXPECT_EQ(body().activePaneSide(), PaneSide::left);
    EXPECT_EQ(QApplication::focusWidget(), leftList());
}

std::string modeName(ViewMode mode)
{
    switch (mode) {
    case ViewMode::list: return "List";
    case ViewMode::icon: return "Icon";
    case ViewMode::column: return "Column";
    case ViewMode::columnBrowser: return "ColumnBrowser";
    }
    // Reached only by a value outside the enumerators. With no default case in the switch, a
    // compiler can warn when a new mode is left out.
    return "Unknown";
}

class QuickFilterModeTest : public MainWindowKeyboardTest, public ::testing::WithParamInterface<ViewMode>
{
protected:
    // Goes to whatever has the focus at that moment, first the file view and then the filter
    // field. There must be a focused widget, and the focus must have settled before each call.
    static void press(int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); }
    bool keyboardInPane() const
    {
        const QWidget* focus = QApplication::focusWidget();
        const QWidget* view = body().leftPaneController().shownFileView();
        // The focus may sit on the view itself or on a widget inside it.
        return focus && (focus == view || view->isAncestorOf(focus));
    }
};

// "/", a letter and Return leave the rows filtered and the keyboard back in
// the pane; "/" and Escape clear the filter again, in every view mode.
TEST_P(QuickFilterModeTest, ReturnKeepsTheFilterAndEscapeClearsIt)
{
    left().setViewMode(GetParam());
    PaneViewController& pane = body().leftPaneController();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.viewMode() == GetParam(); }));
    // Puts the keyboard into the newly shown view, which the first press() relies on.
    pane.restoreFocusToFileView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboardInPane(); }));
    const qsizetype all = left().filteredItems().size();

    press(Qt::Key_Slash);
    // The letter typed next would go to the file view if the field did not have the focus yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.filterBar()->filterField()->hasFocus(); }));
    press(Qt::Key_A);
    // Among the names made by the fixture just alpha.txt and beta.txt contain an "a", so the row
    // count has to fall.
    ASSERT_TRUE(QTest::qWaitFor([&] { return left().filteredItems().size() < all; }));
    press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return keyboardInPane(); }));
    EXPECT_TRUE(pane.filterBar()->isHidden());
    EXPECT_EQ(left().filterText(), "a");
    EXPECT_LT(left().filteredItems().size(), all);

    press(Qt::Key_Slash);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.filterBar()->filterField()->hasFocus(); }));
    press(Qt::Key_Escape);
    // Escape must bring back the full count taken before the first filter, not the filtered rows
    // that Return kept.
    EXPECT_TRUE(QTest::qWaitFor([&] { return left().filteredItems().size() == all; }));
    EXPECT_TRUE(left().filterText().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return keyboardInPane(); }));
}

INSTANTIATE_TEST_SUITE_P(Modes, QuickFilterModeTest,
                         ::testing::Values(ViewMode::list, ViewMode::icon, ViewMode::column,
                                           ViewMode::columnBrowser),
                         [](const ::testing::TestParamInfo<ViewMode>& info) { return modeName(info.param); });

TEST_F(MainWindowKeyboardTest, TypingJumpsToTheFirstMatchingName)
{
    // In name order beta.txt comes before file10.txt, so the jump has to reach names above the
    // cursor.
    left().setCursorIndex(rowOf(left(), "file10.txt"));
    QTest::keyClicks(leftList(), "be");
    EXPECT_EQ(left().cursorIndex(), rowOf(left(), "beta.txt"));
}

TEST_F(MainWindowKeyboardTest, KeysATextFieldLeavesReachTheActivePaneOnce)
{
    auto* field = new QLineEdit;
    body().setSidebarView(field);
    field->show();
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    const int start = rowOf(left(), "file10.txt");
    left().setCursorIndex(start);

    QTest::keyClicks(field, "ab");
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(left().cursorIndex(), start);
    // The field has no use for Down; the panes get it.
    QTest::keyClick(field, Qt::Key_Down);
    // Exactly one step: a key passed on to the pane twice would move the cursor by two.
    EXPECT_EQ(left().cursorIndex(), start + 1);
}

TEST_F(MainWindowKeyboardTest, TheFunctionKeyBarSitsInItsSlotAndRunsWhatExists)
{
    FunctionKeyBar& bar = m_window->keyboard().functionKeyBar();
    EXPECT_EQ(bar.parentWidget(), body().functionKeyBarSlot());
    EXPECT_TRUE(bar.isVisible());

    // Copying has no pipeline yet: its button is disabled and does nothing.
    QPushButton* copy = bar.buttons()[4];
    EXPECT_FALSE(copy->isEnabled());
    QTest::mouseClick(copy, Qt::LeftButton);

    QPushButton* quit = bar.buttons()[9];
    EXPECT_TRUE(quit->isEnabled());
    QTest::mouseClick(quit, Qt::LeftButton);
    // The count may change after the click returns, so it is awaited for up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_terminated == 1; }, 5000));
}

// Backtick is bound to the terminal and, after it, to Go Home; with no
// terminal in the window the key is still the terminal's.
TEST_F(MainWindowKeyboardTest, BacktickOpensTheTerminalAndLeavesThePaneWhereItIs)
{
    const QString docs = m_home.path() + "/docs";
    // Starting in docs makes a jump to the home folder visible, as the path would change.
    QCoro::waitFor(left().navigate(docs));
    ASSERT_TRUE(m_window->commands().isBuilt(CommandId::toggleTerminal));
    // Created after the navigation above, so it records just the loading that the key might start.
    QSignalSpy loading(&left(), &PaneManager::isLoadingChanged);

    QTest::keyClick(leftList(), Qt::Key_QuoteLeft);
    // Gives a navigation started by the key the chance to show itself before its absence is
    // checked.
    QCoreApplication::processEvents();

    EXPECT_TRUE(m_window->dualPaneController().isTerminalVisible());
    EXPECT_EQ(loading.size(), 0);
    EXPECT_EQ(left().currentPath(), docs);
}

TEST_F(MainWindowKeyboardTest, FunctionKeysFollowTheCommandsAsTheyComeAndGo)
{
    QPushButton* copy = m_window->keyboard().functionKeyBar().buttons()[4];
    // Without its handler the key is off.
    m_window->commands().remove(CommandId::copyToPane);
    m_window->commands().announceAvailabilityChange();
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_EQ(copy->toolTip(), "Copy to Other Pane");

    int copies = 0;
    m_window->commands().add(CommandId::copyToPane, [&copies](const CommandContext&) { ++copies; });
    EXPECT_TRUE(copy->isEnabled());
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(copies, 1);

    // Validation is asked again whenever the window announces a change.
    bool allowed = true;
    m_window->commands().add(
        CommandId::copyToPane, [&copies](const CommandContext&) { ++copies; },
        [&allowed](const CommandContext&) { return allowed; });
    // The validator holds a reference to this flag, so it sees the new value when it is next
    // asked.
    allowed = false;
    m_window->commands().announceAvailabilityChange();
    EXPECT_FALSE(copy->isEnabled());
}

// Rename and Delete act on the item at the cursor when nothing is selected:
// their keys light up as the cursor leaves ".." and go dark on its way back.
TEST_F(MainWindowKeyboardTest, FunctionKeysFollowTheCursor)
{
    FunctionKeyBar& bar = m_window->keyboard().functionKeyBar();
    QPushButton* rename = bar.buttons()[1];
    QPushButton* remove = bar.buttons()[7];
    const int parentRow = rowOf(left(), "[..]");
    ASSERT_GE(parentRow, 0);
    left().setCursorIndex(parentRow);
    QCoreApplication::processEvents();
    // The parent row has no cursor item, so Rename and Delete have nothing to act on.
    ASSERT_FALSE(left().cursorItem());
    EXPECT_FALSE(rename->isEnabled());
    EXPECT_FALSE(remove->isEnabled());

    QTest::keyClick(leftList(), Qt::Key_Down);
    // The update may lag behind the cursor, so it is awaited; by then Delete must have changed as
    // well.
    EXPECT_TRUE(QTest::qWaitFor([rename] { return rename->isEnabled(); }, 5000));
    EXPECT_TRUE(remove->isEnabled());

    QTest::keyClick(leftList(), Qt::Key_Up);
    EXPECT_TRUE(QTest::qWaitFor([rename] { return !rename->isEnabled(); }, 5000));
}

TEST_F(MainWindowKeyboardTest, CtrlUSwapsTheFoldersOfThePanes)
{
    const QString docs = m_home.path() + "/docs";
    QCoro::waitFor(left().navigate(docs));
    // The two panes must show different folders, or a swap would change nothing.
    QCoro::waitFor(right().navigate(m_home.path()));

    QTest::keyClick(leftList(), Qt::Key_U, Qt::ControlModifier);

    // The new path and the end of loading are awaited together, so the pane is settled before the
    // test goes on.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return left().currentPath() == m_home.path() && !left().isLoading(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return right().currentPath() == docs && !right().isLoading(); }));
    EXPECT_EQ(body().activePaneSide(), PaneSide::left);
}

TEST_F(MainWindowKeyboardTest, EqualsSendsTheOtherPaneToTheActiveFolder)
{
    const QString docs = m_home.path() + "/docs";
    QCoro::waitFor(left().navigate(docs));
    QCoro::waitFor(right().navigate(m_home.path()));

    QTest::keyClick(leftList(), Qt::Key_Equal);

    EXPECT_TRUE(QTest::qWaitFor([&] { return right().currentPath() == docs && !right().isLoading(); }));
    EXPECT_EQ(left().currentPath(), docs);
}

TEST_F(MainWindowKeyboardTest, CopyPathPutsTheShownFolderOnTheClipboard)
{
    const QString docs = m_home.path() + "/docs";
    QCoro::waitFor(left().navigate(docs));
    // docs is empty, so the cursor is on no file; the copied text must be the shown folder and not
    // its parent.
    left().setCursorIndex(0);

    EXPECT_TRUE(m_window->commands().run(CommandId::copyPathToClipboard));

    EXPECT_EQ(QGuiApplication::clipboard()->text(), docs);
}

TEST_F(MainWindowKeyboardTest, HoldingF1ShowsWhereEachKeyTakesTheKeyboard)
{
    FocusHints& hints = m_window->keyboard().focusHints();
    // Just a press, with no release, so F1 counts as held. The hints first become pending and
    // appear a little later.
    QTest::keyPress(leftList(), Qt::Key_F1);
    EXPECT_TRUE(hints.isShowPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hints.badges().isEmpty(); }));
    const QList<FocusHintBadge*> badges = hints.badges();
    ASSERT_EQ(badges.size(), 3);  // the panes and the sidebar; no terminal shown
    EXPECT_EQ(badges[0]->parentWidget(), &body().leftPaneController());
    EXPECT_EQ(badges[1]->parentWidget(), &body().rightPaneController());
    EXPECT_EQ(badges[2]->parentWidget(), body().sidebarSlot());
    EXPECT_EQ(badges[2]->shortcut(), "Ctrl+0");
    for (FocusHintBadge* badge : badges.mid(0, 2)) {
        EXPECT_EQ(badge->shortcut(), "Tab");
        EXPECT_EQ(badge->caption(), "Switch Pane");
        // Both centres are in the parent's coordinates. The horizontal and vertical distances may
        // add up to 2 pixels, which leaves room for rounding with odd sizes.
        const QPoint offset = badge->geometry().center() - badge->parentWidget()->rect().center();
        EXPECT_LE(offset.manhattanLength(), 2) << "centred on its pane";
    }
    // Key repeats while F1 is held add nothing.
    QTest::keyPress(leftList(), Qt::Key_F1);
    EXPECT_EQ(hints.badges().size(), 3);

    QTest::keyRelease(leftList(), Qt::Key_F1);
    EXPECT_TRUE(hints.badges().isEmpty());
}

TEST_F(MainWindowKeyboardTest, TappingF1TogglesTheShortcutSheetWithoutHints)
{
    int sheets = 0;
    m_window->commands().add(CommandId::help, [&sheets](const CommandContext&) { ++sheets; });
    FocusHints& hints = m_window->keyboard().focusHints();
    // keyClick() presses and releases at once: the release comes before the hints are due, so they
    // are cancelled and the help command runs once.
    QTest::keyClick(leftList(), Qt::Key_F1);
    EXPECT_EQ(sheets, 1);
    EXPECT_FALSE(hints.isShowPending());
    EXPECT_TRUE(hints.badges().isEmpty());

    // With a modifier F1 is an ordinary key.
    QTest::keyPress(leftList(), Qt::Key_F1, Qt::ControlModifier);
    EXPECT_FALSE(hints.isShowPending());
    QTest::keyRelease(leftList(), Qt::Key_F1, Qt::ControlModifier);
}

}  // namespace
