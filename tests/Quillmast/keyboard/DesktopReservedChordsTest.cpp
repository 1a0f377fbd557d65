/*
 * Checks that keyboard presets, once applied to settings over a fresh defaults file, bind nothing
 * the desktop keeps for itself, and that the replacement chords do not clash with other actions.
 * Two fixtures build the same chain of temp folder, defaults, notification center and settings;
 * one applies its preset in SetUp, the other leaves that to the test body. The last tests call
 * DesktopReservedChords::adjusted directly and show that shortcuts set by the user are stored as
 * given.
 */
#include "Quillmast/model/keyboard/DesktopReservedChords.h"

#include "Quillmast/model/keyboard/DefaultKeyboardShortcuts.h"
#include "Quillmast/model/keyboard/KeyboardPreset.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using A = KeyboardAction;

// The names follow the keys of a Linux keyboard, not the enumerators: ctrl is the command flag,
// and super, not ctrl, is the control flag.
constexpr ModifierFlags ctrl = ModifierFlags::command;
constexpr ModifierFlags alt = ModifierFlags::option;
constexpr ModifierFlags super = ModifierFlags::control;
constexpr ModifierFlags shift = ModifierFlags::shift;

QString texts(const QList<CustomKeyboardShortcut>& shortcuts)
{
    QStringList list;
    for (const CustomKeyboardShortcut& shortcut : shortcuts)
        list.append(shortcut.displayString());
    return list.join(QStringLiteral(", "));
}

class PresetOnLinuxTest : public ::testing::TestWithParam<KeyboardPreset>
{
protected:
    void SetUp() override { m_settings.applyPreset(GetParam()); }

    // Declaration order matters: m_defaults opens a file inside m_dir, and m_settings is built on
    // m_defaults and m_center, so each must exist before the members that use it and outlive them.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir("defaults.json")};
    NotificationCenter m_center;
    KeyboardShortcutSettings m_settings{m_defaults, m_center};
};

TEST_P(PresetOnLinuxTest, BindsNoChordTheDesktopKeeps)
{
    for (const KeyboardAction action : allKeyboardActions()) {
        for (const CustomKeyboardShortcut& shortcut : m_settings.shortcuts(action))
            EXPECT_FALSE(DesktopReservedChords::isReserved(shortcut))
                << displayName(action).toStdString() << ": " << shortcut.displayString().toStdString();
    }
}

