/*
 * Checks the command entries the palette lists and the text keys that lead back to their commands.
 * The tests build the list from the fixture's shortcut store, look entries up by action, and
 * compare the shown keys with what the store or the menu binds. A list is a snapshot, so a test
 * that changes a binding has to build the list again before it looks.
 */
#include "Quillmast/model/palette/PaletteCommandTable.h"

#include "Quillmast/model/commands/CommandTable.h"
#include "Quillmast/model/keyboard/KeyboardPreset.h"
#include "Quillmast/model/palette/QuickOpenItem.h"
#include "tests/Quillmast/palette/ShortcutStoreFixture.h"
#include "tests/support/QtPrinters.h"

namespace {

using PaletteCommandTableTest = test::ShortcutStoreFixture;

// The reference points into the given list, so that list must outlive it. A temporary list serves
// only within the same full expression.
const QuickOpenItem& itemFor(const QList<QuickOpenItem>& items, const QString& action)
{
    for (const QuickOpenItem& item : items) {
        if (item.action == action)
            return item;
    }
    // Static, so the returned reference stays valid after the call. The failure added below does
    // not stop the test, which goes on with this empty item.
    static const QuickOpenItem none;
    ADD_FAILURE() << "no item " << action.toStdString();
    return none;
}

TEST_F(PaletteCommandTableTest, OffersThirtyFiveCommandsInOrderEachWithItsOwnCommand)
{
    const QList<QuickOpenItem> items = PaletteCommandTable::items(m_shortcuts);
    ASSERT_EQ(items.size(), 35);
    EXPECT_EQ(items.front().id, "cmd_copy");
    EXPECT_EQ(items.front().title, "Copy");
    EXPECT_EQ(items.back().id, "cmd_copyPath");
    // A set drops duplicates, so reaching 35 at the end proves that no two entries share a
    // command.
    QSet<CommandId> commands;
    for (const QuickOpenItem& item : items) {
        EXPECT_EQ(item.category, "Commands");
        EXPECT_TRUE(item.isCommand());
        EXPECT_EQ(item.subtitle, item.shortcut.value_or(QString()));
        const std::optional<CommandId> command = PaletteCommandTable::command(item.action);
        ASSERT_TRUE(command) << item.action.toStdString();
        commands.insert(*command);
    }
    EXPECT_EQ(commands.size(), 35);
    EXPECT_EQ(PaletteCommandTable::command("goUp"), CommandId::goParent);
    EXPECT_EQ(PaletteCommandTable::command("gitDiff"), CommandId::gitShowDiff);
    // The lookup is case-sensitive: "goUp" is found, "GoUp" is not.
    EXPECT_FALSE(PaletteCommandTable::command("GoUp"));
    EXPECT_FALSE(PaletteCommandTable::command(""));
}

// The keys shown are the ones that run the command now, not fixed texts.
TEST_F(PaletteCommandTableTest, ShowsTheKeysTheStoreAndTheMenuBindNow)
{
    QList<QuickOpenItem> items = PaletteCommandTable::items(m_shortcuts);
    EXPECT_EQ(itemFor(items, "copy").shortcut, "F5");
    EXPECT_EQ(
        itemFor(items, "goToPath").shortcut,
        CommandTable::defaultShortcuts(CommandId::goTo, KeyboardPreset::orthodox).front().displayString());
    // Bound by the menu alone, which holds Ctrl+Alt+E.
    EXPECT_EQ(itemFor(items, "togglePreview").shortcut, "Ctrl+Alt+E");
    EXPECT_EQ(itemFor(items, "copyPath").shortcut, std::nullopt);
    EXPECT_EQ(itemFor(items, "copyPath").subtitle, "");

    m_shortcuts.setShortcuts({*CustomKeyboardShortcut::fromQtKey(Qt::Key_F9, Qt::NoModifier)},
                             KeyboardAction::copyToPane);
    // An empty list unbinds the action, and the entry then carries no shortcut at all.
    m_shortcuts.setShortcuts({}, KeyboardAction::refresh);
    items = PaletteCommandTable::items(m_shortcuts);
    EXPECT_EQ(itemFor(items, "copy").shortcut, "F9");
    EXPECT_EQ(itemFor(items, "refresh").shortcut, std::nullopt);
}

TEST_F(PaletteCommandTableTest, FollowsTheAppliedPreset)
{
    m_shortcuts.applyPreset(KeyboardPreset::emacs);
    const QList<CustomKeyboardShortcut> bound = m_shortcuts.shortcuts(KeyboardAction::goTo);
    // Stops the test before front() is called on an empty list.
    ASSERT_FALSE(bound.isEmpty());
    EXPECT_EQ(itemFor(PaletteCommandTable::items(m_shortcuts), "goToPath").shortcut,
              bound.front().displayString());
}

}  // namespace
