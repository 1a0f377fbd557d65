/*
 * Checks the actions offered to menus and function keys: which items a command applies to, when an
 * edit action is enabled and under what label, and that performing a disabled one does nothing.
 * Each test sets the fake view's state, asks validate() or canRun(), and compares the commands
 * recorded after perform() or run().
 */
#include "tests/Quillmast/keyboard/dispatch/DispatchFixture.h"

#include "Quillmast/model/keyboard/dispatch/ResponderActions.h"

namespace {

class ResponderActionsTest : public test::DispatchFixture
{
protected:
    // Initialised right after the base fixture's constructor, so m_view must already exist by
    // then; creating it in SetUp() would be too late for this dereference.
    ResponderActions m_actions{*m_view, m_commands};
};

// A selection wins over the cursor: with two rows selected, "alpha.txt" under the cursor is left
// out.
TEST_F(ResponderActionsTest, ItemsForCommandAreTheSelectionElseTheCursorItem)
{
    left().setCursorIndex(rowOf(left(), "alpha.txt"));
    // An assertion that ends the test, because first() on an empty list is not allowed.
    ASSERT_EQ(m_actions.itemsForCommand().size(), 1);
    EXPECT_EQ(m_actions.itemsForCommand().first().name(), "alpha.txt");

    left().setSelectedIndices({rowOf(left(), "beta"), rowOf(left(), "gamma")});
    QStringList selected = test::names(m_actions.itemsForCommand());
    // Sorted so that the test does not depend on the order in which the selected items come back.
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

// perform() is called whatever validate() said, so it has to refuse by itself when the action is
// disabled. Copy is performed before cut, and the expected list keeps that order.
TEST_P(CutCopyValidationTest, CutAndCopyNeedTheFocusAnItemAndTheClipboardOperations)
{
    const CutCopyCase& c = GetParam();
    m_view->m_filePaneHasFocus = c.paneFocused;
    left().setCursorIndex(rowOf(left(), c.onItem ? "alpha.txt" : "[..]"));
    if (!c.available)
        m_view->m_unavailable = {CommandId::cutToClipboard, CommandId::copyToClipboard};

    EXPECT_EQ(m_actions.validate(EditAction::cut).enabled, c.enabled);
    EXPECT_EQ(m_actions.validate(EditAction::copy).enabled, c.enabled);
    m_actions.perform(EditAction::copy);
    m_actions.perform(EditAction::cut);
    const QList<CommandId> expected = c.enabled
        ? QList<CommandId>{CommandId::copyToClipboard, CommandId::cutToClipboard}
        : QList<CommandId>{};
    EXPECT_EQ(m_view->m_performed, expected);
}

// The first case meets all three conditions and each of the others breaks just one, so a failure
// points at the condition concerned.
INSTANTIATE_TEST_SUITE_P(States, CutCopyValidationTest,
                         ::testing::Values(CutCopyCase{true, true, true, true},
                                           CutCopyCase{false, true, true, false},
                                           CutCopyCase{true, false, true, false},
                                           CutCopyCase{true, true, false, false}));

// The view starts with the file pane focused and no files on the clipboard, so each step changes
// one condition.
TEST_F(ResponderActionsTest, PasteNeedsFilesOnTheClipboard)
{
    EXPECT_FALSE(m_actions.validate(EditAction::paste).enabled);
    m_view->m_clipboardHoldsFiles = true;
    EXPECT_TRUE(m_actions.validate(EditAction::paste).enabled);
    m_view->m_filePaneHasFocus = false;
    EXPECT_FALSE(m_actions.validate(EditAction::paste).enabled);
}

// The label is the action followed by its description, "Undo" and "Copy" giving "Undo Copy";
// without a description it is the bare action. Losing the focus also drops the description, though
// the view still has one.
TEST_F(ResponderActionsTest, UndoAndRedoNameWhatTheyWouldRevert)
{
    m_view->m_undoDescriptions = {{CommandId::undo, "Copy"}};
    m_view->m_unavailable = {CommandId::redo};
    EXPECT_EQ(m_actions.validate(EditAction::undo), (EditActionState{true, "Undo Copy"}));
    EXPECT_EQ(m_actions.validate(EditAction::redo), (EditActionState{false, "Redo"}));

    // A text field's own undo answers while it holds the keyboard.
    m_view->m_filePaneHasFocus = false;
    EXPECT_EQ(m_actions.validate(EditAction::undo), (EditActionState{false, "Undo"}));
    m_actions.perform(EditAction::undo);
    EXPECT_TRUE(m_view->m_performed.isEmpty());
}

// Compare is withdrawn, so its key adds nothing while the other nine are recorded in the order
// pressed.
TEST_F(ResponderActionsTest, FunctionKeysRunTheirCommandsWhenAvailable)
{
    const QList<std::pair<FunctionKey, CommandId>> keys{
        {FunctionKey::f1Help, CommandId::help},           {FunctionKey::f2Rename, CommandId::rename},
        {FunctionKey::f3View, CommandId::viewFile},       {FunctionKey::f4Edit, CommandId::editFile},
        {FunctionKey::f5Copy, CommandId::copyToPane},     {FunctionKey::f6Move, CommandId::moveToPane},
        {FunctionKey::f7Mkdir, CommandId::makeDirectory}, {FunctionKey::f8Delete, CommandId::deleteFiles},
        {FunctionKey::f9Diff, CommandId::compareFiles},   {FunctionKey::f10Quit, CommandId::quit},
    };
    m_view->m_unavailable = {CommandId::compareFiles};
    QList<CommandId> expected;
    for (const auto& key : keys) {
        m_actions.run(key.first);
        if (key.second != CommandId::compareFiles)
            expected.append(key.second);
    }
    EXPECT_EQ(m_view->m_performed, expected);
    EXPECT_FALSE(m_actions.canRun(FunctionKey::f9Diff));
}

}  // namespace