TEST_P(PresetOnLinuxTest, AlternativesBelongToTheirActionAlone)
{
    for (const DesktopReservedChords::Replacement& replacement : DesktopReservedChords::replacements()) {
        // A replacement counts only where the applied preset really uses it for its action;
        // otherwise another action may hold that chord.
        if (!m_settings.shortcuts(replacement.action).contains(replacement.replacement))
            continue;
        for (const KeyboardAction action : allKeyboardActions()) {
            if (action != replacement.action
                && m_settings.shortcuts(action).contains(replacement.replacement))
                ADD_FAILURE() << replacement.replacement.displayString().toStdString() << " is bound to "
                              << displayName(action).toStdString() << " as well as "
                              << displayName(replacement.action).toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPreset, PresetOnLinuxTest, ::testing::ValuesIn(allKeyboardPresets()));

struct MappedCase
{
    KeyboardPreset preset;
    KeyboardAction action;
    // The action's whole list as displayed, joined by texts(), so a changed order or an extra
    // shortcut fails as well.
    const char16_t* shortcuts;
};

// GoogleTest calls this to describe a failing case, such as orthodox/delete_immediately for the
// first one.
void PrintTo(const MappedCase& c, std::ostream* os)
{
    *os << toRaw(c.preset).toStdString() << "/" << toRaw(c.action).toStdString();
}

class MappedChordTest : public ::testing::TestWithParam<MappedCase>
{
protected:
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir("defaults.json")};
    NotificationCenter m_center;
    KeyboardShortcutSettings m_settings{m_defaults, m_center};
};

TEST_P(MappedChordTest, TakesTheLinuxAlternative)
{
    m_settings.applyPreset(GetParam().preset);
    EXPECT_EQ(texts(m_settings.shortcuts(GetParam().action)), QString::fromUtf16(GetParam().shortcuts));
}

using P = KeyboardPreset;
INSTANTIATE_TEST_SUITE_P(
    Mappings, MappedChordTest,
    ::testing::Values(MappedCase{P::orthodox, A::deleteImmediately, u"Shift+Del, Shift+F8"},
                      MappedCase{P::orthodox, A::cycleTheme, u"Ctrl+Alt+Shift+T"},
                      MappedCase{P::orthodox, A::focusTerminal, u"Ctrl+Alt+`"},
                      MappedCase{P::orthodox, A::pageDown, u"PgDown"},
                      MappedCase{P::orthodox, A::scrollLineDown, u"Ctrl+E"},
                      MappedCase{P::emacs, A::moveUp, u"Up, Alt+P"},
                      MappedCase{P::emacs, A::moveDown, u"Down, Alt+N"},
                      MappedCase{P::emacs, A::pageDown, u"PgDown, Ctrl+Alt+V"},
                      MappedCase{P::emacs, A::jumpToTop, u"Home, Alt+Shift+,"},
                      MappedCase{P::emacs, A::jumpToBottom, u"End, Alt+Shift+."},
                      MappedCase{P::emacs, A::visualMode, u"Ctrl+Alt+Space"},
                      MappedCase{P::emacs, A::nextFilterMatch, u"Alt+S"},
                      MappedCase{P::ledgerCommander, A::bookmarks, u"Ctrl+B, Alt+D"},
                      MappedCase{P::ledgerCommander, A::nextTab, u"Ctrl+Shift+], Ctrl+Tab"},
                      MappedCase{P::ledgerCommander, A::previousTab, u"Ctrl+Shift+[, Ctrl+Shift+Tab"},
                      MappedCase{P::ledgerCommander, A::quickFilter, u"/, Alt+S"},
                      MappedCase{P::ledgerCommander, A::goParent, u"Left, H, Backspace, Alt+Up"}));

TEST(DesktopReservedChords, AdjustingKeepsTheOrderAndDropsRepeats)
{
    // {51, ctrl | alt} becomes {117, shift} and keeps first place; the third chord is then a
    // repeat of it and drops out, which leaves {117, shift}, {100, shift}.
    const QList<CustomKeyboardShortcut> shortcuts{{51, ctrl | alt}, {100, shift}, {117, shift}};
    EXPECT_EQ(DesktopReservedChords::adjusted(A::deleteImmediately, shortcuts),
              (QList<CustomKeyboardShortcut>{{117, shift}, {100, shift}}));
    // A reserved chord that has no alternative for the action goes.
    EXPECT_EQ(DesktopReservedChords::adjusted(A::rename, {{37, super}, {120}}),
              (QList<CustomKeyboardShortcut>{{120}}));
    // Typed sequences are not chords the desktop could take.
    EXPECT_EQ(DesktopReservedChords::adjusted(A::toggleSplit, {CustomKeyboardShortcut::typed("^x2")}),
              (QList<CustomKeyboardShortcut>{CustomKeyboardShortcut::typed("^x2")}));
}

TEST(DesktopReservedChords, StoredCustomShortcutsStayAsTheUserSetThem)
{
    test::TempDir dir;
    NotificationCenter center;
    // The first chord is one that adjusted() swaps for this very action, so getting it back
    // unchanged shows that neither setting nor loading goes through the adjustment.
    const QList<CustomKeyboardShortcut> own{{51, ctrl | alt}, {17, ctrl | alt}};
    {
        // The inner scope ends the first settings and defaults objects, so the second pair can
        // only learn the shortcuts from the file.
        UserDefaults defaults(dir("defaults.json"));
        KeyboardShortcutSettings settings(defaults, center);
        settings.setShortcuts(own, A::deleteImmediately);
    }
    UserDefaults defaults(dir("defaults.json"));
    KeyboardShortcutSettings settings(defaults, center);
    EXPECT_EQ(settings.shortcuts(A::deleteImmediately), own);
}

}  // namespace
