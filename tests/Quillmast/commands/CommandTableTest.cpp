/*
 * Holds the static command table to the promises other code leans on: an entry sits at the index
 * of its id, raw ids and menu selectors are unique, and lookups by either lead back to the same
 * command. The table is also compared with the keyboard actions, the main menu and the key
 * dispatch order, so a command added in one place and forgotten in another fails here. The last
 * tests pin the function key labels and some default shortcuts per preset.
 */
#include "Quillmast/model/commands/CommandTable.h"

#include "Quillmast/model/keyboard/CustomKeyboardShortcut.h"
#include "Quillmast/model/keyboard/KeyboardAction.h"
#include "Quillmast/model/keyboard/KeyboardPreset.h"
#include "Quillmast/model/menu/MainMenuLayout.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Walks the menu tree depth first, so commands inside submenus are collected too. An entry that
// has both a command and children contributes both.
void collectCommands(const QList<MenuEntry>& entries, QList<CommandId>& into)
{
    for (const MenuEntry& entry : entries) {
        if (entry.command)
            into.append(*entry.command);
        collectCommands(entry.children, into);
    }
}

TEST(CommandTableTest, EveryCommandIsOneEntryWithAnIdOfItsOwn)
{
    QSet<QString> raws;
    QSet<QString> selectors;
    for (int index = 0; index < CommandTable::all().size(); ++index) {
        const CommandInfo& info = CommandTable::all()[index];
        // The id doubles as the position in the table. An entry inserted out of the enum's order
        // shifts those after it and fails here.
        EXPECT_EQ(int(info.id), index);
        EXPECT_FALSE(info.raw.isEmpty()) << index;
        EXPECT_FALSE(info.title.isEmpty()) << info.raw.toStdString();
        EXPECT_FALSE(raws.contains(info.raw)) << info.raw.toStdString();
        raws.insert(info.raw);
        EXPECT_EQ(CommandTable::fromRaw(info.raw), info.id);
        // Many commands may lack a selector, and those empty ones must not count as duplicates of
        // each other.
        if (info.menuSelector.isEmpty())
            continue;
        EXPECT_FALSE(selectors.contains(info.menuSelector)) << info.menuSelector.toStdString();
        selectors.insert(info.menuSelector);
    }
    // An unknown raw id gives no value, not some default command.
    EXPECT_EQ(CommandTable::fromRaw("Move_Up"), std::nullopt);
}

// Stored custom shortcuts name their action by its raw id; those must not move.
TEST(CommandTableTest, EveryKeyboardActionIsTheCommandOfTheSameNameAndRawId)
{
    // The count is pinned, so an action can't be added or dropped without touching this test.
    ASSERT_EQ(allKeyboardActions().size(), 81);
    for (const KeyboardAction action : allKeyboardActions()) {
        EXPECT_EQ(CommandTable::keyboardAction(action), action);
        EXPECT_EQ(CommandTable::info(action).raw, toRaw(action));
        EXPECT_EQ(CommandTable::info(action).title, displayName(action));
    }
    // A command need not be a keyboard action: compareFiles has an entry in the table but no
    // counterpart among the actions, neither by id nor by raw id.
    EXPECT_EQ(CommandTable::keyboardAction(CommandId::compareFiles), std::nullopt);
    EXPECT_EQ(keyboardActionFromRaw("compare_files"), std::nullopt);
    EXPECT_TRUE(CommandTable::info(CommandId::compareFiles).category.isEmpty());
}

TEST(CommandTableTest, RawNamesAreUniqueAndEveryBindableCommandHasATitleAndCategory)
{
    QSet<QString> raws;
    for (const CommandInfo& info : CommandTable::all()) {
        EXPECT_FALSE(raws.contains(info.raw)) << info.raw.toStdString();
        raws.insert(info.raw);
        if (!info.bindable) {
            // A category is what groups bindable commands, so the others must leave it empty.
            EXPECT_TRUE(info.category.isEmpty()) << info.raw.toStdString();
            continue;
        }
        EXPECT_FALSE(info.title.isEmpty()) << info.raw.toStdString();
        EXPECT_TRUE(keyboardActionCategories().contains(info.category)) << info.raw.toStdString();
    }
    EXPECT_EQ(raws.size(), CommandTable::all().size());
}

