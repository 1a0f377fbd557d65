/*
 * Checks which sidebar action a key press leads to, first with the default shortcuts and then with
 * ones set by the user. Each press is turned from a Qt key and its modifiers into a shortcut and
 * looked up against the settings held by the fixture. The answer standard means that the sidebar
 * rules claim nothing for that key.
 */
#include "Quillmast/model/keyboard/SidebarKeyRules.h"

#include "Quillmast/model/keyboard/CustomKeyboardShortcut.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using A = SidebarKeyAction;

class SidebarKeyRulesTest : public ::testing::Test
{
protected:
    A press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        return SidebarKeyRules::action(m_shortcuts, CustomKeyboardShortcut::fromQtKey(key, modifiers));
    }

    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
};

TEST_F(SidebarKeyRulesTest, TheDefaultKeys)
{
    // Shift makes no difference to J, but Ctrl, Alt or Super turns it into an ordinary key. The
    // keypad's Enter arrives with a modifier of its own and must still count as Return.
    const struct
    {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        A expected;
    } cases[] = {
        {"Down", Qt::Key_Down, Qt::NoModifier, A::moveDown},
        {"Up", Qt::Key_Up, Qt::NoModifier, A::moveUp},
        {"J", Qt::Key_J, Qt::NoModifier, A::moveDown},
        {"K", Qt::Key_K, Qt::NoModifier, A::moveUp},
        {"Shift-J moves like J", Qt::Key_J, Qt::ShiftModifier, A::moveDown},
        {"Ctrl-J", Qt::Key_J, Qt::ControlModifier, A::standard},
        {"Alt-J", Qt::Key_J, Qt::AltModifier, A::standard},
        {"Super-J", Qt::Key_J, Qt::MetaModifier, A::standard},
        {"Home", Qt::Key_Home, Qt::NoModifier, A::jumpToTop},
        {"End", Qt::Key_End, Qt::NoModifier, A::jumpToBottom},
        {"Return", Qt::Key_Return, Qt::NoModifier, A::activateRow},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, A::activateRow},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, A::exitFocus},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, A::exitFocus},
        {"a letter types to select", Qt::Key_D, Qt::NoModifier, A::standard},
        {"Ctrl-Return", Qt::Key_Return, Qt::ControlModifier, A::standard},
    };
    for (const auto& item : cases)
        EXPECT_EQ(press(item.key, item.modifiers), item.expected) << item.name;
    // A press that gives no shortcut at all must be left alone too.
    EXPECT_EQ(SidebarKeyRules::action(m_shortcuts, std::nullopt), A::standard);
}

TEST_F(SidebarKeyRulesTest, TheUsersShortcutsComeFirstAndEscapeAndTabStillLeave)
{
    // Key codes as a shortcut stores them, not Qt key values. The presses below show that they
    // match Q and N.
    constexpr quint16 kQ = 12;
    constexpr quint16 kN = 45;
    m_shortcuts.setShortcuts({CustomKeyboardShortcut(kQ)}, KeyboardAction::clearFilter);
    EXPECT_EQ(press(Qt::Key_Q), A::exitFocus);
    EXPECT_EQ(press(Qt::Key_Escape), A::exitFocus);
    EXPECT_EQ(press(Qt::Key_Tab), A::exitFocus);

    // A chord of the user's wins over the sidebar's own letters.
    m_shortcuts.setShortcuts({CustomKeyboardShortcut(kN, ModifierFlags::command)}, KeyboardAction::moveUp);
    // A shortcut stored with command is matched by Qt's Control modifier.
    EXPECT_EQ(press(Qt::Key_N, Qt::ControlModifier), A::moveUp);
    // Setting a shortcut replaces the action's earlier ones, so Up no longer moves. K still does,
    // because the letters belong to the sidebar rather than to the settings.
    EXPECT_EQ(press(Qt::Key_Up), A::standard);
    EXPECT_EQ(press(Qt::Key_K), A::moveUp);

    // A typed sequence never matches here.
    m_shortcuts.setShortcuts({CustomKeyboardShortcut::typed(QStringLiteral("x"))}, KeyboardAction::moveDown);
    EXPECT_EQ(press(Qt::Key_X), A::standard);
    // The typed sequence replaced the Down key, so now neither X nor Down moves the selection.
    EXPECT_EQ(press(Qt::Key_Down), A::standard);
}

}  // namespace
