/*
 * Checks batch renaming from the command to the files on disk. The command refuses fewer than two
 * items or passes the selection to a panel, whose callback hands back a plan of items and new
 * names. The plan is carried out in order, and a failed rename asks whether to go on. Here the
 * panel is a stub that keeps the callback, so a test can confirm with a plan of its own.
 */
#include "Quillmast/model/items/BatchRenameEntry.h"

#include "tests/Quillmast/commands/PaneToolsFixture.h"

namespace {

class BatchRenameEntryTest : public test::PaneToolsFixture
{
protected:
    BatchRenameEntryTest() { m_entry.registerOn(m_registry); }

    // Builds the plan a panel would return: each source is a path below the home folder, each
    // target just the new name as typed.
    BatchRenameEntry::Plan plan(const QList<QPair<QString, QString>>& renames)
    {
        BatchRenameEntry::Plan pairs;
        for (const auto& [from, to] : renames)
            pairs.append({FileItem::from(home(from)), to});
        return pairs;
    }
    bool exists(const QString& name) const { return QFileInfo::exists(home(name)); }

    // The window's part: remembers the items and confirms with the plan a test sets.
    void openPanel(const QList<FileItem>& items, std::function<void(BatchRenameEntry::Plan)> onRename)
    {
        m_panelItems = items;
        m_onRename = std::move(onRename);
    }

    QList<FileItem> m_panelItems;
    std::function<void(BatchRenameEntry::Plan)> m_onRename;
    // The callback stores into m_panelItems and m_onRename, which are declared above and so exist
    // before it can run.
    BatchRenameEntry m_entry{*m_window, m_prompter, nullptr,
                             [this](const QList<FileItem>& items, auto onRename) { openPanel(items, std::move(onRename)); }};
};

TEST_F(BatchRenameEntryTest, FewerThanTwoItemsAreRefusedAndMoreOpenTheWindowWhosePlanIsCarriedOut)
{
    cursorOn(pane(), "a.txt");
    m_prompter.expect("Batch Rename", AlertAnswer::button(0));
    run(CommandId::batchRename, [] { return true; });
    EXPECT_EQ(m_prompter.asked().last().informativeText, "Please select at least 2 items to batch rename.");
    EXPECT_TRUE(m_panelItems.isEmpty());

    select(pane(), {"a.txt", "b.txt"});
    run(CommandId::batchRename, [this] { return bool(m_onRename); });
    ASSERT_EQ(m_panelItems.size(), 2);
    EXPECT_EQ(m_panelItems.at(0).name(), "a.txt");
    EXPECT_EQ(m_panelItems.at(1).name(), "b.txt");
    // Still the one alert from the refused attempt: opening the panel asks nothing.
    EXPECT_EQ(m_prompter.asked().size(), 1);

    // The plan lists the items in reverse, so each new name must follow its item and not its
    // position in the selection.
    m_onRename({{m_panelItems.at(1), QStringLiteral("b2.txt")}, {m_panelItems.at(0), QStringLiteral("a2.txt")}});
    ASSERT_TRUE(QTest::qWaitFor([this] { return exists("a2.txt") && rowOf(pane(), "a2.txt") >= 0; }, 5000));
    EXPECT_TRUE(exists("b2.txt"));
    EXPECT_FALSE(exists("a.txt"));
}

struct StopCase
{
    // The answer to "Rename Failed": 0 Continue, 1 Stop, -1 closed without a button.
    int answer;
    bool thirdRenamed;
};

class BatchRenameFailureTest : public BatchRenameEntryTest, public ::testing::WithParamInterface<StopCase>
{
};

TEST_P(BatchRenameFailureTest, AFailedRenameAsksAndOnlyStopEndsTheRun)
{
    // An existing taken.txt makes the second of three renames fail, so the third shows whether the
    // run went on. Closing the alert without a button counts as Continue.
    QFile taken(home("taken.txt"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    m_prompter.expect("Rename Failed",
                      GetParam().answer < 0 ? AlertAnswer::dismissed()
                                            : AlertAnswer::button(GetParam().answer));

    QCoro::waitFor(m_entry.performBatchRename(
        plan({{"a.txt", "first.txt"}, {"b.txt", "taken.txt"}, {"sub", "folder"}})));

    EXPECT_TRUE(exists("first.txt"));
    EXPECT_TRUE(exists("b.txt"));
    EXPECT_EQ(exists("folder"), GetParam().thirdRenamed);
    EXPECT_EQ(exists("sub"), !GetParam().thirdRenamed);
    const Alert& asked = m_prompter.asked().first();
    EXPECT_TRUE(asked.informativeText.startsWith("Could not rename 'b.txt' to 'taken.txt': "));
    EXPECT_EQ(asked.buttonTitles(), (QStringList{"Continue", "Stop"}));
    EXPECT_GE(rowOf(pane(), "first.txt"), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, BatchRenameFailureTest,
                         ::testing::Values(StopCase{0, true}, StopCase{1, false}, StopCase{-1, true}));

// a.txt cannot become b.txt while b.txt exists, so it fails and is not tried again after b.txt has
// moved to c.txt. The name "../escaped.txt" is refused as well. That makes two failures, hence two
// expected alerts.
TEST_F(BatchRenameEntryTest, RenamesFollowThePlanOrderWithoutTemporaryNamesAndNeverLeaveTheFolder)
{
    m_prompter.expect("Rename Failed", AlertAnswer::button(0));
    m_prompter.expect("Rename Failed", AlertAnswer::button(0));
    QCoro::waitFor(m_entry.performBatchRename(
        plan({{"a.txt", "b.txt"}, {"b.txt", "c.txt"}, {"sub/inner.txt", "../escaped.txt"}})));
    EXPECT_TRUE(exists("a.txt"));
    EXPECT_TRUE(exists("c.txt"));
    EXPECT_FALSE(exists("b.txt"));
    EXPECT_FALSE(exists("escaped.txt"));
    EXPECT_TRUE(exists("sub/inner.txt"));
}

}  // namespace
