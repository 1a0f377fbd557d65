/*
 * Runs tool commands through the command registry and checks the request that reaches a tool's
 * opener, or the refusal that takes its place. The fixture gives the rows of the entry table
 * openers that record their request and keep the report callback, then registers the entry points,
 * so no real tool is involved. A refusal shows as a beep count, a question at the prompter or a
 * run that returns false; pane refreshes show as "left" and "right" entries. Openers have to be
 * set before registerOn, because a row that has none at that point gets no handler.
 */
#include "Quillmast/model/tools/ToolEntryPoints.h"

#include "Quillmast/model/tools/ToolEntryTable.h"
#include "tests/Quillmast/commands/PaneToolsFixture.h"

#include <gtest/gtest.h>

namespace {

// Tools that only record what they were opened with and keep the way to report.
class ToolEntryPointsTest : public test::PaneToolsFixture
{
protected:
    ToolEntryPointsTest()
    {
        QObject::connect(m_window.get(), &DualPaneController::beepRequested, [this] { ++m_beeps; });
        for (const ToolEntry& row : ToolEntryTable::rows()) {
            // The command id is copied into the opener, so the recorded entry does not depend on
            // the loop's row reference. A later run overwrites m_report, which therefore belongs
            // to the tool opened last.
            m_tools.setOpener(row.command,
                              [this, command = row.command](const ToolRequest& request,
                                                            std::function<void(const ToolReport&)> report) {
                                  m_opened.append({command, request});
                                  m_report = std::move(report);
                              });
        }
        m_tools.registerOn(m_registry);
        for (PaneManager* side : {&m_window->leftPaneManager(), &m_window->rightPaneManager()}) {
            // The pane pointer is captured by value: with a reference, both connections would
            // refer to a loop variable that is gone by the time the signal fires.
            QObject::connect(side, &PaneManager::listingGenerationChanged, [this, side] {
                m_listed.append(side == &m_window->leftPaneManager() ? "left" : "right");
            });
        }
    }

    struct Opened
    {
        CommandId command;
        ToolRequest request;
    };

    // The window and the prompter belong to the base fixture, so they exist before this member is
    // built from them.
    ToolEntryPoints m_tools{*m_window, m_prompter};
    QList<Opened> m_opened;
    // Stays empty until an opener has run; the follow-up test asserts this before going on.
    std::function<void(const ToolReport&)> m_report;
    QStringList m_listed;
    int m_beeps = 0;
};

// The left pane moves to sub while the right one stays in the home folder. With the right side
// active, an order that put the active pane first would give home, sub; the expected sub, home
// shows that position decides, not activity.
TEST_F(ToolEntryPointsTest, FolderSyncComparesTheLeftFolderWithTheRightOneWhileTheRightIsActive)
{
    m_window->setActivePaneSide(PaneSide::right);
    QCoro::waitFor(m_window->leftPaneManager().navigate(home("sub")));

    ASSERT_TRUE(m_registry.run(CommandId::showFolderSync));

    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened.first().request.folders, (QStringList{home("sub"), m_home.path()}));
}

struct BeepCase
{
    const char* name;
    CommandId command;
    // The empty string makes the test enter an empty folder, since a cursor cannot be taken off
    // every item in a folder that has some.
    const char* cursor;  // a row name, or "" for no item
};

class ToolBeepTest : public ToolEntryPointsTest, public ::testing::WithParamInterface<BeepCase>
{
};

