#include "tests/Quillmast/keyboard/dispatch/DispatchFixture.h"

#include "Quillmast/model/keyboard/dispatch/ResponderActions.h"

namespace {

class ResponderActionsTest : public test::DispatchFixture
{
protected:
    ResponderActions m_actions{*m_view};
};

TEST_F(ResponderActionsTest, ItemsForCommandAreTheSelectionElseTheCursorItem)
{
    left().setCursorIndex(rowOf(left(), "alpha.txt"));
    ASSERT_EQ(m_actions.itemsForCommand().size(), 1);
    EXPECT_EQ(m_actions.itemsForCommand().first().name(), "alpha.txt");

    left().setSelectedIndices({rowOf(left(), "beta"), rowOf(left(), "gamma")});
    QStringList selected = test::names(m_actions.itemsForCommand());
    selected.sort();
    EXPECT_EQ(selected, (QStringList{"beta", "gamma"}));

    // The parent row is no item to act on.
    left().deselectAll();
    left().setCursorIndex(rowOf(left(), "[..]"));
    EXPECT_TRUE(m_actions.itemsForCommand().isEmpty());
}

struct CutCopyCase
{
    bool paneFocused;
    bool onItem;
    bool available;
    bool enabled;
};

class CutCopyValidationTest : public ResponderActionsTest, public ::testing::WithParamInterface<CutCopyCase>
{
};

TEST_P(CutCopyValidationTest, CutAndCopyNeedTheFocusAnItemAndTheClipboardOperations)
{
    const CutCopyCase& c = GetParam();
    m_view->m_filePaneHasFocus = c.paneFocused;
    left().setCursorIndex(rowOf(left(), c.onItem ? "alpha.txt" : "[..]"));
    if (!c.available)
        m_view->m_unavailable = {MainCommand::cutToClipboard, MainCommand::copyToClipboard};

    EXPECT_EQ(m_actions.validate(EditAction::cut).enabled, c.enabled);
    EXPECT_EQ(m_actions.validate(EditAction::copy).enabled, c.enabled);
    m_actions.perform(EditAction::copy);
    m_actions.perform(EditAction::cut);
    const QList<MainCommand> expected = c.enabled
        ? QList<MainCommand>{MainCommand::copyToClipboard, MainCommand::cutToClipboard}
        : QList<MainCommand>{};
    EXPECT_EQ(m_view->m_performed, expected);
}

INSTANTIATE_TEST_SUITE_P(States, CutCopyValidationTest,
                         ::testing::Values(CutCopyCase{true, true, true, true},
                                           CutCopyCase{false, true, true, false},
                                           CutCopyCase{true, false, true, false},
                                           CutCopyCase{true, true, false, false}));

TEST_F(ResponderActionsTest, PasteNeedsFilesOnTheClipboard)
{
    EXPECT_FALSE(m_actions.validate(EditAction::paste).enabled);
    m_view->m_clipboardHoldsFiles = true;
    EXPECT_TRUE(m_actions.validate(EditAction::paste).enabled);
    m_view->m_filePaneHasFocus = false;
    EXPECT_FALSE(m_actions.validate(EditAction::paste).enabled);
}

TEST_F(ResponderActionsTest, UndoAndRedoNameWhatTheyWouldRevert)
{
    m_view->m_undoDescriptions = {{MainCommand::undo, "Copy"}};
    m_view->m_unavailable = {MainCommand::redo};
    EXPECT_EQ(m_actions.validate(EditAction::undo), (EditActionState{true, "Undo Copy"}));
    EXPECT_EQ(m_actions.validate(EditAction::redo), (EditActionState{false, "Redo"}));

    // A text field's own undo answers while it holds the keyboard.
    m_view->m_filePaneHasFocus = false;
    EXPECT_EQ(m_actions.validate(EditAction::undo), (EditActionState{false, "Undo"}));
    m_actions.perform(EditAction::undo);
    EXPECT_TRUE(m_view->m_performed.isEmpty());
}

TEST_F(ResponderActionsTest, FunctionKeysRunTheirCommandsWhenAvailable)
{
    const QList<std::pair<FunctionKey, MainCommand>> keys{
        {FunctionKey::f1Help, MainCommand::toggleShortcutsHelp},
        {FunctionKey::f2Rename, MainCommand::rename},
        {FunctionKey::f3View, MainCommand::viewFile},
        {FunctionKey::f4Edit, MainCommand::editFile},
        {FunctionKey::f5Copy, MainCommand::copyToOtherPane},
        {FunctionKey::f6Move, MainCommand::moveToOtherPane},
        {FunctionKey::f7Mkdir, MainCommand::createDirectory},
        {FunctionKey::f8Delete, MainCommand::deleteToTrash},
        {FunctionKey::f9Diff, MainCommand::compareFiles},
        {FunctionKey::f10Quit, MainCommand::quit},
    };
    m_view->m_unavailable = {MainCommand::compareFiles};
    QList<MainCommand> expected;
    for (const auto& key : keys) {
        m_actions.run(key.first);
        if (key.second != MainCommand::compareFiles)
            expected.append(key.second);
    }
    EXPECT_EQ(m_view->m_performed, expected);
    EXPECT_FALSE(m_actions.canRun(FunctionKey::f9Diff));
}

}  // namespace
