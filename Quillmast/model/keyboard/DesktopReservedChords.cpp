/*
 * Rewrites an action's list of shortcuts so that it avoids chords the desktop takes first. One
 * constant table holds the reserved chords and another the substitutes, looked up by action and
 * chord together; both are built on first use. adjusted() runs each binding through the first
 * table, consults the second only on a hit, and keeps the order of the list.
 */
#include "Quillmast/model/keyboard/DesktopReservedChords.h"

#include "Quillmast/model/keyboard/UsKeyCode.h"

#include <algorithm>

namespace {

using A = KeyboardAction;

// Named after the keycaps of this desktop, whereas ModifierFlags uses the macOS names; Super is
// therefore the control flag, not command.
constexpr ModifierFlags ctrl = ModifierFlags::command;
constexpr ModifierFlags alt = ModifierFlags::option;
constexpr ModifierFlags super = ModifierFlags::control;
constexpr ModifierFlags shift = ModifierFlags::shift;

using namespace UsKeyCode;

// Spelled out because the codes do not run in sequence, so a loop from first to last would hit
// other keys.
constexpr quint16 functionKeys[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
constexpr quint16 arrows[] = {kLeft, kRight, kDown, kUp};

QList<DesktopReservedChords::Reserved> buildReserved()
{
    // A chord matches only with exactly the same modifiers, so Shift variants need rows of their
    // own: Super+Tab and Super+Shift+Tab are both listed, while Super+Shift+A stays free.
    QList<DesktopReservedChords::Reserved> reserved{
        {{kT, ctrl | alt}, "opens a terminal"},
        {{kBackspace, ctrl | alt}, "ends the X server where enabled"},
        {{kForwardDelete, ctrl | alt}, "logs out"},
        {{kL, ctrl | alt}, "locks the screen"},
        {{kTab, ctrl | alt}, "switches system controls"},
        {{kTab, alt}, "switches windows"},
        {{kTab, alt | shift}, "switches windows"},
        {{kF4, alt}, "closes the window"},
        {{kSpace, alt}, "opens the window menu"},
        {{kA, super}, "shows the applications"},
        {{kD, super}, "shows the desktop"},
        {{kE, super}, "opens the file manager"},
        {{kH, super}, "hides the window"},
        {{kL, super}, "locks the screen"},
        {{kM, super}, "shows the notifications"},
        {{kN, super}, "focuses a notification"},
        {{kP, super}, "switches displays"},
        {{kS, super}, "shows the quick settings"},
        {{kV, super}, "shows the notifications"},
        {{kSpace, super}, "switches the input source"},
        {{kTab, super}, "switches applications"},
        {{kTab, super | shift}, "switches applications"},
        {{kBacktick, super}, "switches windows of an application"},
        {{kPageUp, super}, "switches workspaces"},
        {{kPageDown, super}, "switches workspaces"},
        {{kHome, super}, "switches workspaces"},
        {{kEnd, super}, "switches workspaces"},
    };
    for (const quint16 key : functionKeys)
        reserved.append({{key, ctrl | alt}, "switches to a text console"});
    // Each of the four arrows adds three chords, twelve in all.
    for (const quint16 key : arrows) {
        reserved.append({{key, ctrl | alt}, "switches workspaces"});
        reserved.append({{key, ctrl | alt | shift}, "moves the window to another workspace"});
        reserved.append({{key, super}, "tiles or maximises the window"});
    }
    return reserved;
}

// Linux file managers delete at once with Shift+Delete, open tabs with
// Ctrl+Tab and go up with Alt+Up; the rest take a free chord near the
// original.
QList<DesktopReservedChords::Replacement> buildReplacements()
{
    // The action is part of the lookup because one chord can need different substitutes: Super+D
    // turns into Page Down for pageDown but Alt+D for bookmarks. A substitute must not itself be
    // in the reserved list, since adjusted() does not check it again. Keep at most one row for
    // each pair of action and reserved chord.
    return {
        {A::deleteImmediately, {kBackspace, ctrl | alt}, {kForwardDelete, shift}},
        {A::cycleTheme, {kT, ctrl | alt}, {kT, ctrl | alt | shift}},
        {A::focusTerminal, {kBacktick, super}, {kBacktick, ctrl | alt}},
        {A::pageDown, {kD, super}, {kPageDown}},
        {A::scrollLineDown, {kE, super}, {kE, ctrl}},
        {A::moveUp, {kP, super}, {kP, alt}},
        {A::moveDown, {kN, super}, {kN, alt}},
        {A::pageDown, {kV, super}, {kV, ctrl | alt}},
        {A::jumpToTop, {kA, super}, {kHome}},
        {A::jumpToBottom, {kE, super}, {kEnd}},
        {A::visualMode, {kSpace, super}, {kSpace, ctrl | alt}},
        {A::nextFilterMatch, {kS, super}, {kS, alt}},
        {A::bookmarks, {kD, super}, {kD, alt}},
        {A::nextTab, {kTab, super}, {kTab, ctrl}},
        {A::previousTab, {kTab, super | shift}, {kTab, ctrl | shift}},
        {A::quickFilter, {kS, super}, {kS, alt}},
        {A::goParent, {kPageUp, super}, {kUp, alt}},
    };
}

}  // namespace

const QList<DesktopReservedChords::Reserved>& DesktopReservedChords::all()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const QList<Reserved> reserved = buildReserved();
    return reserved;
}

bool DesktopReservedChords::isReserved(const CustomKeyboardShortcut& shortcut)
{
    // Typed sequences pass whatever keys they contain; only chords are compared with the table.
    if (shortcut.isSequence())
        return false;
    return std::any_of(all().begin(), all().end(),
                       [&](const Reserved& reserved) { return reserved.chord == shortcut; });
}

const QList<DesktopReservedChords::Replacement>& DesktopReservedChords::replacements()
{
    static const QList<Replacement> replacements = buildReplacements();
    return replacements;
}

QList<CustomKeyboardShortcut> DesktopReservedChords::adjusted(KeyboardAction action,
                                                              const QList<CustomKeyboardShortcut>& shortcuts)
{
    QList<CustomKeyboardShortcut> result;
    for (const CustomKeyboardShortcut& shortcut : shortcuts) {
        // Starts as the binding itself, so a chord that is not reserved goes through unchanged.
        std::optional<CustomKeyboardShortcut> kept = shortcut;
        if (isReserved(shortcut)) {
            // Cleared before the search, so a reserved chord with no row for this action stays
            // empty and is dropped.
            kept.reset();
            for (const Replacement& replacement : replacements()) {
                // The loop does not stop at a match, so if two rows fitted, the later one would
                // win.
                if (replacement.action == action && replacement.reserved == shortcut)
                    kept = replacement.replacement;
            }
        }
        // Tested after the replacement, so a substitute equal to an earlier binding is left out:
        // nextTab with Ctrl+Tab and Super+Tab ends as Ctrl+Tab alone. Repeats already in the input
        // are dropped the same way, and the first one keeps its place.
        if (kept && !result.contains(*kept))
            result.append(*kept);
    }
    return result;
}