TEST_P(ToolBeepTest, BeepsAndOpensNothing)
{
    // An empty folder has no item to put the cursor on.
    if (QString::fromLatin1(GetParam().cursor).isEmpty())
        QCoro::waitFor(pane().navigate(home("empty")));
    else
        cursorOn(pane(), QString::fromLatin1(GetParam().cursor));

    // A command that only beeps still counts as handled, so run returns true. The refusal is
    // visible in the beep count and in the missing opener call.
    ASSERT_TRUE(m_registry.run(GetParam().command));

    EXPECT_EQ(m_beeps, 1);
    EXPECT_TRUE(m_opened.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cursors, ToolBeepTest,
                         ::testing::Values(BeepCase{"SplitOnAFolder", CommandId::showSplitFile, "sub"},
                                           BeepCase{"SplitOnNothing", CommandId::showSplitFile, ""},
                                           BeepCase{"CombineOnNothing", CommandId::showCombineFiles, ""}),
                         [](const ::testing::TestParamInfo<BeepCase>& info) {
                             return std::string(info.param.name);
                         });

// Without an argument the item comes from the cursor. Both commands open on the same file, and
// neither beeps.
TEST_F(ToolEntryPointsTest, SplitAndCombineTakeTheCursorItemOfALocalPane)
{
    cursorOn(pane(), "a.txt");

    ASSERT_TRUE(m_registry.run(CommandId::showSplitFile));
    ASSERT_TRUE(m_registry.run(CommandId::showCombineFiles));

    ASSERT_EQ(m_opened.size(), 2);
    EXPECT_EQ(m_opened[0].request.item->name(), "a.txt");
    EXPECT_EQ(m_opened[1].request.item->name(), "a.txt");
    EXPECT_EQ(m_beeps, 0);
}

// The cursor stands on a folder, for which a split would beep, so a split opened on a.txt proves
// that the argument won. The path gone.txt matches no item: that run beeps and does not fall back
// to the cursor. One opening and one beep remain from the two runs.
TEST_F(ToolEntryPointsTest, TheContextMenusArgumentNamesTheItemInsteadOfTheCursor)
{
    cursorOn(pane(), "sub");

    ASSERT_TRUE(m_registry.run(CommandId::showSplitFile, {home("a.txt")}));
    ASSERT_TRUE(m_registry.run(CommandId::showCombineFiles, {home("gone.txt")}));

    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened[0].request.item->name(), "a.txt");
    EXPECT_EQ(m_beeps, 1);
}

// Three runs, three openings. The first takes the selected a.txt although the cursor is on sub,
// and reports the items as not named. The second names three paths; gone drops out without a beep
// and the other two keep their given order. The third runs on a server pane with a selection and
// still opens, but with no items.
TEST_F(ToolEntryPointsTest, DeleteApplicationTakesTheSelectionOrTheNamedItemsOfALocalPaneOnly)
{
    cursorOn(pane(), "sub");
    pane().setSelectedIndices({rowOf(pane(), "a.txt")});
    ASSERT_TRUE(m_registry.run(CommandId::deleteSelectedApp));
    ASSERT_TRUE(m_registry.run(CommandId::deleteSelectedApp,
                               {ToolEntryPoints::itemsArgument({home("sub"), home("a.txt"), home("gone")})}));
    showServer(pane());
    cursorOn(pane(), "remote.txt");
    pane().setSelectedIndices({rowOf(pane(), "remote.txt")});
    ASSERT_TRUE(m_registry.run(CommandId::deleteSelectedApp));

    ASSERT_EQ(m_opened.size(), 3);
    EXPECT_EQ(test::names(m_opened[0].request.items), QStringList{"a.txt"});
    EXPECT_FALSE(m_opened[0].request.itemsNamed);
    EXPECT_EQ(test::names(m_opened[1].request.items), (QStringList{"sub", "a.txt"}));
    EXPECT_TRUE(m_opened[1].request.itemsNamed);
    // A server's paths are never read as local ones.
    EXPECT_TRUE(m_opened[2].request.items.isEmpty());
    EXPECT_EQ(m_beeps, 0);
}

TEST_F(ToolEntryPointsTest, CombineOnARemotePaneShowsTheLocalOnlyNotice)
{
    showServer(pane());
    cursorOn(pane(), "remote.txt");
    // Button 0 is the notice's single OK button. The question has to be announced before the
    // command runs, since the command is what asks it.
    m_prompter.expect("Combine Works on Local Files Only", AlertAnswer::button(0));

    ASSERT_TRUE(m_registry.run(CommandId::showCombineFiles));

    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_EQ(m_prompter.asked().first().informativeText,
              "Copy the file to a local folder first, then combine it there.");
    EXPECT_EQ(m_prompter.asked().first().buttonTitles(), QStringList{"OK"});
    EXPECT_TRUE(m_opened.isEmpty());
}