// Every bindable command is tested once by the key dispatch, F9's compare
// among them; the rank settles a chord two commands share.
TEST(CommandTableTest, TheKeyDispatchTestsEveryBindableCommandOnceInRankOrder)
{
    const QList<CommandId>& order = CommandTable::dispatchOrder();
    QSet<CommandId> dispatched(order.cbegin(), order.cend());
    // A set drops duplicates, so equal sizes prove that no command is listed twice.
    EXPECT_EQ(dispatched.size(), order.size());
    for (const KeyboardAction action : allKeyboardActions())
        EXPECT_TRUE(dispatched.contains(action)) << toRaw(action).toStdString();
    // With 81 actions the order holds 82 commands; the one extra is compareFiles, which is not an
    // action.
    EXPECT_EQ(order.size(), allKeyboardActions().size() + 1);
    EXPECT_EQ(order.first(), CommandId::visualMode);
    EXPECT_EQ(order.indexOf(CommandId::compareFiles), order.indexOf(CommandId::editFile) + 1);
    EXPECT_LT(order.indexOf(CommandId::toggleTerminal), order.indexOf(CommandId::goHome));
    EXPECT_LT(order.indexOf(CommandId::help), order.indexOf(CommandId::goBack));
    // The comparison is strict, so two commands with the same rank fail as well. Starting at 1
    // gives each entry a predecessor.
    for (int rank = 1; rank < order.size(); ++rank)
        EXPECT_LT(CommandTable::info(order[rank - 1]).dispatchRank,
                  CommandTable::info(order[rank]).dispatchRank);
}

TEST(CommandTableTest, EveryMenuItemRunsACommandItsSelectorNames)
{
    QList<CommandId> commands;
    collectCommands(MainMenuLayout::menus({{"modern", "Modern"}}), commands);
    // Without this an empty menu would let the loop below pass with nothing checked.
    ASSERT_FALSE(commands.isEmpty());
    for (const CommandId command : commands) {
        const QString& selector = CommandTable::info(command).menuSelector;
        EXPECT_FALSE(selector.isEmpty()) << CommandTable::info(command).raw.toStdString();
        // The way back must give the same command, which fails if another command claimed the
        // selector.
        EXPECT_EQ(CommandTable::fromMenuSelector(selector), command);
    }
    // The editing items and the pane's commands are one command each.
    EXPECT_EQ(CommandTable::fromMenuSelector("copy:"), CommandId::copyToClipboard);
    EXPECT_EQ(CommandTable::fromMenuSelector("goUp"), CommandId::goParent);
    EXPECT_EQ(CommandTable::fromMenuSelector("deleteSelected"), CommandId::deleteFiles);
}

TEST(CommandTableTest, OnlyTheTenFunctionKeyCommandsHaveKeyLabels)
{
    QStringList labels;
    for (const CommandInfo& info : CommandTable::all()) {
        if (!info.keyLabel.isEmpty())
            labels.append(info.keyLabel);
    }
    // Sorting makes the check independent of table order. Since the whole list is compared, a
    // repeated label fails too.
    labels.sort();
    EXPECT_EQ(
        labels,
        (QStringList{"Copy", "Delete", "Diff", "Edit", "Help", "Mkdir", "Move", "Quit", "Rename", "View"}));
}

// One preset and command with the shortcuts expected for them; an empty keys string means the
// preset gives the command none.
struct PresetKeysCase
{
    KeyboardPreset preset;
    CommandId command;
    // Display strings joined with ", ".
    const char16_t* keys;
};

// GoogleTest finds this by argument lookup and uses it to name the case in a failure; otherwise it
// would print the struct's raw bytes.
void PrintTo(const PresetKeysCase& c, std::ostream* os)
{
    *os << toRaw(c.preset).toStdString() << " " << CommandTable::info(c.command).raw.toStdString();
}

class PresetKeysTest : public ::testing::TestWithParam<PresetKeysCase>
{
};

// The keys are joined in the order the table returns them, so "F5, Ctrl+Shift+C" also fixes which
// shortcut comes first.
TEST_P(PresetKeysTest, DefaultKeysFollowThePreset)
{
    QStringList keys;
    for (const CustomKeyboardShortcut& shortcut :
         CommandTable::defaultShortcuts(GetParam().command, GetParam().preset))
        keys.append(shortcut.displayString());
    EXPECT_EQ(keys.join(", "), QString::fromUtf16(GetParam().keys));
}

INSTANTIATE_TEST_SUITE_P(
    Presets, PresetKeysTest,
    ::testing::Values(PresetKeysCase{KeyboardPreset::orthodox, CommandId::copyToPane, u"F5, Ctrl+Shift+C"},
                      PresetKeysCase{KeyboardPreset::ledgerCommander, CommandId::createArchive,
                                     u"Ctrl+Shift+A, Alt+F5"},
                      PresetKeysCase{KeyboardPreset::orthodox, CommandId::goBack, u""},
                      PresetKeysCase{KeyboardPreset::vim, CommandId::compareFiles, u""}));

}  // namespace
