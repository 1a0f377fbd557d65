/*
 * Supplies the default shortcut table and the list of overrides each preset writes. The defaults
 * are collected from the command rows, passed through DesktopReservedChords and cached on first
 * use; preset lists are built anew at each call and take the same pass at the end. The Ledger
 * Commander preset also reads the cached defaults, so its lists start from chords that are already
 * adjusted.
 */
#include "Quillmast/model/keyboard/DefaultKeyboardShortcuts.h"

#include "Quillmast/model/commands/CommandTable.h"
#include "Quillmast/model/keyboard/DesktopReservedChords.h"
#include "Quillmast/model/keyboard/KeyboardPreset.h"
#include "Quillmast/model/keyboard/UsKeyCode.h"

namespace {

using A = KeyboardAction;
using Shortcuts = QList<CustomKeyboardShortcut>;
using Overrides = QList<QPair<KeyboardAction, Shortcuts>>;

constexpr ModifierFlags none;
// These names differ from the keycaps: command is Ctrl, option is Alt and control is Super, as
// DesktopReservedChords spells them. So key(8, cmd) is Ctrl+C and key(35, ctl) is Super+P.
constexpr ModifierFlags cmd = ModifierFlags::command;
constexpr ModifierFlags opt = ModifierFlags::option;
constexpr ModifierFlags ctl = ModifierFlags::control;
constexpr ModifierFlags sft = ModifierFlags::shift;

CustomKeyboardShortcut key(quint16 code, ModifierFlags modifiers = none)
{
    return CustomKeyboardShortcut(code, modifiers);
}

CustomKeyboardShortcut typed(const char* sequence)
{
    return CustomKeyboardShortcut::typed(QString::fromLatin1(sequence));
}

using namespace UsKeyCode;

KeyboardShortcutTable buildDefaults()
{
    KeyboardShortcutTable table;
    for (const CommandInfo& info : CommandTable::all()) {
        // A row without default keys gets no entry at all, which differs from a row with an empty
        // list: that one is inserted and reads as unbound.
        if (info.defaultKeys)
            table.insert(info.id, *info.defaultKeys);
    }
    return table;
}

// An entry is the whole new list of its action, so a default that should survive must be repeated
// in it. Listing only the arrow for moveUp thus leaves out any letter key, and the empty list
// unbinds visualMode.
Overrides macOSOverrides()
{
    return {
        {A::moveUp, {key(kUp)}},
        {A::moveDown, {key(kDown)}},
        {A::goParent, {key(kLeft), key(kBackspace)}},
        {A::enterItem, {key(kRight), key(kReturn)}},
        {A::jumpToTop, {key(kHome), key(kUp, cmd)}},
        {A::jumpToBottom, {key(kEnd), key(kDown, cmd)}},
        {A::visualMode, {}},
        {A::deleteFiles, {key(kBackspace, cmd), key(kF8)}},
        {A::makeDirectory, {key(45, cmd), key(kF7)}},
    };
}

// The first key in a list is the primary one, so the bare letters y (16) and p (35) come after the
// Ctrl chords, and "dd" comes after F8 and Ctrl+Backspace.
Overrides vimOverrides()
{
    return {
        {A::copyToClipboard, {key(8, cmd), key(16)}},
        {A::pasteFromClipboard, {key(9, cmd), key(35)}},
        {A::deleteFiles, {key(kF8), key(kBackspace, cmd), typed("dd")}},
        {A::goTo, {key(5, cmd), key(41, sft)}},
    };
}

// Some chords written here change in the reserved-chord pass: moveUp's Super+P becomes Alt+P, and
// pageDown's Super+V becomes Ctrl+Alt+V. For jumpToTop, key(0, ctl) is Super+A, whose replacement
// is Home; the list holds Home already, so it ends with two bindings instead of three.
Overrides emacsOverrides()
{
    return {
        {A::moveUp, {key(kUp), key(35, ctl)}},
        {A::moveDown, {key(kDown), key(45, ctl)}},
        {A::goParent, {key(kLeft), key(kBackspace), key(11, ctl)}},
        {A::enterItem, {key(kRight), key(kReturn), key(3, ctl)}},
        {A::pageDown, {key(kPageDown), key(9, ctl)}},
        {A::pageUp, {key(kPageUp), key(9, opt)}},
        {A::jumpToTop, {key(kHome), key(43, opt | sft), key(0, ctl)}},
        {A::jumpToBottom, {key(kEnd), key(47, opt | sft), key(14, ctl)}},
        {A::jumpToVisibleTop, {}},
        {A::jumpToVisibleMiddle, {}},
        {A::jumpToVisibleBottom, {}},
        {A::scrollLineUp, {}},
        {A::scrollLineDown, {}},
        {A::visualMode, {key(kSpace, ctl)}},
        {A::clearFilter, {key(kEscape), key(5, ctl)}},
        {A::cutToClipboard, {key(7, cmd), key(13, ctl)}},
        {A::copyToClipboard, {key(8, cmd), key(13, opt)}},
        {A::pasteFromClipboard, {key(9, cmd), key(16, ctl)}},
        {A::undo, {key(6, cmd), key(44, ctl)}},
        {A::redo, {key(6, sft | cmd), typed("^xu")}},
        {A::nextFilterMatch, {key(1, ctl)}},
        {A::previousFilterMatch, {key(15, ctl)}},
        {A::quickOpen, {key(35, cmd), key(7, opt)}},
        {A::goTo, {key(5, cmd), typed("^x^f")}},
        {A::closeTab, {key(13, cmd), typed("^xk")}},
        {A::switchPane, {key(kTab), typed("^xo")}},
        {A::toggleSplit, {typed("^x2"), typed("^x3")}},
    };
}

// The defaults of an action without every chord equal to the given one.
Shortcuts defaultsWithout(KeyboardAction action, const CustomKeyboardShortcut& dropped)
{
    // value() returns a copy, so the removal leaves the cached table alone; an action without an
    // entry gives an empty list. A binding goes only if key code, modifiers and sequence are all
    // equal.
    Shortcuts shortcuts = DefaultKeyboardShortcuts::table().value(action);
    shortcuts.removeAll(dropped);
    return shortcuts;
}

Overrides ledgerCommanderOverrides()
{
    // Ledger Commander takes Control-U and Control-D for itself, so paging
    // keeps only its own keys.
    Overrides overrides{
        {A::pageUp, defaultsWithout(A::pageUp, key(32, ctl))},
        {A::pageDown, defaultsWithout(A::pageDown, key(2, ctl))},
    };
    // Kept apart from the list above because these are appended to the defaults instead of
    // replacing them. No action appears in both lists; bookmarks and swapPanes take the two chords
    // that paging gives up.
    const Overrides additions{
        {A::refresh, {key(15, ctl)}},
        {A::bookmarks, {key(2, ctl)}},
        {A::swapPanes, {key(32, ctl)}},
        {A::newTab, {key(17, ctl)}},
        {A::closeTab, {key(13, ctl)}},
        {A::nextTab, {key(kTab, ctl)}},
        {A::previousTab, {key(kTab, ctl | sft)}},
        {A::quickLook, {key(12, ctl)}},
        {A::quickFilter, {key(1, ctl)}},
        {A::fullSearch, {key(kF7, opt)}},
        {A::rename, {key(kF6, sft)}},
        {A::copyToPaneAs, {key(kF5, sft)}},
        {A::createArchive, {key(kF5, opt)}},
        {A::extractArchive, {key(kF9, opt)}},
        {A::fileInfo, {key(kReturn, opt)}},
        {A::goRoot, {key(42, ctl)}},
        {A::goParent, {key(kPageUp, ctl)}},
    };
    // Defaults go first so that the primary shortcut stays the same. An action with no default
    // entry, such as copyToPaneAs, ends up with just its addition.
    for (const auto& addition : additions)
        overrides.append(
            {addition.first, DefaultKeyboardShortcuts::table().value(addition.first) + addition.second});
    return overrides;
}

KeyboardShortcutTable withoutReservedChords(KeyboardShortcutTable table)
{
    // The action is needed as well as its list, since replacements differ by action. An entry
    // whose chords are all dropped stays in the table with an empty list, so it reads as unbound.
    for (auto entry = table.begin(); entry != table.end(); ++entry)
        *entry = DesktopReservedChords::adjusted(entry.key(), *entry);
    return table;
}

Overrides withoutReservedChords(Overrides overrides)
{
    for (auto& [action, shortcuts] : overrides)
        shortcuts = DesktopReservedChords::adjusted(action, shortcuts);
    return overrides;
}

Overrides overridesOf(KeyboardPreset preset)
{
    switch (preset) {
    case KeyboardPreset::orthodox: return {};
    case KeyboardPreset::macOS: return macOSOverrides();
    case KeyboardPreset::vim: return vimOverrides();
    case KeyboardPreset::emacs: return emacsOverrides();
    case KeyboardPreset::ledgerCommander: return ledgerCommanderOverrides();
    }
    // The switch has no default label, which lets the compiler warn about an enumerator without a
    // case. Reaching this point with any other value is undefined behaviour.
    Q_UNREACHABLE();
}

}  // namespace

const KeyboardShortcutTable& DefaultKeyboardShortcuts::table()
{
    // Initialised once, on the first call. Nothing called from buildDefaults() may call table() in
    // turn, because re-entering a static while it is being initialised is undefined.
    static const KeyboardShortcutTable defaults = withoutReservedChords(buildDefaults());
    return defaults;
}

QList<QPair<KeyboardAction, QList<CustomKeyboardShortcut>>>
DefaultKeyboardShortcuts::presetOverrides(KeyboardPreset preset)
{
    // Defaults merged into the Ledger Commander lists pass the filter a second time here. That
    // changes nothing in them, because no replacement chord is itself reserved.
    return withoutReservedChords(overridesOf(preset));
}