// Unlike combine, which explains itself in a notice on a server, this command becomes unavailable
// there: run returns false, no question is asked and the count of openings stays at 1.
TEST_F(ToolEntryPointsTest, TheGitPanelOpensForALocalFolderAndIsUnavailableOnAServer)
{
    QCoro::waitFor(pane().navigate(home("sub")));
    ASSERT_TRUE(m_registry.run(CommandId::gitPanel));
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened.first().request.folders, QStringList{home("sub")});

    showServer(pane());
    EXPECT_FALSE(m_registry.isAvailable(CommandId::gitPanel));
    EXPECT_FALSE(m_registry.run(CommandId::gitPanel));
    EXPECT_EQ(m_opened.size(), 1);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

struct FollowUpCase
{
    const char* name;
    CommandId command;
    PaneSide active;
    // The panes expected to list again, in the order in which their signals arrive.
    QStringList listed;
};

class ToolFollowUpTest : public ToolEntryPointsTest, public ::testing::WithParamInterface<FollowUpCase>
{
};

TEST_P(ToolFollowUpTest, TheReportRefreshesThePanesInOrder)
{
    cursorOn(pane(), "a.txt");
    m_window->setActivePaneSide(GetParam().active);
    cursorOn(pane(), "a.txt");
    ASSERT_TRUE(m_registry.run(GetParam().command));
    ASSERT_TRUE(m_report);
    // Drops the listings recorded while the panes were being set up, so that what is compared
    // below comes from the follow-up alone.
    m_listed.clear();

    // The follow-up kind is read from the command's own table row and run with an empty report.
    // Waiting for it lets the refreshes finish before the order is compared.
    QCoro::waitFor(m_tools.followUp(ToolEntryTable::rowFor(GetParam().command)->followUp, {}));

    EXPECT_EQ(m_listed, GetParam().listed);
}

// Folder sync refreshes both panes, left first even though the right is active. Split and combine
// refresh just the side that was active.
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolFollowUpTest,
    ::testing::Values(
        FollowUpCase{"FolderSync", CommandId::showFolderSync, PaneSide::right, {"left", "right"}},
        FollowUpCase{"SplitLeft", CommandId::showSplitFile, PaneSide::left, {"left"}},
        FollowUpCase{"CombineRight", CommandId::showCombineFiles, PaneSide::right, {"right"}}),
    [](const ::testing::TestParamInfo<FollowUpCase>& info) { return std::string(info.param.name); });

TEST_F(ToolEntryPointsTest, ABookmarkReportNavigatesTheOtherPaneWhenAsked)
{
    ASSERT_TRUE(m_registry.run(CommandId::bookmarks));

    // The true in the report asks for the other pane. That pane navigates to sub, while the first
    // pane keeps its folder and the left side stays active.
    QCoro::waitFor(m_tools.followUp(PaneFollowUp::navigateActiveOrOther, {home("sub"), true, {}}));

    EXPECT_EQ(other().currentPath(), home("sub"));
    EXPECT_EQ(pane().currentPath(), m_home.path());
    EXPECT_EQ(m_window->activePaneSide(), PaneSide::left);
}

TEST_F(ToolEntryPointsTest, ARowWithoutAnOpenerLeavesItsCommandWithoutAHandler)
{
    // A fresh registry and fresh entry points are needed here, because the fixture has already
    // given openers to its table rows and registered them.
    CommandRegistry registry;
    ToolEntryPoints tools(*m_window, m_prompter);
    tools.setOpener(CommandId::gitPanel, [](const ToolRequest&, std::function<void(const ToolReport&)>) {});

    tools.registerOn(registry);

    EXPECT_TRUE(registry.isBuilt(CommandId::gitPanel));
    EXPECT_FALSE(registry.isBuilt(CommandId::showWorkspaces));
    EXPECT_FALSE(registry.isBuilt(CommandId::showFolderSync));
    EXPECT_FALSE(registry.run(CommandId::showFolderSync));
}

}  // namespace
