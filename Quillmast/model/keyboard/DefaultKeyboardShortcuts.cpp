#include "Quillmast/model/keyboard/DefaultKeyboardShortcuts.h"

#include "Quillmast/model/keyboard/DesktopReservedChords.h"
#include "Quillmast/model/keyboard/KeyboardPreset.h"
#include "Quillmast/model/keyboard/UsKeyCode.h"

namespace {

using A = KeyboardAction;
using Shortcuts = QList<CustomKeyboardShortcut>;
using Overrides = QList<QPair<KeyboardAction, Shortcuts>>;

constexpr ModifierFlags none;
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
    return {
        {A::moveUp, {key(kUp), key(40)}},
        {A::moveDown, {key(kDown), key(38)}},
        {A::goParent, {key(kLeft), key(4), key(kBackspace)}},
        {A::enterItem, {key(kRight), key(37), key(kReturn)}},
        {A::pageUp, {key(kPageUp), key(32, ctl)}},
        {A::pageDown, {key(kPageDown), key(2, ctl)}},
        {A::jumpToTop, {typed("gg"), key(kHome), key(5, opt)}},
        {A::jumpToBottom, {key(kEnd), key(5, sft)}},
        {A::jumpToVisibleTop, {key(4, sft)}},
        {A::jumpToVisibleMiddle, {key(46)}},
        {A::jumpToVisibleBottom, {key(37, sft)}},
        {A::nextFilterMatch, {key(45)}},
        {A::previousFilterMatch, {key(45, sft)}},
        {A::toggleSelect, {key(kSpace), key(kInsert)}},
        {A::selectAll, {key(0, cmd)}},
        {A::deselectAll, {key(0, ctl | cmd)}},
        {A::invertSelection, {key(34, opt | cmd), key(kKeypadStar)}},
        {A::selectByPattern, {key(1, cmd), key(kKeypadPlus)}},
        {A::deselectByPattern, {key(1, sft | cmd), key(kKeypadMinus)}},
        {A::visualMode, {key(9, sft)}},
        {A::switchPane, {key(kTab)}},
        {A::syncPanes, {key(24)}},
        {A::swapPanes, {key(32, cmd)}},
        {A::newTab, {key(17, cmd)}},
        {A::closeTab, {key(13, cmd)}},
        {A::nextTab, {key(30, sft | cmd)}},
        {A::previousTab, {key(33, sft | cmd)}},
        {A::copyToPane, {key(kF5), key(8, sft | cmd)}},
        {A::moveToPane, {key(kF6), key(46, sft | cmd)}},
        {A::deleteFiles, {key(kF8), key(kBackspace, cmd)}},
        {A::deleteImmediately, {key(kBackspace, opt | cmd), key(kF8, sft), key(kForwardDelete, sft)}},
        {A::makeDirectory, {key(kF7), key(45, sft | cmd)}},
        {A::rename, {key(kF2)}},
        {A::batchRename, {key(15, sft | cmd)}},
        {A::refresh, {key(15, cmd)}},
        {A::copyToClipboard, {key(8, cmd)}},
        {A::cutToClipboard, {key(7, cmd)}},
        {A::pasteFromClipboard, {key(9, cmd)}},
        {A::setPermissions, {key(35, opt | cmd)}},
        {A::duplicate, {key(2, sft | cmd)}},
        {A::newFolderWithSelection, {key(45, ctl | cmd)}},
        {A::viewFile, {key(kF3)}},
        {A::editFile, {key(kF4)}},
        {A::quickLook, {key(16, cmd)}},
        {A::fileInfo, {key(34, cmd)}},
        {A::scrollCursorToCenter, {typed("zz")}},
        {A::scrollCursorToTop, {typed("zt")}},
        {A::scrollCursorToBottom, {typed("zb")}},
        {A::scrollLineDown, {key(14, ctl)}},
        {A::scrollLineUp, {key(16, ctl)}},
        {A::cycleTheme, {key(17, opt | cmd)}},
        {A::createArchive, {key(0, sft | cmd)}},
        {A::extractArchive, {key(14, sft | cmd)}},
        {A::quickFilter, {key(44)}},
        {A::quickSearch, {key(3, cmd)}},
        {A::fullSearch, {key(3, sft | cmd)}},
        {A::clearFilter, {key(kEscape)}},
        {A::goHome, {key(4, sft | cmd), key(kBacktick)}},
        {A::goRoot, {key(44, cmd)}},
        {A::goTo, {key(5, cmd)}},
        {A::toggleTerminal, {key(kBacktick), key(kBacktick, cmd)}},
        {A::focusTerminal, {key(kBacktick, ctl)}},
        {A::increaseTerminalFont, {key(24, opt | cmd)}},
        {A::decreaseTerminalFont, {key(27, opt | cmd)}},
        {A::increaseListText, {key(24, cmd)}},
        {A::decreaseListText, {key(27, cmd)}},
        {A::resetListText, {key(29, ctl | cmd)}},
        {A::gitPanel, {key(5, sft | cmd)}},
        {A::sftpConnect, {key(40, cmd)}},
        {A::quickOpen, {key(35, cmd)}},
        {A::toggleHidden, {key(47, cmd)}},
        {A::toggleSplit, {}},
        {A::undo, {key(6, cmd)}},
        {A::redo, {key(6, sft | cmd)}},
        {A::bookmarks, {key(11, cmd)}},
        {A::addBookmark, {key(2, cmd)}},
        {A::focusSidebar, {key(29, cmd)}},
        {A::help, {key(kF1)}},
    };
}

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

Overrides vimOverrides()
{
    return {
        {A::copyToClipboard, {key(8, cmd), key(16)}},
        {A::pasteFromClipboard, {key(9, cmd), key(35)}},
        {A::deleteFiles, {key(kF8), key(kBackspace, cmd), typed("dd")}},
        {A::goTo, {key(5, cmd), key(41, sft)}},
    };
}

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
    for (const auto& addition : additions)
        overrides.append(
            {addition.first, DefaultKeyboardShortcuts::table().value(addition.first) + addition.second});
    return overrides;
}

KeyboardShortcutTable withoutReservedChords(KeyboardShortcutTable table)
{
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
    Q_UNREACHABLE();
}

}  // namespace

const KeyboardShortcutTable& DefaultKeyboardShortcuts::table()
{
    static const KeyboardShortcutTable defaults = withoutReservedChords(buildDefaults());
    return defaults;
}

QList<QPair<KeyboardAction, QList<CustomKeyboardShortcut>>>
DefaultKeyboardShortcuts::presetOverrides(KeyboardPreset preset)
{
    return withoutReservedChords(overridesOf(preset));
}
